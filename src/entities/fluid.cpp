// Fluid surfaces in the fluid pool.
//
// The model is the undamped wave equation on the grid's four edge neighbours, integrated
// explicitly: for every inner cell, lap = y[k+1] + y[k-1] + y[k-N] + y[k+N] - 4 y[k] on the mesh
// heights as they stood before the step, velocity += lap x timeStep / waveWeight, and height +=
// velocity x timeStep (velocity first, then height, which keeps the energy bounded). Border cells
// never integrate: they stay where they are, or follow their source, and act as the edge. The
// cells are the simulation's own state; the mesh only receives their heights after each step,
// so a height poke on the mesh acts through one Laplacian and is then overwritten.
#include "entities/fluid.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "core/ticks.h"
#include "entities/height_grid.h"
#include "scene/object.h"

namespace {

// ---- helpers ----

using FluidCommand = void (*)(cFluide& fluid, const cCommandValues& values);

// The bound grid, when the object and group still hold it (a new object made in the bound
// object's position is not it).
cMeshGroup* boundGrid(cFluide& fluid) {
  if (!fluid.defined || !heldObject(*fluid.engine, fluid.object, fluid.objectSerial)) return nullptr;
  return findGridGroup(*fluid.engine, fluid.object, fluid.group, fluid.vertexCount);
}

// Cell number of (row, column), or -1 outside the cell array. Column N of a row is the first
// vertex of the next row, as the addressing N x row + column gives it.
int cellIndex(const cFluide& fluid, int row, int column) {
  const int64_t k = int64_t(fluid.gridSize) * row + column;
  return k >= 0 && k < fluid.vertexCount ? int(k) : -1;
}

bool finiteHeight(const char* what, float value, float& kept) {
  if (!std::isfinite(value)) {
    logMessage("cFluide %s: %g refused", what, double(value));
    return false;
  }
  kept = std::clamp(value, -kMaxFluidHeight, kMaxFluidHeight);
  if (kept != value) logMessage("cFluide %s: %g clamped to %g", what, double(value), double(kept));
  return true;
}

// timeStep / waveWeight, or the largest factor that keeps the step stable.
float laplacianFactor(cFluide& fluid) {
  const float dt = std::fabs(fluid.timeStep);
  const float factor = fluid.timeStep / fluid.waveWeight;
  if (dt == 0.0f || (fluid.waveWeight > 0.0f && dt * dt / fluid.waveWeight <= kFluidStabilityLimit)) {
    fluid.limitLogged = 0;
    return factor;
  }
  if (!fluid.limitLogged) {
    logMessage("cFluide: time step %g with wave weight %g is past the stability limit (step^2 / weight <= %g); "
               "the step is slowed to stay stable",
               double(fluid.timeStep), double(fluid.waveWeight), double(kFluidStabilityLimit));
    fluid.limitLogged = 1;
  }
  return std::copysign(kFluidStabilityLimit / dt, fluid.timeStep);
}

void driveAndIntegrate(cFluide& fluid, const cMeshGroup& grid) {
  const int n = fluid.gridSize;
  const float* y = grid.positions.data() + 1;  // height of vertex k is y[3 * k]
  const float factor = laplacianFactor(fluid);
  const float dt = fluid.timeStep;
  const bool sources = fluid.sourcesOn != 0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int k = i + n * j;
      cFluidCell& cell = fluid.cells[size_t(k)];
      if (cell.isSource && sources) cell.cellHeight = std::sin(cell.frequency * fluid.time) * cell.amplitude;
      if (i > 0 && i < n - 1 && j > 0 && j < n - 1) {
        const float lap = y[3 * (k + 1)] + y[3 * (k - 1)] + y[3 * (k - n)] + y[3 * (k + n)] - 4.0f * y[3 * k];
        cell.cellVelocity += lap * factor;
        cell.cellHeight += cell.cellVelocity * dt;
      }
    }
  }
}

void copyHeightsToMesh(const cFluide& fluid, cMeshGroup& grid) {
  float* y = grid.positions.data() + 1;
  for (int k = 0; k < fluid.vertexCount; ++k) y[3 * k] = fluid.cells[size_t(k)].cellHeight;
}

// ---- commands ----

void commandActive(cFluide& fluid, const cCommandValues& v) { fluid.active = v.args[0] != 0.0f ? 1 : 0; }
void commandDefobj(cFluide& fluid, const cCommandValues& v) { bindFluidGrid(fluid, toInt(v.args[0]), toInt(v.args[1])); }

void commandSpeed(cFluide& fluid, const cCommandValues& v) {
  const int32_t interval = toInt(v.args[0]);
  // Below 1 ms the fixed-step solver would run once a pass, at the frame rate's pace.
  if (interval < 1) {
    logMessage("cFluide: speed needs an interval of at least 1 ms (got %d); kept %d", interval, fluid.stepInterval);
    return;
  }
  fluid.stepInterval = interval;
  fluid.nextStep = fluid.engine->nowTick + uint32_t(fluid.stepInterval);
}

void commandDuration(cFluide& fluid, const cCommandValues& v) {
  fluid.sourcesOn = 1;
  fluid.duration = toInt(v.args[0]);
  fluid.sourcesEnd = 0;
}

void commandWaveTime(cFluide& fluid, const cCommandValues& v) { setFluidTimeStep(fluid, v.args[0]); }
void commandWaveWeight(cFluide& fluid, const cCommandValues& v) { setFluidWaveWeight(fluid, v.args[0]); }

void commandAddImpulse(cFluide& fluid, const cCommandValues& v) {
  addSource(fluid, toInt(v.args[0]), toInt(v.args[1]), v.args[2], v.args[3]);
}

void commandAddPerturb(cFluide& fluid, const cCommandValues& v) {
  pokeFluid(fluid, toInt(v.args[0]), toInt(v.args[1]), v.args[2]);
}

void commandSortFaces(cFluide& fluid, const cCommandValues&) {
  if (cMeshGroup* grid = boundGrid(fluid)) writeGridTriangles(*grid, fluid.gridSize);
}

void commandUpdate(cFluide& fluid, const cCommandValues&) { stepFluid(fluid); }

const cCommandWord<FluidCommand> kFluidCommands[] = {
    {"active", commandActive},         {"defobj", commandDefobj},         {"speed", commandSpeed},
    {"duration", commandDuration},     {"wavetime", commandWaveTime},     {"waveweight", commandWaveWeight},
    {"addimpulse", commandAddImpulse}, {"addperturb", commandAddPerturb}, {"sortfaces", commandSortFaces},
    {"update", commandUpdate},
};

}  // namespace

// ---- lifetime ----

cFluide* fluidAt(const cEngine& engine, int position) { return kindAt<cFluide>(engine, PoolKind::Fluid, position); }

int createFluid(cEngine& engine) {
  const int position = firstFreePosition(engine, PoolKind::Fluid);
  if (position < 0) return -1;
  cFluide* fluid = new cFluide;
  fluid->engine = &engine;
  occupyPosition(engine, PoolKind::Fluid, position, fluid);
  return position;
}

int deleteFluid(cEngine& engine, int position) {
  if (cFluide* fluid = fluidAt(engine, position)) {
    fluid->active = 0;
    delete fluid;
  }
  vacatePosition(engine, PoolKind::Fluid, position);
  return 1;
}

void deleteAllFluids(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Fluid).capacity; ++position) {
    if (fluidAt(engine, position)) deleteFluid(engine, position);
  }
}

bool bindFluidGrid(cFluide& fluid, int object, int group) {
  if (fluid.defined) return false;
  cMeshGroup* grid = bindableGridGroup(*fluid.engine, "cFluide", object, group);
  if (!grid) return false;
  fluid.object = object;
  fluid.objectSerial = creationSerialAt(*fluid.engine, object);
  fluid.group = group;
  fluid.vertexCount = grid->vertexCount;
  fluid.gridSize = gridSide(grid->vertexCount);
  fluid.facing = int8_t(gridFacing(*grid, fluid.gridSize));
  fluid.cells.assign(size_t(fluid.vertexCount), cFluidCell{});
  // A flat surface's normal, on the side the grid faced: up unless its normals pointed down.
  double upward = 0.0;
  for (size_t i = 1; i < grid->normals.size(); i += 3) upward += grid->normals[i];
  const float flat = upward < 0.0 ? -1.0f : 1.0f;
  for (size_t i = 0; i < grid->normals.size(); i += 3) {
    grid->normals[i] = 0.0f;
    grid->normals[i + 1] = flat;
    grid->normals[i + 2] = 0.0f;
  }
  uploadGridHeights(*grid);
  fluid.defined = 1;
  return true;
}

// ---- settings ----

bool addSource(cFluide& fluid, int row, int column, float amplitude, float frequency) {
  const int k = cellIndex(fluid, row, column);
  if (k < 0) return false;
  float kept = 0.0f;
  if (!finiteHeight("addimpulse amplitude", amplitude, kept)) return false;
  if (!std::isfinite(frequency)) {
    logMessage("cFluide addimpulse: frequency %g refused", double(frequency));
    return false;
  }
  cFluidCell& cell = fluid.cells[size_t(k)];
  cell.isSource = 1;
  cell.amplitude = kept;
  cell.frequency = frequency;
  return true;
}

bool pokeFluid(cFluide& fluid, int row, int column, float height) {
  cMeshGroup* grid = boundGrid(fluid);
  const int k = cellIndex(fluid, row, column);
  float kept = 0.0f;
  if (!grid || k < 0 || !finiteHeight("addperturb height", height, kept)) return false;
  grid->positions[3 * size_t(k) + 1] = kept;
  return true;
}

bool setFluidTimeStep(cFluide& fluid, float timeStep) {
  if (!std::isfinite(timeStep)) {
    logMessage("cFluide wavetime: %g refused, keeping %g", double(timeStep), double(fluid.timeStep));
    return false;
  }
  fluid.timeStep = timeStep;
  return true;
}

bool setFluidWaveWeight(cFluide& fluid, float waveWeight) {
  if (!std::isfinite(waveWeight) || waveWeight <= 0.0f) {
    logMessage("cFluide waveweight: %g refused (it must be above 0), keeping %g", double(waveWeight),
               double(fluid.waveWeight));
    return false;
  }
  fluid.waveWeight = waveWeight;
  return true;
}

// ---- per pass ----

int stepFluid(cFluide& fluid) {
  if (!fluid.active) return 0;
  cEngine& engine = *fluid.engine;
  cMeshGroup* grid = boundGrid(fluid);  // first, as for water
  if (!grid) return 0;
  const cObject* carrier = objectAt(engine, fluid.object);
  if (!carrier || !carrier->active) return 0;
  if (fluid.sourcesEnd == 0) fluid.sourcesEnd = engine.nowTick + uint32_t(fluid.duration);
  if (fluid.nextStep == 0) fluid.nextStep = engine.nowTick + uint32_t(fluid.stepInterval);
  fluid.time += fluid.timeStep;
  if (tickBefore(engine.nowTick, fluid.nextStep)) return 0;
  if (tickBefore(fluid.sourcesEnd, engine.nowTick)) fluid.sourcesOn = 0;
  driveAndIntegrate(fluid, *grid);
  copyHeightsToMesh(fluid, *grid);
  computeGridNormals(*grid, fluid.gridSize, fluid.facing);
  fluid.nextStep = engine.nowTick + uint32_t(fluid.stepInterval);
  uploadGridHeights(*grid);
  return 1;
}

// ---- commands ----

int fluidCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<FluidCommand>* row = findCommandWord(kFluidCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cFluide*>(target.entity), values);
  return 0;
}

cCommandWordList fluidCommandWords() { return commandWordList(kFluidCommands); }

void newFluidCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createFluid(engine);
  if (result >= 0) bindFluidGrid(*fluidAt(engine, result), toInt(values.index), 0);
}

void deleteFluidCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Fluid, position)) deleteFluid(engine, position);
  result = 1;
}

void statusFluidCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cFluide* fluid = fluidAt(engine, toInt(values.index));
  result = fluid && fluid->active ? 1 : 0;
}
