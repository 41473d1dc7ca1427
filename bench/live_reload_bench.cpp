// What --watch costs a frame: the non-blocking read of the kernel's queue that every main-loop
// pass makes when nothing changed, against a whole empty frame on the same headless context; one
// image reload (a 256 x 256 PNG read, decoded and uploaded into its entry), the price of a save;
// and how long a saved script takes to replace the running scene, frames included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>

#include "bench_engine.h"
#include "app/file_watch.h"
#include "app/live_reload.h"
#include "commands/lifecycle_commands.h"
#include "platform/platform.h"
#include "render/textures.h"
#include "script/script_thread.h"

namespace {

std::string benchDirectory() {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/kalvero_watch_bench/";
  std::filesystem::create_directories(dir);
  return dir;
}

void noChange(void*, int, const char*) {}

void BM_WatchIdlePoll(benchmark::State& state) {
  cFileWatch watch;
  if (!openFileWatch(watch) || watchDirectory(watch, benchDirectory().c_str()) < 0) {
    state.SkipWithError("no inotify");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(readFileChanges(watch, noChange, nullptr));
  closeFileWatch(watch);
}
BENCHMARK(BM_WatchIdlePoll);

// An empty scene's frame with the watch on or off: the difference is the watch's share.
void BM_EmptyFrame(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no GL context");
    return;
  }
  const bool watching = state.range(0) != 0;
  char saved[kPathSize];
  std::snprintf(saved, sizeof saved, "%s", engine->dataPath);
  std::snprintf(engine->dataPath, kPathSize, "%s", benchDirectory().c_str());  // a directory that exists
  if (watching) startLiveReload(*engine, nullptr, {});
  for (auto _ : state) drawBenchFrame(*engine);
  stopLiveReload();
  std::snprintf(engine->dataPath, kPathSize, "%s", saved);
}
BENCHMARK(BM_EmptyFrame)->Arg(0)->Arg(1)->ArgName("watch");

void BM_ImageReload(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::string dir = benchDirectory();
  std::vector<uint8_t> pixels(256 * 256 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 256;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, (dir + "watched.png").c_str(), 0, pixels.data(), 0, nullptr)) {
    state.SkipWithError("cannot write the image");
    return;
  }
  char saved[kPathSize];
  std::snprintf(saved, sizeof saved, "%s", engine->dataPath);
  std::snprintf(engine->dataPath, kPathSize, "%s", dir.c_str());
  const TexIndex index = loadTexture(*engine, "watched", GL_REPEAT);
  for (auto _ : state) benchmark::DoNotOptimize(reloadTexture(*engine, index));
  deleteTexture(*engine, index);
  std::snprintf(engine->dataPath, kPathSize, "%s", saved);
}
BENCHMARK(BM_ImageReload)->Unit(benchmark::kMillisecond);

// A script that moves the camera to x and keeps running, as a demo does.
void writeScript(const std::string& path, int x) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << "scene.position(" << x << ", 0, 0); while (1) { sleep(10); }";
}

// Frames until the camera stands at x (its translation is the negated position); false after 10 s.
bool runUntilCameraAt(cEngine& engine, int x) {
  const uint32_t start = tickCount();
  while (tickCount() - start < 10000) {
    drawBenchFrame(engine);
    if (engine.viewTranslate[0] == -float(x)) return true;
  }
  return false;
}

// From the save to the first frame of the new scene: the watch's notice, "delete all", the
// old script's thread joined, the new one parsed and started, its first command drained.
void BM_ScriptReload(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::string script = benchDirectory() + "scene.ks";
  writeScript(script, 1);
  const cScriptReloadHooks hooks = scriptReloadHooks(1);
  std::string error;
  if (!hooks.parse(hooks.context, script.c_str(), error) || !hooks.start(hooks.context, *engine) ||
      !startLiveReload(*engine, script.c_str(), hooks) || !runUntilCameraAt(*engine, 1)) {
    state.SkipWithError("the first scene did not start");
  } else {
    int x = 1;
    for (auto _ : state) {
      x = x % 100 + 2;
      writeScript(script, x);
      if (!runUntilCameraAt(*engine, x)) {
        state.SkipWithError("the saved script did not replace the scene within 10 s");
        break;
      }
    }
  }
  stopLiveReload();
  deleteAllEntities();
}
BENCHMARK(BM_ScriptReload)->Unit(benchmark::kMillisecond);

}  // namespace
