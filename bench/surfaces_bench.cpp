// One step of a water and of a fluid surface on 64 x 64, 128 x 128 and 256 x 256 grids on the
// headless context: the simulation, the normals and the upload of the grid group's positions and
// normals into its buffers, with the driver's work finished. Google Benchmark fits the times
// against the vertex count (expected: linear); "ns_per_vertex" shows the same per vertex.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "bench_engine.h"
#include "core/engine.h"
#include "entities/fluid.h"
#include "entities/water.h"
#include "scene/object.h"

namespace {

// A pool object holding a flat side x side grid one unit apart, with buffers; returns its slot.
int gridObject(cEngine& engine, int side) {
  const int slot = createObject(engine, "absent");
  cObject& object = *objectAt(engine, slot);
  setGroupCount(object, 1);
  cMeshGroup& grid = object.groups[0];
  setVertexCount(grid, side * side);
  setTexCoordCount(grid, side * side);
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      grid.positions[3 * size_t(c + r * side)] = float(c);
      grid.positions[3 * size_t(c + r * side) + 2] = -float(r);
    }
  }
  object.active = 1;
  createBuffers(object);
  return slot;
}

// Times `step` (one surface step at the engine's next tick) with the driver's work finished, and
// reports the time per vertex and the vertex count for the complexity fit.
template <typename Step>
void timeSteps(benchmark::State& state, cEngine& engine, int side, Step step) {
  for (auto _ : state) {
    engine.nowTick += 11;
    step();
    glFinish();
  }
  const double vertices = double(side) * side;
  state.SetComplexityN(int64_t(vertices));
  state.counters["ns_per_vertex"] =
      benchmark::Counter(vertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WaterStep(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context");
    return;
  }
  const int side = int(state.range(0));
  const int slot = gridObject(*engine, side);
  const int position = createWater(*engine);
  cWater& water = *waterAt(*engine, position);
  bindWaterGrid(water, slot, 0);
  water.active = 1;
  water.waveType = kWaveBlock;  // a disturbance every step, at random places
  timeSteps(state, *engine, side, [&] { stepWater(water); });
  deleteWater(*engine, position);
  deleteObject(*engine, slot);
}

void BM_FluidStep(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context");
    return;
  }
  const int side = int(state.range(0));
  const int slot = gridObject(*engine, side);
  const int position = createFluid(*engine);
  cFluide& fluid = *fluidAt(*engine, position);
  bindFluidGrid(fluid, slot, 0);
  fluid.active = 1;
  fluid.duration = 1 << 30;  // sources run for the whole benchmark
  addSource(fluid, side / 2, side / 3, 2.0f, 40.0f);
  addSource(fluid, side / 3, side / 2, 2.0f, 55.0f);
  timeSteps(state, *engine, side, [&] { stepFluid(fluid); });
  deleteFluid(*engine, position);
  deleteObject(*engine, slot);
}

BENCHMARK(BM_WaterStep)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_FluidStep)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
