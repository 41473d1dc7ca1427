// Lightmap bake speed on the example's room (the inside-out box of 200 units, an 80 x 80
// unlit panel under its ceiling, a lit block on the floor) at the baker's defaults (64 x 64 views,
// 256 x 256 lightmaps, depth 1), in a 1200 x 800 window:
//   BM_BakeSamples      whole bakes, tiled read-back and one read-back per view interleaved in
//                       one run; samples per second of each and tiled_per_single, goal >= 1.5
//   BM_FramesDuringBake a bake at depth 3 in slices of the frame loop: the longest gap between
//                       two presented frames (goal <= 200 ms) and the bake's total time
// Measured on the 2-core shared build machine (load about 10), llvmpipe, two runs: tiled 5.2k
// and 3.1k samples/s against 3.3k and 2.1k one view at a time (tiled_per_single 1.59, 1.51); the
// longest frame gap 76 and 140 ms during bakes of 1.3 and 1.6 s at depth 3.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_engine.h"
#include "app/frame_passes.h"
#include "app/main_loop.h"
#include "bake/radiosity.h"
#include "platform/platform.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

using Clock = std::chrono::steady_clock;

cObject* placeObject(cEngine& engine, const char* model, float scale, bool unlit) {
  const int slot = createObject(engine, model);
  cObject* object = objectAt(engine, slot);
  if (!object || object->groups.empty()) return nullptr;
  scaleMesh(*object, scale, scale, scale);
  object->unlit = unlit ? 1 : 0;
  object->active = 1;
  return object;
}

// The example's scene; false when the generated models are not there.
bool buildRoom(cEngine& engine) {
  for (int p = 0; p < engine.objectCount; ++p) deleteObject(engine, p);
  if (std::snprintf(engine.dataPath, kPathSize, "%s../Data/", engine.exeDir) >= kPathSize) return false;
  cObject* room = placeObject(engine, "room", 1.0f, false);
  cObject* panel = placeObject(engine, "plane", 40.0f, true);
  cObject* block = placeObject(engine, "block", 1.0f, false);
  if (!room || !panel || !block) return false;
  setDiffuse(*room, 0.8f, 0.8f, 0.8f);
  setDiffuse(*panel, 1.0f, 0.95f, 0.85f);
  setDiffuse(*block, 0.9f, 0.6f, 0.4f);
  panel->rotation[0] = 180.0f;
  panel->position[1] = 97.0f;
  panel->position[2] = -30.0f;
  block->position[0] = -40.0f;
  block->position[1] = -70.0f;
  block->position[2] = -20.0f;
  updateTransform(*panel);
  updateTransform(*block);
  return true;
}

cRad* freshBaker(cEngine& engine) {
  createBaker(engine);
  cRad* rad = radiosityBaker(engine);
  rad->saveMode = 0;
  return rad;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_BakeSamples(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine || !buildRoom(*engine)) {
    state.SkipWithError("no context or no generated room");
    return;
  }
  resizeView(*engine, 1200, 800, 0.0f);
  cRad* rad = freshBaker(*engine);
  std::vector<double> rates[2];
  for (auto _ : state) {
    for (int tiled : {0, 1}) {
      rad->tiledReadBack = uint8_t(tiled);
      const int64_t before = rad->viewsDrawn;
      const Clock::time_point start = Clock::now();
      bakeLightmaps(*rad);
      glFinish();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      rates[tiled].push_back(double(rad->viewsDrawn - before) / seconds);
    }
  }
  const double single = median(rates[0]), tiled = median(rates[1]);
  state.counters["samples_per_s_single"] = single;
  state.counters["samples_per_s_tiled"] = tiled;
  state.counters["tiled_per_single"] = single > 0.0 ? tiled / single : 0.0;
  deleteBaker(*engine);
  for (int p = 0; p < engine->objectCount; ++p) deleteObject(*engine, p);
}
BENCHMARK(BM_BakeSamples)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_FramesDuringBake(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine || !buildRoom(*engine)) {
    state.SkipWithError("no context or no generated room");
    return;
  }
  resizeView(*engine, 1200, 800, 0.0f);
  double longestGap = 0.0, bakeMs = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    cRad* rad = freshBaker(*engine);
    setSubdivisionAll(*rad, 3);
    startBake(*rad);
    Clock::time_point last = Clock::now();
    while (rad->baking) {
      if (!beginFrame(*engine)) continue;
      setupMonoView(*engine);
      drawOpaquePass(*engine);
      drawTransparentPass(*engine);
      presentFrame(*engine);
      const Clock::time_point now = Clock::now();
      longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      ++frames;
    }
    bakeMs = double(rad->bakeMs);
    deleteBaker(*engine);
    buildRoom(*engine);
  }
  state.counters["longest_frame_gap_ms"] = longestGap;
  state.counters["bake_ms"] = bakeMs;
  state.counters["frames"] = double(frames) / double(state.iterations());
  for (int p = 0; p < engine->objectCount; ++p) deleteObject(*engine, p);
}
BENCHMARK(BM_FramesDuringBake)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
