// Particle systems: fixed-size arrays of camera-facing quads born at a free point or at vertices
// of a scene object, advanced and drawn in the same loop from the transparent pass. This file owns
// the record, creation and deletion, the per-frame pass and the kind-4 command table.
#pragma once

#include <cstdint>
#include <vector>

#include "core/command_table.h"
#include "core/engine.h"
#include "core/texture.h"

constexpr int kEmitPointCapacity = 999;  // at most 998 are used
constexpr int kDefaultParticleTotal = 50;

// One particle of a system's array.
struct cParticleElement {
  float pos[3] = {};
  float vel[3] = {};         // set at birth
  float force[3] = {};       // accumulated acceleration, 0 at birth
  float colour[4] = {};
  float colourStep[4] = {};  // added to colour on every update step
  int32_t lifeLeft = 0;      // update steps left; 0 = dead
};

struct cEmitPoint {
  int16_t group = 0;   // mesh group of the emitting object
  int16_t vertex = 0;  // vertex index inside that group
};

struct cParticle {
  float position[3] = {};                   // free emitter point; object emitters overwrite it per point
  float size = 10.0f;                       // billboard half-size
  int16_t life = 20;                        // longest life in update steps; births draw 1..life
  float radius = 0.0f;                      // scale of the random start velocity
  float direct[3] = {};                     // drift added on every update step
  float accel[3] = {};                      // added to each particle's force on every update step
  float rotation[3] = {};                   // degrees about x, y, z of a free-emitter system
  float volume[3] = {};                     // full size of the birth box (never negative)
  std::vector<cParticleElement> particles = std::vector<cParticleElement>(kDefaultParticleTotal);  // `total`, all dead
  int32_t cursor = 0;                       // ramp-up: how far into the array passes have reached
  int32_t rampStep = 1;                     // particles a pass may admit beyond the last cursor
  uint8_t worldSpace = 0;                   // object emitter: 1 = draw in world space
  uint8_t casual = 0;                       // 1 = every birth picks a random start colour
  uint8_t single = 0;                       // 1 = manual emission: dead particles revive in place
  int32_t depthTest = 1;                    // 1 = depth-tested; else untested, free emitters culled
  int32_t blend = 1;                        // 1 = additive, 0 = alpha blending
  int32_t dead = 1;                         // life taken per update step: 0 = immortal particles
  TexIndex texture = 0;
  uint8_t active = 0;                       // drawn and simulated only while set
  float rgb1[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // start colour
  float rgb2[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // end colour
  int32_t object = -1;                      // emitting object's position, -1 = free emitter
  cEmitPoint emitPoints[kEmitPointCapacity] = {};
  float emitOffsets[kEmitPointCapacity][3] = {};  // added to each emit point
  int16_t emitCount = 0;
  uint32_t nextUpdate = 0;                  // tick at or after which the next update step happens
  int16_t speed = 10;                       // ms between update steps
  int16_t total = kDefaultParticleTotal;    // elements in `particles`; only setParticleTotal changes both
  cEngine* engine = nullptr;
  uint32_t objectSerial = 0;                // creation serial of `object` when it was named (heldObject)
};

// ---- lifetime ----
// First free particle position with the defaults and 50 dead particles, or -1 when full.
int createParticle(cEngine& engine);
// Frees the system and its array and recomputes particleCount. Any position; returns 1.
int deleteParticle(cEngine& engine, int position);
// Every particle system (delete-all); particleCount ends at 0.
void deleteAllParticles(cEngine& engine);
cParticle* particleAt(const cEngine& engine, int position);

// ---- per frame ----
// Runs the system's passes with the transparent pass's state, advances nextUpdate when the
// frame was an update step, and puts back the pass's blend and depth state. Returns `total`,
// or 0 when inactive or culled.
int drawParticleSystem(cParticle& system);
// Advances (in update steps) and draws the particles from the current emitter point; dead
// particles are born instead of drawn. right and up are the billboard axes, already scaled.
void particlePass(cParticle& system, const float right[3], const float up[3]);

// ---- settings ----
// Births particle `index` by hand at position + (dx, dy, dz) and switches the system to manual
// emission for good. Ignored unless 0 <= index < total.
void emitSingle(cParticle& system, int index, float dx, float dy, float dz);
// A new array of n dead particles. A negative n is refused (false) and changes nothing.
bool setParticleTotal(cParticle& system, int16_t n);
// Immortal particles (dead 0) take the new colour at once; otherwise it applies from the next birth.
void setStartColour(cParticle& system, float r, float g, float b, float a);
// Appends an emit point on `object`; returns the new count, or 0 when 998 points are in use
// (nothing changes then, not even `object`).
int addEmitPoint(cParticle& system, int32_t object, int16_t group, int16_t vertex, const float offset[3]);
// Offset of entry 0..998, each component truncated to 16 bits. False when the entry is outside.
bool setEmitOffset(cParticle& system, int entry, float x, float y, float z);

// ---- commands (dispatcher kind 4): target.entity is the addressed cParticle ----
int particleCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                     int32_t& result);
cCommandWordList particleCommandWords();  // the table's words in order

// ---- rows of the new, delete and status tables for "cParticle" ----
// new: the system's `object` = X (the emitting object, -1 for a free emitter); result position or -1.
void newParticleCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
// delete: position X; positions outside the pool delete nothing. Result 1.
void deleteParticleCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
// status: 1 when system X exists and is active, else 0.
void statusParticleCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
