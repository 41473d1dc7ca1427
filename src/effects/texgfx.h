// Render-to-texture effects: a cTexgfx is attached to one surface of one scene object and, each
// part switched on by its own commands, cycles one of the surface's texture fields through a
// list (texture animation), scrolls its group's texture coordinates, renders a live planar view
// of the scene into the surface's texture (mirrors, screens, portals) or renders the object's
// surroundings into its cube map. This file owns the record, the pool's create/delete, the
// update and render steps and the kind-2 command table with the new/delete/status rows.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"
#include "core/texture.h"

constexpr int kTexgfxListSize = 999;     // textures an animation cycles through
constexpr int32_t kTargetCubeMap = 999;  // target: the object's cube map
constexpr int32_t kTargetIndexBase = 1000;  // target above this: texture index target - 1000

struct cTexgfx {
  cEngine* engine = nullptr;
  int32_t object = 0;            // scene object position
  int32_t group = 0;             // mesh group of that object
  int32_t surface = 0;           // surface of that group
  int32_t target = 0;            // texture field animated or rendered (see targetField)
  uint8_t active = 0;            // master switch
  uint8_t animate = 0;           // texture list animation on
  int16_t textureCount = 0;
  int16_t frameDelay = 10;       // ms between texture switches
  uint32_t nextFrame = 0;        // tick after which the next switch happens
  TexIndex textures[kTexgfxListSize] = {};
  int16_t frameIndex = 0;        // next entry of textures to show
  uint8_t shift = 0;             // texture-coordinate scrolling on
  int16_t shiftInterval = 10;    // ms between scroll steps
  uint32_t nextShift = 0;
  float shiftU = 0.0f;           // added to every u (v) per step
  float shiftV = 0.0f;
  uint8_t render = 0;            // live texture rendering on
  float viewPosition[3] = {};    // planar: viewTranslate of the view; cube: per-axis factor
  float viewAngle[3] = {};       // planar: viewRotate of the view, degrees
  int32_t viewFov = -1;          // planar: degrees; -1 keeps the scene's
  int32_t renderInterval = 10;   // ms between renders
  uint32_t nextRender = 0;
  uint8_t renderDue = 0;         // decided to render in this frame's pre-pass
  uint8_t reportedMissing = 0;   // the "names nothing" line was logged (until defobj)
  GLuint framebuffer = 0;        // off-screen target of the live views, 0 = none yet
  GLuint colourBuffer = 0;       //   its colour renderbuffer
  GLuint depthStencil = 0;       //   its depth and stencil renderbuffer
  int32_t framebufferSize[2] = {};
  int32_t refusedSize[2] = {};   // size no framebuffer could be made of: the back buffer serves it
  uint32_t objectSerial = 0;     // creation serial of `object` when it was named (heldObject)
};

// ---- lifetime ----
// Lowest free position with the defaults; object = objectIndex reduced to its low 8 bits.
// -1 when the pool is full. Needs no GL.
int createTexgfx(cEngine& engine, int objectIndex);
// Releases the effect's framebuffer, frees the record and recomputes texgfxCount. The textures
// it animated or rendered stay in the table. Returns 1.
int deleteTexgfx(cEngine& engine, int position);
void deleteAllTexgfx(cEngine& engine);
cTexgfx* texgfxAt(const cEngine& engine, int position);

// ---- per pass and per frame ----
// Texture animation and scrolling, on every main-loop pass.
void updateTexgfx(cTexgfx& effect);
// The live planar view or cube map, in the frame's pre-passes, in two steps. decideTexgfxRender
// runs for every effect before any renders: at most once per renderInterval, not while the
// object or its group was off screen in the last main pass or is switched off. The visibility it
// reads is overwritten by each view drawn. renderTexgfx then draws a view decided on and returns
// 1 when it drew.
void decideTexgfxRender(cTexgfx& effect);
int renderTexgfx(cTexgfx& effect);
// The scene once more for an off-screen view, as a live view draws it: clears colour, depth and
// stencil of the bound target, sets up the mono view with the current camera fields and draws
// the scene's passes with the off-screen-pass flag set (no lens-flare ghosts, no depth reads).
void drawOffscreenScene(cEngine& engine);

// ---- commands (dispatcher kind 2): target.entity is the addressed cTexgfx ----
int texgfxCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList texgfxCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables ----
void newTexgfx(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void deleteTexgfxAt(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void statusTexgfxActive(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
