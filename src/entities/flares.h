// Lens flares: camera-facing glows at a point in the world or at vertices of a scene object,
// with a chain of lens ghosts and a full-screen glare drawn in screen space. This file owns the
// record, the flare pool's create/delete, the per-frame draw (culling, texture frames, fading by
// a one-pixel depth read) and the kind-5 command table with the new/delete/status rows.
#pragma once

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"
#include "core/texture.h"

constexpr int kFlareListSize = 999;   // textures, flare points, fade levels and offsets per flare
constexpr int kFlareFadeFull = 255;   // fade level of a fully visible point

// A flare point of an object flare: a vertex of one mesh group.
struct cFlarePoint {
  int16_t group = 0;
  int16_t vertex = 0;
};

struct cFlare {
  float position[3] = {};                    // flare point, engine coordinates (z negated);
                                             //   object flares overwrite it per point, model space
  uint8_t active = 0;                        // drawn only while set
  cEngine* engine = nullptr;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // alpha is rewritten at each draw: the visibility
  float size = 0.0f;                         // billboard half-size, world units
  float lens = 0.0f;                         // ghost strength; 0 = no ghosts and no glare
  int16_t lensType = 0;                      // ghost chain 0..5; other values: glare only
  int32_t object = -1;                       // carrying object's position; negative = free flare
  TexIndex textures[kFlareListSize] = {};    // animation frames
  int16_t textureCount = 0;
  cFlarePoint emitPoints[kFlareListSize] = {};
  int16_t emitCount = 0;
  uint32_t nextFrameTick = 0;                // engine tick after which the next frame shows
  int16_t frameInterval = 10;                // ms per texture frame; 0 = no animation
  uint32_t nextFadeTick = 0;                 // engine-clock tick after which a fade step may happen
  int16_t fadeInterval = 10;                 // ms between fade steps, at least 1
  int16_t currentFrame = 0;                  // index into textures, below textureCount (or 0)
  float glare = 1.0f;                        // strength of the full-screen glare quad
  uint8_t ringFlag = 0;                      // ghosts: 0 bright rim, 1 bright centre
  int16_t segments = 6;                      // rim segments per ghost disc; below 1 draws none
  int16_t fade[kFlareListSize] = {};         // visibility 0..255 (+ one step) per flare point
  int16_t fadeStep = 25;                     // fade change per step
  float emitOffsets[kFlareListSize][3] = {}; // added to each flare point's vertex
  int32_t occlusion = 2;                     // 0 always drawn, 1 depth-tested, 2 fades by depth read
  uint32_t objectSerial = 0;                 // creation serial of `object` when it was named (heldObject)
};

// ---- lifetime ----
// First free flare position with the defaults, or -1 when the pool is full. Needs no GL.
int createFlare(cEngine& engine);
// Frees the record, empties the slot and recomputes flareCount. Returns 1.
int deleteFlare(cEngine& engine, int position);
// Every flare of the pool (delete-all); flareCount ends at 0.
void deleteAllFlares(cEngine& engine);
cFlare* flareAt(const cEngine& engine, int position);

// ---- settings (used by the commands and the built-in scene) ----
// Appends an animation frame and restarts the animation; false when the list is full.
bool addFlareTexture(cFlare& flare, TexIndex texture);
// Modes 0..2 are taken, others ignored; without the engine's flareDepthRead 2 becomes 1.
void setFlareOcclusion(cFlare& flare, int mode);
// Fade steps every `interval` ms by 255 / interval. Refused (false, nothing changes) unless
// interval is at least 1: 0 would divide by zero, a negative step would run the fade backwards.
bool setFlareFadeSpeed(cFlare& flare, int interval);
// Command coordinates: z is negated as for objects.
void setFlarePosition(cFlare& flare, float x, float y, float z);
// Appends a flare point on `object`'s mesh; false when the list is full (nothing changes).
bool addFlarePoint(cFlare& flare, int object, int group, int vertex);
// Offset of flare point `entry` (0..998); false outside that range.
bool setFlarePointOffset(cFlare& flare, int entry, float x, float y, float z);

// ---- per frame ----
// Culls, animates, fades and draws one flare, its ghosts and glare, in the transparent pass
// (additive blending, depth writes off, clockwise front faces, lighting and fog off). Leaves the
// depth test and 2D texturing on. Returns 1 when it reached drawing, 0 when inactive or culled.
int drawFlare(cFlare& flare);

// ---- commands (dispatcher kind 5): target.entity is the addressed cFlare ----
int flareCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                  int32_t& result);
cCommandWordList flareCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables for "cFlare" ----
// new: the flare's object = X; result the position or -1.
void newFlare(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
// delete: flare X when X lies in the pool range; result 1.
void deleteFlareAt(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
// status: 1 when flare X exists and is active, else 0.
void statusFlareActive(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
