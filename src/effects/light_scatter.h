// Light scattering ("god rays"): each frame the scene's objects are drawn black into a 512 x 512
// occlusion texture, light 0 is projected to the screen, and at present time a GLSL program
// marches from every pixel towards it through that texture and adds the result over the frame.
// One instance lives in single-instance slot 8007.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/engine.h"

struct cLightScatter {
  cEngine* engine = nullptr;
  uint8_t active = 0;            // composite on
  int32_t size = 512;            // side of the occlusion texture
  GLuint framebuffer = 0;
  GLuint occlusionTexture = 0;   // a GL texture name, not a texture-table entry
  GLuint program = 0;            // 0 without GLSL
  float exposure = 0.003f;
  float decay = 1.0f;
  float density = 0.84f;
  float weight = 5.65f;
  float lightScreenX[2] = {};    // light 0 across the viewport of view 0 (mono or right) and 1
  float lightScreenY[2] = {};
  int32_t lightPositionLocation = -1;
  int32_t exposureLocation = -1;
  int32_t decayLocation = -1;
  int32_t densityLocation = -1;
  int32_t weightLocation = -1;
  int32_t myTextureLocation = -1;
  int32_t firstPassLocation = -1;
  uint8_t lightFound = 0;        // the last pre-pass had light 0, program, target and a view
};

// Builds texture, framebuffer and program into slot 8007; null when the slot is taken.
cLightScatter* createLightScatter(cEngine& engine);
// Releases framebuffer, texture and program and empties the slot.
void deleteLightScatter(cEngine& engine);
cLightScatter* lightScatter(const cEngine& engine);

// Draws every object black into the occlusion texture and projects light 0 for each view.
// With light slot 0 empty it draws nothing, and the composite after it draws nothing either.
void scatterPrepass(cLightScatter& scatter);
// Adds the scattered light over the frame, when active.
void scatterComposite(cLightScatter& scatter);

// Where a projected point (window coordinates) lies across `viewport` (mono: across the whole
// view of width x height), as fractions: 0 .. 1 inside.
void screenFraction(double windowX, double windowY, const int viewport[4], bool stereo, int width,
                    int height, float& outX, float& outY);
