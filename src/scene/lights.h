// Lights: the eight fixed-function GL lights in the engine's light pool. Position i of the pool
// always drives GL_LIGHT0 + i. A light is free (placed by command) or follows a scene object.
// This file owns the record, creation and deletion, the per-frame update and the kind-6 commands.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"

struct cLight {
  float position[3] = {};                          // last position given; z negated for a free light
  float rotation[3] = {};                          // the followed object's rotation, copied per frame
  uint8_t active = 0;                              // the GL light is enabled
  int32_t object = -1;                             // object position followed, -1 = free
  float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  cEngine* engine = nullptr;
  float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  GLenum glLight = GL_LIGHT0;                      // GL_LIGHT0 + pool position
  float glPosition[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // last GL_POSITION sent (x, y, z, w)
};

// ---- lifetime ----
// First free light position with the defaults sent to its GL light (not enabled), or -1.
int createLight(cEngine& engine);
// Disables the GL light, frees the record, empties the slot and recomputes lightCount. Returns 1.
int deleteLight(cEngine& engine, int position);
// Every light of the pool (delete-all); lightCount ends at 0.
void deleteAllLights(cEngine& engine);
cLight* lightAt(const cEngine& engine, int position);

// ---- settings (command coordinates) ----
// A free light stores z negated, as object positions are. Marks the view changed only when the
// position differs from the last one.
void setLightPosition(cLight& light, float x, float y, float z, float w);
void setLightActive(cLight& light, bool on);
void setLightDiffuse(cLight& light, float r, float g, float b);
void setLightAmbient(cLight& light, float r, float g, float b);
void setLightSpecular(cLight& light, float r, float g, float b);
// Follow the object at `objectPosition`; any negative value frees the light.
void attachLight(cLight& light, int objectPosition);

// ---- per frame ----
// Sends every light's position through the current modelview; attached lights first take their
// object's position when it is active and visible. Called before anything of the opaque pass.
void updateLights(cEngine& engine);
void updateLight(cLight& light);

// ---- commands (dispatcher kind 6): target.entity is the addressed cLight ----
int lightCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                  int32_t& result);
cCommandWordList lightCommandWords();  // the table's words in order
