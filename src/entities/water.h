// Water surfaces: a mass-spring height field on a square grid that is one mesh group of a scene
// object, with timed disturbances. This file owns the record, the water pool's create/delete, the
// paced step run by the update pass and the kind-3 command table with the new/delete/status rows.
// The object draws the grid as usual; a step only rewrites its heights, normals and buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "core/command_table.h"
#include "core/engine.h"

// Disturbance shapes.
enum WaveType : int16_t { kWaveBlock = 0, kWaveRow = 1, kWavePoint = 2 };

struct cWater {
  uint8_t active = 0;                 // stepping only while set
  int32_t object = 0;                 // pool position of the object carrying the grid
  int32_t group = 0;                  // its grid mesh group
  int16_t gridSize = 16;              // N, vertices along one side (from the bound group)
  int16_t stepInterval = 10;          // ms between simulation steps
  int16_t waveInterval = 10;          // ms between disturbances
  int16_t waveX = -1;                 // column of the disturbance; negative = random each time
  int16_t waveY = -1;                 // row of the disturbance; negative = random each time
  int16_t waveType = kWaveBlock;      // WaveType; other values disturb nothing
  float waveHeight = 30.0f;           // height given to the disturbed vertices
  cEngine* engine = nullptr;
  int32_t vertexCount = 0;            // N x N of the bound group
  uint32_t nextWave = 0;              // engine tick after which the next disturbance happens
  uint32_t nextStep = 0;              // engine tick at or after which the next step happens
  uint8_t defined = 0;                // a grid is bound (and was found valid)
  float stiffness = 0.02f;            // accumulated pull to velocity change
  std::vector<float> velocity;        // one vertical velocity per vertex
  std::vector<float> pull;            // accumulated pull per vertex, cleared every step
  uint32_t objectSerial = 0;          // creation serial of the bound object (heldObject)
  int8_t facing = 1;                  // gridFacing of the bound grid: keeps its normals on the side it faced
};

// Largest stiffness accepted. The step is linear: per ripple mode of the grid, with l the mode's
// eigenvalue of the spring weighting and a = 1 - 1/N the decay, height and velocity go through
// h' = (a - s l) h + v, v' = v - s l h, which stays bounded while s l < 2 (1 + a) = 2 (2 - 1/N).
// The largest l is that of the grid's fastest ripple: 19.04 on 16 x 16, rising towards
// 4 + 8 x 0.70710677 = 19.31 on large grids, so the bound 2 (2 - 1/N) / l is 0.2035 at its lowest
// (N = 16), 0.2255 at N = 5 and 0.206 at N = 96. Up to 0.2 every grid size settles; commands
// asking for more get this value and a log line.
constexpr float kMaxWaterStiffness = 0.2f;
// Largest wave height accepted, so that heights, pulls and velocities stay far from float range.
constexpr float kMaxWaveHeight = 1.0e6f;

// ---- lifetime ----
// First free water position with the defaults, unbound and inactive; -1 when the pool is full.
int createWater(cEngine& engine);
// Frees the record and its arrays, empties the slot, recomputes waterCount. Returns 1.
int deleteWater(cEngine& engine, int position);
void deleteAllWaters(cEngine& engine);
cWater* waterAt(const cEngine& engine, int position);

// Binds mesh group `group` of the object at `object` and clears the velocities. Binding the same
// grid of the same object again keeps the running state; a new object made in the bound object's
// position is not the same object. A missing object or group, or a group that is not an N x N
// grid with N >= 3, is refused with one log line and leaves the surface unbound (it does nothing).
bool bindWaterGrid(cWater& water, int object, int group);

// ---- settings (clamped; bad numbers give one log line) ----
void setWaterWave(cWater& water, int type, float height, float stiffness);

// ---- per pass ----
// One paced step: disturbance when due, spring pull, integration with decay, normals, and the
// grid group's positions and normals sent to its existing buffers. Returns 1 when a step ran.
int stepWater(cWater& water);
// The disturbance of the current settings (random places from rand()).
void makeWave(cWater& water);

// ---- commands (dispatcher kind 3): target.entity is the addressed cWater ----
int waterCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList waterCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables for "cWater" ----
// new: a water surface bound to group 0 of object X; result the position or -1.
void newWaterCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void deleteWaterCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void statusWaterCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
