// Stencil shadow volumes: a cShadow makes one object's mesh cast shadows from the scene's lights.
// This file owns the record, the shadow pool's create/delete, the adjacency and volume building,
// the stencil and shading passes the opaque pass runs, and the kind-13 command table with the
// new/delete/status rows. The adjacency tables themselves live with the surfaces (the object owns
// and frees them); the edge search is in scene/edge_adjacency.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"

struct cShadow {
  cEngine* engine = nullptr;
  uint8_t noLight = 0;          // lights that are switched off cast shadows too
  uint8_t active = 0;
  uint8_t volumeOnly = 0;       // only the incrementing stencil pass is drawn
  int32_t meshObject = -1;      // object whose mesh casts the shadow
  int32_t placementObject = -1; // object whose model matrix the volume is built and drawn in
  int32_t length = 100;         // extrusion: each vertex moves `length` times its distance from the light
  GLuint displayList = 0;       // the volume's quads; 0 = none
  float color[4] = {0.0f, 0.0f, 0.0f, 0.6f};
  uint8_t missingLogged = 0;    // the missing-object line was logged since the objects were last set
  uint8_t builtThisFrame = 0;   // the volume was rebuilt in the frame being drawn; cleared after the swap
  uint32_t meshSerial = 0;      // creation serials of the two objects when they were named (heldObject)
  uint32_t placementSerial = 0;
};

// ---- lifetime ----
// Lowest free shadow position with the defaults and the two objects (a negative mesh object, as
// a signed 16-bit value, means the placement object), then buildAdjacency; -1 when the pool is full.
int createShadow(cEngine& engine, int placementObject, int meshObject);
// Clears `active`, deletes the display list and frees the record; the surfaces keep their
// adjacency. Returns 1.
int deleteShadow(cEngine& engine, int position);
void deleteAllShadows(cEngine& engine);
cShadow* shadowAt(const cEngine& engine, int position);

// ---- building ----
// Fills the adjacency of every surface of the mesh object that has none, then buildVolume.
// Nothing happens for a missing mesh object.
void buildAdjacency(cShadow& shadow);
// Recompiles the display list of silhouette quads for every light that casts (every light with
// `noLight`, else the switched-on ones), while the shadow is active. Returns the quads emitted
// (each also adds 2 to primitiveCount); 0 when inactive or an object is missing.
int buildVolume(cShadow& shadow);
// After the swap: the next frame may rebuild every volume once. The scene is drawn several times
// a frame (effects' pre-passes, live views, stereo) while the volumes stay the same.
void endShadowFrame(cEngine& engine);

// ---- per frame ----
// Counts the volume into the stencil buffer (depth-pass: front faces increment, back faces
// decrement, or front faces only with `volumeOnly`). Rebuilds the volume first when the placement
// object was updated. Puts back every GL setting it changes.
void stencilPass(cShadow& shadow);
// One full-screen quad in `color` over every pixel whose stencil count is not 0.
void shadeShadows(const cShadow& shadow);
// The opaque pass's shadow step: every shadow's stencil pass, then one shading quad in the
// colour of the highest-numbered shadow. Call with the state tracker flushed; it leaves depth
// writes on, smooth shading and 2D texturing on, and the tracker forgotten.
void drawShadows(cEngine& engine);

// ---- commands (dispatcher kind 13): target.entity is the addressed cShadow ----
int shadowCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                   int32_t& result);
cCommandWordList shadowCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables for "cShadow" ----
void newShadow(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void deleteShadowAt(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void statusShadowActive(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
