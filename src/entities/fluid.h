// Fluid surfaces: the wave equation on a square grid that is one mesh group of a scene object,
// driven by sinusoidal point sources and height pokes. This file owns the record with its cell
// array, the fluid pool's create/delete, the paced step (update pass and the "update" command)
// and the kind-15 command table with the new/delete/status rows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/command_table.h"
#include "core/engine.h"

struct cFluidCell {
  float cellVelocity = 0.0f;
  float cellHeight = 0.0f;
  uint8_t isSource = 0;
  float amplitude = 0.0f;   // of a source
  float frequency = 0.0f;   // of a source, radians per unit of the source clock
};

struct cFluide {
  std::vector<cFluidCell> cells;      // one per grid vertex, bound once
  cEngine* engine = nullptr;
  uint32_t sourcesEnd = 0;            // tick after which sources stop; 0 = set at the next update
  uint32_t nextStep = 0;              // tick at or after which the next step happens; 0 = set at the next update
  uint8_t sourcesOn = 1;              // sources are driven while set
  int32_t stepInterval = 10;          // ms between steps
  int32_t object = 0;                 // pool position of the object carrying the grid
  int32_t group = 0;                  // its grid mesh group
  int32_t vertexCount = 0;            // of the bound group
  int32_t gridSize = 0;               // N, vertices along one side
  int32_t duration = 2000;            // ms the sources run after "duration" or the first update
  float waveWeight = 0.0002f;         // divisor of the Laplacian term
  float time = 0.0f;                  // source clock, advanced by timeStep at every update call
  float timeStep = 0.004f;            // integration step and source-clock increment
  uint8_t defined = 0;                // a grid is bound; binding happens once
  uint8_t active = 0;                 // updated only while set
  uint8_t limitLogged = 0;            // the stability clamp has been reported for these settings
  uint32_t objectSerial = 0;          // creation serial of the bound object (heldObject)
  int8_t facing = 1;                  // gridFacing of the bound grid: keeps its normals on the side it faced
};

// The explicit integration is stable while timeStep^2 / waveWeight stays at most this. Free cells
// alone would allow 0.5 (the grid's fastest ripple turns over in two steps), but a source has its
// height set at every step, so only its velocity carries over: a patch of sources integrates
// velocity += (timeStep^2 / waveWeight) x Laplacian of the velocities, which grows without bound
// past 0.25. Steps with settings beyond it use the largest stable Laplacian factor instead, with
// one log line.
constexpr float kFluidStabilityLimit = 0.25f;
// Largest source amplitude and poke height accepted.
constexpr float kMaxFluidHeight = 1.0e6f;

// ---- lifetime ----
// First free fluid position with the defaults, unbound and inactive; -1 when the pool is full.
int createFluid(cEngine& engine);
// Frees the record and its cells, empties the slot, recomputes fluidCount. Returns 1.
int deleteFluid(cEngine& engine, int position);
void deleteAllFluids(cEngine& engine);
cFluide* fluidAt(const cEngine& engine, int position);

// Binds mesh group `group` of the object at `object` once: later calls change nothing. A missing
// object or group, or a group that is not an N x N grid with N >= 3, is refused with one log line
// and leaves the surface unbound (it does nothing; a later binding may still succeed).
bool bindFluidGrid(cFluide& fluid, int object, int group);

// ---- settings (bad numbers are refused with one log line) ----
// Marks cell N x row + column as a source; ignored outside the grid.
bool addSource(cFluide& fluid, int row, int column, float amplitude, float frequency);
// Sets the mesh height of vertex N x row + column (not the cell); ignored outside the grid.
bool pokeFluid(cFluide& fluid, int row, int column, float height);
bool setFluidTimeStep(cFluide& fluid, float timeStep);
bool setFluidWaveWeight(cFluide& fluid, float waveWeight);

// ---- per pass ----
// Advances the source clock, then, when a step is due: sources, the Laplacian of the inner cells,
// the cell heights copied into the mesh, normals, and the grid group's positions and normals sent
// to its existing buffers. Returns 1 when a step ran.
int stepFluid(cFluide& fluid);

// ---- commands (dispatcher kind 15): target.entity is the addressed cFluide ----
int fluidCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList fluidCommandWords();  // the table's words in order

// ---- rows of the new (52), delete (51) and status (53) tables for "cFluide" ----
// new: a fluid surface bound to group 0 of object X; result the position or -1.
void newFluidCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void deleteFluidCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void statusFluidCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
