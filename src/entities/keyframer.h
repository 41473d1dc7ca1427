// Keyframers: the camera or one scene object carried along a smooth path through a list of keys
// (frame number, position, three angles). This file owns the record, the framer pool's create and
// delete, the key list, playback on the engine clock, applying a pose to the camera or object,
// the path overlay of geometry mode 4, and the kind-8 command table with the new/delete/status rows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/command_table.h"
#include "core/engine.h"

// Keys are numbered in 16 bits; one place stays free for the closing key that preparation appends.
constexpr int kFramerKeyLimit = 32766;

struct cFramerKey {
  int16_t keyFrame = 0;        // frame number of the key
  float keyPos[3] = {};        // command coordinates (z not negated)
  float keyRot[3] = {};        // degrees
  float posTangent[3] = {};    // set by prepareFramer
  float rotTangent[3] = {};
};

struct cFramer {
  uint8_t active = 0;                // playing
  uint8_t loop = 0;                  // 1 = start again after the last frame, 0 = stop there
  int32_t interval = 10;             // ms of engine clock per frame, at least 1
  int32_t target = -1;               // driven object's position; negative drives the camera
  cEngine* engine = nullptr;
  uint32_t nextTick = 0;             // engine tick at or after which the next frame is due
  std::vector<cFramerKey> keys;      // keyCount keys, grown one at a time
  uint8_t freeAngle = 0;             // 1 = only the position is driven
  float posTension = 0.7f;           // tangent scale for positions
  float angleTension = 0.7f;         // tangent scale for angles
  int16_t keyCount = 0;              // == keys.size()
  int16_t totalFrames = 0;           // frame of the last key added by addKey (and preparation)
  uint8_t prepared = 0;              // tangents computed, closing key appended
  int32_t frame = 0;                 // next frame to produce
  uint8_t reported = 0;              // a missing target or an unusable pose was logged
  uint32_t targetSerial = 0;         // creation serial of the target object when it was named (heldObject)
};

// ---- lifetime ----
// First free framer position: inactive, no keys, driving the camera; -1 when the pool is full.
int createFramer(cEngine& engine);
// Frees the record and its keys, empties the slot and recomputes framerCount. Returns 1.
int deleteFramer(cEngine& engine, int position);
void deleteAllFramers(cEngine& engine);
cFramer* framerAt(const cEngine& engine, int position);

// ---- keys ----
// Appends a key `step` frames after the last one (the first key is at frame 0 whatever its
// step). Refused with a log line once kFramerKeyLimit keys exist.
bool addKey(cFramer& framer, int step);
// addKey n times; stops (one log line) when the key list is full.
void addKeys(cFramer& framer, int n, int step);
// Computes the tangents, appends the closing key on the first call and starts playback at frame 0.
// Does nothing with fewer than two keys.
void prepareFramer(cFramer& framer);

// ---- playback ----
// Produces the pose of the frame the engine clock has reached: one frame per interval since
// playback started, however many passes ran meanwhile. Position and rotation are written in
// command coordinates; returns 1 when a pose was produced.
int stepFramer(cFramer& framer, float position[3], float rotation[3]);
// Puts a produced pose on the camera or on the target object. A target object that does not
// exist, or was deleted (a new object in its position is not the target), drops the pose (logged
// once until a pose lands again); so does a pose that is not finite.
void applyFramerPose(cFramer& framer, const float position[3], const float rotation[3]);

// ---- overlay ----
// Geometry mode 4: the key path as a line strip (yellow for the camera, green for an object) and
// a label at each key, in the current view. Leaves depth test and texturing on, blending off,
// culling on.
void drawFramerPath(cFramer& framer);

// ---- commands (dispatcher kind 8): target.entity is the addressed cFramer ----
int framerCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                   int32_t& result);
cCommandWordList framerCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables for "cFramer" ----
// new: the framer's target = X (an object position, negative for the camera); position or -1.
void newFramerCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
// delete: framer X when X lies in the pool range; result 1.
void deleteFramerCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
// status: 1 when framer X exists and is playing, else 0.
void statusFramerCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
