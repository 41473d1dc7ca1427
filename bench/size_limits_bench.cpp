// The largest value each command word that sizes something accepts, sent as a script sends it
// (through the kind's command table) to the shared headless engine in a 1200 x 800 window, and the
// longest frame that follows it: the frame the command lands in and the frames after it (a bake:
// every frame until it ends). One benchmark per row; its counters:
//   longest_frame_ms  the longest of those frames, goal well under 1000 (a frame over a second
//                     because of one command is a fault)
//   value             the value asked for
//   kept              what the engine made of it (texture side, sky box edge, lightmap or view
//                     edge, grid side)
// The table, with figures measured on the shared 2-core build machine, is docs/limits.md.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_engine.h"
#include "bake/radiosity.h"
#include "effects/bloom.h"
#include "effects/effect_passes.h"
#include "effects/glow.h"
#include "effects/texgfx.h"
#include "entities/fluid.h"
#include "entities/skybox.h"
#include "entities/water.h"
#include "render/textures.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFramesAfter = 10;  // frames timed after the command's own

// The command word `word` with V (index) and A1..A4, as the runner hands it to the kind's table.
void send(KindCommands table, cEngine& engine, void* entity, const char* word, float index, float a1 = 0,
          float a2 = 0, float a3 = 0, float a4 = 0) {
  cCommandValues values;
  values.index = index;
  values.args[0] = a1;
  values.args[1] = a2;
  values.args[2] = a3;
  values.args[3] = a4;
  int32_t result = 0;
  table({&engine, entity}, word, values, result);
}

double frameMs(cEngine& engine) {
  const Clock::time_point start = Clock::now();
  drawBenchFrame(engine);
  glFinish();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs `command` inside a frame's span (as the runner does at the frame's start), then frames
// while `more` says so (at least kFramesAfter); the longest of them.
template <typename Command, typename More>
double longestFrame(cEngine& engine, Command command, More more) {
  drawBenchFrame(engine);  // settle whatever the previous case left
  const Clock::time_point start = Clock::now();
  command();
  drawBenchFrame(engine);
  glFinish();
  double longest = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  for (int i = 0; i < kFramesAfter || more(); ++i) longest = std::max(longest, frameMs(engine));
  return longest;
}

void clearScene(cEngine& engine) {
  deleteAllWaters(engine);
  deleteAllFluids(engine);
  deleteAllTexgfx(engine);
  deleteGlow(engine);
  deleteBloom(engine);
  deleteSkybox(engine);
  for (int p = 0; p < engine.objectCount; ++p) deleteObject(engine, p);
  resizeView(engine, 1200, 800, 0.0f);
}

void report(benchmark::State& state, double longest, double value, double kept) {
  state.counters["longest_frame_ms"] = longest;
  state.counters["value"] = value;
  state.counters["kept"] = kept;
}

// An OBJ grid of side x side vertices ten units apart, facing up, in a scratch data directory.
std::string writeGridObj(int side) {
  const std::string dir = "/tmp/kalvero_size_limits/";
  std::filesystem::create_directories(dir);
  char name[32];
  std::snprintf(name, sizeof name, "grid%d", side);
  std::ofstream out(dir + name + ".obj");
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) out << "v " << c * 10 << " 0 " << -r * 10 << "\n";
  }
  for (int r = 0; r + 1 < side; ++r) {
    for (int c = 0; c + 1 < side; ++c) {
      const int k = c + r * side + 1;
      out << "f " << k << " " << k + 1 << " " << k + side + 1 << "\n";
      out << "f " << k << " " << k + side + 1 << " " << k + side << "\n";
    }
  }
  std::filesystem::remove(dir + name + ".gfx");  // import every time
  return dir;
}

// ---- the effects' texture side and taps ----

void BM_GlowBloomSettings(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) return state.SkipWithError("no headless context");
  const bool glow = state.range(0) == 0;
  const float size = 100000.0f, taps = float(state.range(1));
  double longest = 0.0, kept = 0.0;
  for (auto _ : state) {
    clearScene(*engine);
    longest = longestFrame(
        *engine,
        [&] {
          if (glow) {
            createGlow(*engine);
            send(glowCommands, *engine, glowEffect(*engine), "settings", 0, size, taps, 2);
            send(glowCommands, *engine, glowEffect(*engine), "active", 0, 1);
          } else {
            createBloom(*engine);
            send(bloomCommands, *engine, bloomEffect(*engine), "settings", 0, size, taps, 2);
            send(bloomCommands, *engine, bloomEffect(*engine), "fullscreen", 0, float(state.range(0) == 2));
            send(bloomCommands, *engine, bloomEffect(*engine), "active", 0, 1);
          }
        },
        [] { return false; });
    const int texture = glow ? glowEffect(*engine)->texture : bloomEffect(*engine)->bloomTexture;
    kept = engine->textures[texture].width;
  }
  report(state, longest, size, kept);
  char label[96];
  std::snprintf(label, sizeof label, "%s.settings(100000, %d, 2)%s", glow ? "glow" : "bloom", int(taps),
                glow ? "" : (state.range(0) == 2 ? ", full screen" : ", windowed"));
  state.SetLabel(label);
  clearScene(*engine);
}
BENCHMARK(BM_GlowBloomSettings)
    ->ArgsProduct({{0, 1, 2}, {4, kMaxBlurTaps, 64}})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the sky box's edge ----

void BM_SkyboxSize(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine || !useBuildData(*engine)) return state.SkipWithError("no headless context or data");
  const float edge = 2147483647.0f;
  double longest = 0.0;
  for (auto _ : state) {
    clearScene(*engine);
    longest = longestFrame(
        *engine,
        [&] {
          createSkybox(*engine);
          send(skyboxCommands, *engine, skyboxOf(*engine), "dusk", 0);
          send(skyboxCommands, *engine, skyboxOf(*engine), "size", edge);
          send(skyboxCommands, *engine, skyboxOf(*engine), "active", 1);
        },
        [] { return false; });
  }
  report(state, longest, edge, skyboxOf(*engine) ? skyboxOf(*engine)->halfSize * 2.0 : 0.0);
  state.SetLabel("skybox.dusk(0), skybox.size(2147483647)");
  clearScene(*engine);
}
BENCHMARK(BM_SkyboxSize)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- live cube maps ----

void BM_TexgfxLiveCubeMap(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine || !useBuildData(*engine)) return state.SkipWithError("no headless context or data");
  double longest = 0.0, side = 0.0;
  for (auto _ : state) {
    clearScene(*engine);
    if (engine->envCubeMap == 0) engine->envCubeMap = loadCubeMap(*engine, "CUBEMAP", true);
    const int object = createObject(*engine, "ast1");
    if (object < 0) return state.SkipWithError("no ast1 model");
    objectAt(*engine, object)->active = 1;
    for (int i = 0; i < 20; ++i) {  // something to see in every face
      const int other = createObject(*engine, "ast1");
      cObject& o = *objectAt(*engine, other);
      o.position[0] = float((i % 5) - 2) * 40.0f;
      o.position[1] = float((i / 5) - 2) * 40.0f;
      o.position[2] = (i % 2 ? 1.0f : -1.0f) * 60.0f;
      o.active = 1;
      updateTransform(o);
    }
    longest = longestFrame(
        *engine,
        [&] {
          const int t = createTexgfx(*engine, object);
          cTexgfx* effect = texgfxAt(*engine, t);
          send(texgfxCommands, *engine, effect, "defobj", 0, float(object), 0, 0);
          send(texgfxCommands, *engine, effect, "target", 0, 999);
          send(texgfxCommands, *engine, effect, "reflect", 0, 0, 0, -1);
          send(texgfxCommands, *engine, effect, "active", 0, 1);
        },
        [] { return false; });
    side = engine->envCubeMap ? engine->textures[engine->envCubeMap].width : 0;
  }
  report(state, longest, 0, side);
  state.SetLabel("texgfx target(999), reflect(0) into the scene's cube map, every frame");
  clearScene(*engine);
}
BENCHMARK(BM_TexgfxLiveCubeMap)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the baker's sizes ----

void BM_BakerSizes(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine || !useBuildData(*engine)) return state.SkipWithError("no headless context or data");
  const bool lightmap = state.range(0) == 0;
  const float value = float(state.range(1));
  double longest = 0.0, kept = 0.0;
  for (auto _ : state) {
    clearScene(*engine);
    const int room = createObject(*engine, "room");
    const int panel = createObject(*engine, "plane");
    if (room < 0 || panel < 0) return state.SkipWithError("no generated room");
    objectAt(*engine, room)->active = 1;
    objectAt(*engine, room)->unlit = 0;  // baked
    cObject& light = *objectAt(*engine, panel);
    scaleMesh(light, 40.0f, 40.0f, 40.0f);
    light.unlit = 1;
    light.rotation[0] = 180.0f;
    light.position[1] = 97.0f;
    light.active = 1;
    updateTransform(light);
    createBaker(*engine);
    cRad* rad = radiosityBaker(*engine);
    rad->saveMode = 0;
    longest = longestFrame(
        *engine,
        [&] {
          send(radiosityCommands, *engine, rad, lightmap ? "lmsize" : "scrsize", value);
          send(radiosityCommands, *engine, rad, "calc", 0);
        },
        [&] { return rad->baking != 0; });
    kept = lightmap ? rad->lmSize : rad->viewSize;
    deleteBaker(*engine);
  }
  report(state, longest, value, kept);
  char label[64];
  std::snprintf(label, sizeof label, "radio.%s(%d), radio.calc(0) on the room", lightmap ? "lmsize" : "scrsize",
                int(value));
  state.SetLabel(label);
  clearScene(*engine);
}
BENCHMARK(BM_BakerSizes)
    ->Args({0, 256})
    ->Args({0, 1024})
    ->Args({0, 2048})
->Args({0, 4096})
    ->Args({1, 64})
    ->Args({1, 256})
    ->Args({1, 1024})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- grids: the largest the OBJ importer keeps (65536 positions a group, 256 x 256), and a
// larger file, of which it keeps the first 65536 positions ----

void BM_SurfaceOnLargestGrid(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) return state.SkipWithError("no headless context");
  const bool water = state.range(0) == 0;
  const int side = int(state.range(1));
  double longest = 0.0, kept = 0.0;
  char savedData[kPathSize];
  std::snprintf(savedData, kPathSize, "%s", engine->dataPath);
  for (auto _ : state) {
    clearScene(*engine);
    const std::string dir = writeGridObj(side);
    std::snprintf(engine->dataPath, kPathSize, "%s", dir.c_str());
    char name[32];
    std::snprintf(name, sizeof name, "grid%d", side);
    longest = longestFrame(
        *engine,
        [&] {
          const int object = createObject(*engine, name);
          if (object < 0) return;
          objectAt(*engine, object)->active = 1;
          if (water) {
            const int w = createWater(*engine);
            cWater* surface = waterAt(*engine, w);
            bindWaterGrid(*surface, object, 0);
            send(waterCommands, *engine, surface, "speed", 0, 1, 1);
            send(waterCommands, *engine, surface, "sorttriangles", 0);
            send(waterCommands, *engine, surface, "active", 0, 1);
            kept = surface->gridSize;
          } else {
            const int f = createFluid(*engine);
            cFluide* surface = fluidAt(*engine, f);
            bindFluidGrid(*surface, object, 0);
            send(fluidCommands, *engine, surface, "speed", 0, 1);
            send(fluidCommands, *engine, surface, "addimpulse", 0, 100, 100, 5, 20);
            send(fluidCommands, *engine, surface, "sortfaces", 0);
            send(fluidCommands, *engine, surface, "active", 0, 1);
            kept = surface->gridSize;
          }
        },
        [] { return false; });
  }
  std::snprintf(engine->dataPath, kPathSize, "%s", savedData);
  report(state, longest, side, kept);
  char label[96];
  std::snprintf(label, sizeof label, "load(\"grid%d\"), new %s on it, a step every 1 ms", side,
                water ? "water" : "fluide");
  state.SetLabel(label);
  clearScene(*engine);
}
BENCHMARK(BM_SurfaceOnLargestGrid)
    ->Args({0, 256})
    ->Args({1, 256})
    ->Args({0, 300})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
