// Deforms: simple per-step animators of one scene object. On a fixed interval of the engine clock
// a deform can grow or shrink the object, shift its colour and transparency, turn it and move it;
// each effect is switched on by the command that sets its amounts. This file owns the record, the
// deform pool's create and delete, the step, and the kind-9 command table with the
// new/delete/status rows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/command_table.h"
#include "core/engine.h"

struct cDeform {
  uint8_t active = 0;                         // stepping only while set
  cEngine* engine = nullptr;
  int16_t object = 0;                         // position of the animated object
  int16_t interval = 10;                      // ms between steps, at least 1
  uint32_t nextTick = 0;                      // engine tick at or after which the next step is due
  std::vector<float> morphFrames;             // frameCount frames of the first group's positions
  int32_t frameCount = 0;                     // morph frames held
  int32_t firstFrame = 0;                     // morph range
  int32_t lastFrame = 0;
  uint8_t morphing = 0;                       // the morph runs while set
  int32_t currentFrame = 0;
  float morphT = 0.0f;                        // blend from currentFrame towards the next frame
  float morphSpeed = 0.25f;                   // added to morphT per step
  float scale[3] = {1.0f, 1.0f, 1.0f};        // factors the object is scaled by at each step
  uint8_t scaling = 0;
  float scaleSpeed = 0.0f;                    // added to every nonzero factor per step
  int16_t colouring = 0;
  float colourStep[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // added to the object's RGBA per step
  uint8_t spinning = 0;
  uint8_t moving = 0;
  float spin[3] = {};                         // degrees per step about x, y, z (z as commands give it)
  float move[3] = {};                         // offset per step (z as commands give it)
  uint32_t objectSerial = 0;                  // creation serial of `object` when it was named (heldObject)
};

// ---- lifetime ----
// First free deform position with the defaults, inactive, animating object 0; -1 when full.
int createDeform(cEngine& engine);
// Frees the record and its morph frames, empties the slot, recomputes deformCount. Returns 1.
int deleteDeform(cEngine& engine, int position);
void deleteAllDeforms(cEngine& engine);
cDeform* deformAt(const cEngine& engine, int position);

// ---- per pass ----
// Runs every step the engine clock has reached since the last one, so the object changes by one
// step per interval at any frame rate. A deform whose object no longer exists stops (logged); a
// new object made in its position is not its object.
// Returns the number of steps run.
int stepDeform(cDeform& deform);
// One step of the morph between the held frames; does nothing unless frames for the object's
// first mesh group are held.
void stepMorph(cDeform& deform);

// ---- commands (dispatcher kind 9): target.entity is the addressed cDeform ----
int deformCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                   int32_t& result);
cCommandWordList deformCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables for "cDeform" ----
// new: the deform's object = X (16 bits); result the position or -1.
void newDeformCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
// delete: deform X when X lies in the pool range; result 1.
void deleteDeformCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
// status: 1 when deform X exists and is active, else 0.
void statusDeformCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
