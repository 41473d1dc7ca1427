// Water surfaces in the water pool.
//
// The model is a mass-spring height field. Each step, every inner vertex b compares its height
// with its eight neighbours n (the diagonals weighted 0.70710677) and moves the difference d from
// b's pull to n's pull: pull[b] -= d, pull[n] += d. Border vertices are never the centre but
// receive pull from their inner neighbours. Then velocity += pull x stiffness and every height
// loses 1/N of itself before the velocity is added, so the surface relaxes back to 0. At each
// wave interval a disturbance sets a block, a row segment or one vertex to the wave height.
//
// Every index stays inside the grid: a disturbance placed at or past the last row or column
// writes only the vertices of its shape that lie on the grid.
#include "entities/water.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "core/ticks.h"
#include "entities/height_grid.h"
#include "scene/object.h"

namespace {

// ---- constants ----

constexpr uint32_t kFirstStepDelay = 10;  // ms after creation before the first step and wave
constexpr int16_t kDefaultInterval = 10;  // what binding makes of an interval of 0 or less
constexpr float kDiagonalWeight = 0.70710677f;

// ---- helpers ----

using WaterCommand = void (*)(cWater& water, const cCommandValues& values);

void setHeight(cMeshGroup& grid, int side, int column, int row, float height) {
  if (column < 0 || row < 0 || column >= side || row >= side) return;
  grid.positions[3 * size_t(column + row * side) + 1] = height;
}

void unbind(cWater& water) {
  water.defined = 0;
  water.vertexCount = 0;
  std::vector<float>().swap(water.velocity);
  std::vector<float>().swap(water.pull);
}

// The bound object's grid, while that object exists (a new object in its position is not it).
cMeshGroup* heldGrid(cWater& water) {
  if (!heldObject(*water.engine, water.object, water.objectSerial)) return nullptr;
  return findGridGroup(*water.engine, water.object, water.group, water.vertexCount);
}

// The bound grid as it is now; a grid that vanished or changed since binding unbinds the water
// with one log line.
cMeshGroup* boundGrid(cWater& water) {
  if (!water.defined) return nullptr;
  cMeshGroup* grid = heldGrid(water);
  if (!grid) {
    logMessage("cWater: the grid (object %d, group %d) is gone or changed; the surface stops", water.object,
               water.group);
    unbind(water);
  }
  return grid;
}

void pullTowardsNeighbours(cWater& water, const cMeshGroup& grid) {
  const int n = water.gridSize;
  const float* p = grid.positions.data() + 1;  // y of vertex i is p[3 * i]
  float* pull = water.pull.data();
  const int offsets[8] = {-1, -n, 1, n, -n - 1, -n + 1, n - 1, n + 1};
  const float weights[8] = {1.0f, 1.0f, 1.0f, 1.0f, kDiagonalWeight, kDiagonalWeight, kDiagonalWeight, kDiagonalWeight};
  for (int r = 1; r <= n - 2; ++r) {
    for (int c = 1; c <= n - 2; ++c) {
      const int b = c + r * n;
      const float h = p[3 * b];
      for (int k = 0; k < 8; ++k) {
        const int neighbour = b + offsets[k];
        const float d = k < 4 ? h - p[3 * neighbour] : (h - p[3 * neighbour]) * weights[k];
        pull[b] -= d;
        pull[neighbour] += d;
      }
    }
  }
}

void integrate(cWater& water, cMeshGroup& grid) {
  const float side = float(water.gridSize);
  float* p = grid.positions.data() + 1;
  for (int i = 0; i < water.vertexCount; ++i) {
    water.velocity[size_t(i)] += water.pull[size_t(i)] * water.stiffness;
    float& h = p[3 * i];
    h = h - h / side + water.velocity[size_t(i)];
  }
}

// ---- commands ----

void commandActive(cWater& water, const cCommandValues& v) { water.active = toFlag(v.args[0]) ? 1 : 0; }
void commandDefobj(cWater& water, const cCommandValues& v) { bindWaterGrid(water, toInt(v.args[0]), toInt(v.args[1])); }

void commandSpeed(cWater& water, const cCommandValues& v) {
  const int16_t step = toInt16(v.args[0]);
  const int16_t wave = toInt16(v.args[1]);
  // A step interval below 1 ms would step on every pass, tying the motion to the frame rate. The
  // wave interval has no such floor: 0 (also what a one-value "speed" leaves it) disturbs at
  // every step.
  if (step < 1) {
    logMessage("cWater: speed needs a step interval of at least 1 ms (got %d); kept %d", step, water.stepInterval);
  } else {
    water.stepInterval = step;
    water.nextStep = water.engine->nowTick + uint32_t(int32_t(water.stepInterval));
  }
  water.waveInterval = wave;
  water.nextWave = water.engine->nowTick + uint32_t(int32_t(water.waveInterval));
}

void commandWave(cWater& water, const cCommandValues& v) { setWaterWave(water, toInt(v.args[0]), v.args[1], v.args[2]); }

void commandCoord(cWater& water, const cCommandValues& v) {
  water.waveX = toInt16(v.args[0]);
  water.waveY = toInt16(v.args[1]);
}

void commandSortTriangles(cWater& water, const cCommandValues&) {
  if (cMeshGroup* grid = boundGrid(water)) writeGridTriangles(*grid, water.gridSize);
}

const cCommandWord<WaterCommand> kWaterCommands[] = {
    {"active", commandActive}, {"defobj", commandDefobj}, {"speed", commandSpeed},
    {"wave", commandWave},     {"coord", commandCoord},   {"sorttriangles", commandSortTriangles},
};

}  // namespace

// ---- lifetime ----

cWater* waterAt(const cEngine& engine, int position) { return kindAt<cWater>(engine, PoolKind::Water, position); }

int createWater(cEngine& engine) {
  const int position = firstFreePosition(engine, PoolKind::Water);
  if (position < 0) return -1;
  cWater* water = new cWater;
  water->engine = &engine;
  water->nextWave = engine.nowTick + kFirstStepDelay;
  water->nextStep = engine.nowTick + kFirstStepDelay;
  occupyPosition(engine, PoolKind::Water, position, water);
  return position;
}

int deleteWater(cEngine& engine, int position) {
  if (cWater* water = waterAt(engine, position)) {
    water->active = 0;
    delete water;
  }
  vacatePosition(engine, PoolKind::Water, position);
  return 1;
}

void deleteAllWaters(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Water).capacity; ++position) {
    if (waterAt(engine, position)) deleteWater(engine, position);
  }
}

bool bindWaterGrid(cWater& water, int object, int group) {
  if (water.defined && water.object == object && water.group == group && heldGrid(water)) {
    return true;
  }
  unbind(water);
  water.object = object;
  water.group = group;
  if (water.stepInterval <= 0) water.stepInterval = kDefaultInterval;
  if (water.waveInterval <= 0) water.waveInterval = kDefaultInterval;
  const cMeshGroup* grid = bindableGridGroup(*water.engine, "cWater", object, group);
  if (!grid) return false;
  water.objectSerial = creationSerialAt(*water.engine, object);
  water.vertexCount = grid->vertexCount;
  water.gridSize = int16_t(gridSide(grid->vertexCount));
  water.facing = int8_t(gridFacing(*grid, water.gridSize));
  water.velocity.assign(size_t(water.vertexCount), 0.0f);
  water.pull.assign(size_t(water.vertexCount), 0.0f);
  water.defined = 1;
  return true;
}

// ---- settings ----

void setWaterWave(cWater& water, int type, float height, float stiffness) {
  water.waveType = int16_t(std::clamp(type, -32768, 32767));
  if (!std::isfinite(height)) {
    logMessage("cWater wave: height %g refused, keeping %g", double(height), double(water.waveHeight));
  } else {
    const float kept = std::clamp(height, -kMaxWaveHeight, kMaxWaveHeight);
    if (kept != height) logMessage("cWater wave: height %g clamped to %g", double(height), double(kept));
    water.waveHeight = kept;
  }
  if (!std::isfinite(stiffness)) {
    logMessage("cWater wave: stiffness %g refused, keeping %g", double(stiffness), double(water.stiffness));
  } else {
    const float kept = std::clamp(stiffness, 0.0f, kMaxWaterStiffness);
    if (kept != stiffness) {
      logMessage("cWater wave: stiffness %g clamped to %g (0 .. %g keeps the surface stable)", double(stiffness),
                 double(kept), double(kMaxWaterStiffness));
    }
    water.stiffness = kept;
  }
}

// ---- per pass ----

void makeWave(cWater& water) {
  cMeshGroup* grid = heldGrid(water);
  if (!water.defined || !grid) return;
  const int n = water.gridSize;
  const int x = water.waveX < 0 ? std::rand() % (n - 1) : water.waveX;
  const int y = water.waveY < 0 ? std::rand() % (n - 1) : water.waveY;
  const float h = water.waveHeight;
  switch (water.waveType) {
    case kWaveBlock:
      setHeight(*grid, n, x, y, h);
      setHeight(*grid, n, x + 1, y, h);
      setHeight(*grid, n, x, y + 1, h);
      setHeight(*grid, n, x + 1, y + 1, h);
      break;
    case kWaveRow:
      for (int c = x; c <= n - 2; ++c) setHeight(*grid, n, c, y, h);
      break;
    case kWavePoint: setHeight(*grid, n, x, y, h); break;
    default: break;
  }
}

int stepWater(cWater& water) {
  if (!water.active) return 0;
  cEngine& engine = *water.engine;
  // The grid first: a deleted carrier unbinds the surface instead of leaving it to whatever
  // object takes the position next.
  cMeshGroup* grid = boundGrid(water);
  if (!grid) return 0;
  const cObject* carrier = objectAt(engine, water.object);
  if (!carrier || !carrier->active) return 0;
  if (tickBefore(engine.nowTick, water.nextStep)) return 0;
  water.nextStep = engine.nowTick + uint32_t(int32_t(water.stepInterval));
  if (tickBefore(water.nextWave, engine.nowTick)) {
    makeWave(water);
    water.nextWave = engine.nowTick + uint32_t(int32_t(water.waveInterval));
  }
  std::fill(water.pull.begin(), water.pull.end(), 0.0f);
  pullTowardsNeighbours(water, *grid);
  integrate(water, *grid);
  computeGridNormals(*grid, water.gridSize, water.facing);
  uploadGridHeights(*grid);
  return 1;
}

// ---- commands ----

int waterCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<WaterCommand>* row = findCommandWord(kWaterCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cWater*>(target.entity), values);
  return 0;
}

cCommandWordList waterCommandWords() { return commandWordList(kWaterCommands); }

void newWaterCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createWater(engine);
  if (result >= 0) bindWaterGrid(*waterAt(engine, result), toInt(values.index), 0);
}

void deleteWaterCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Water, position)) deleteWater(engine, position);
  result = 1;
}

void statusWaterCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cWater* water = waterAt(engine, toInt(values.index));
  result = water && water->active ? 1 : 0;
}
