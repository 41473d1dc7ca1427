// Frame times of the built-in scene: the real start-up with a fixed seed, a warm-up, then a run
// of frames through the frame loop's own passes, timed one by one, with and without the
// light-scattering effect, and without it but with every asteroid casting a stencil shadow from
// light 0 (then also the time the 64 volumes take to rebuild alone). Headless with --headless, else on the display (an X server or Xvfb).
//
//   kalvero_demo_bench [--headless] [--frames N] [--warmup N]
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "demo_support.h"
#include "app/frame_passes.h"
#include "app/input.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "core/engine.h"
#include "effects/light_scatter.h"
#include "effects/shadows.h"
#include "platform/platform.h"
#include "render/gl_extensions.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

// Milliseconds spent in each phase of the frames timed so far: frame start (with the
// pre-passes), opaque pass, transparent pass (flares, particles), present (composites, swap).
double gPhaseMs[4] = {};

void endPhase(int phase, double& mark) {
  glFinish();
  const double now = secondsOf(CLOCK_MONOTONIC);
  gPhaseMs[phase] += (now - mark) * 1000.0;
  mark = now;
}

// One frame as the loop draws it in mono; glFinish so that a frame's time is its own.
bool drawOneFrame(cEngine& engine) {
  cMessage message;
  while (pollMessage(&message)) windowProcedure(message);
  double mark = secondsOf(CLOCK_MONOTONIC);
  if (!beginFrame(engine)) return false;
  endPhase(0, mark);
  setupMonoView(engine);
  drawOpaquePass(engine);
  endPhase(1, mark);
  drawTransparentPass(engine);
  endPhase(2, mark);
  presentFrame(engine);
  endPhase(3, mark);
  return true;
}

struct cRunFigures {
  double medianMs = 0.0;
  double cpuMsPerFrame = 0.0;
  double primitives = 0.0;
  double phaseMs[4] = {};
  uint64_t allocations = 0;
};

cRunFigures timeFrames(cEngine& engine, int warmup, int frames) {
  for (int drawn = 0; drawn < warmup;) drawn += drawOneFrame(engine) ? 1 : 0;
  std::fill(gPhaseMs, gPhaseMs + 4, 0.0);
  std::vector<double> times;
  times.reserve(size_t(frames));
  const double cpuStart = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
  const uint64_t allocationsBefore = gAllocations.load();
  double primitives = 0.0;
  while (int(times.size()) < frames) {
    const double start = secondsOf(CLOCK_MONOTONIC);
    if (!drawOneFrame(engine)) continue;
    times.push_back((secondsOf(CLOCK_MONOTONIC) - start) * 1000.0);
    primitives += engine.primitiveCount;
  }
  const double cpu = secondsOf(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
  const uint64_t allocations = gAllocations.load() - allocationsBefore;
  std::sort(times.begin(), times.end());
  cRunFigures figures;
  figures.medianMs = times[times.size() / 2];
  figures.cpuMsPerFrame = cpu * 1000.0 / frames;
  figures.primitives = primitives / frames;
  figures.allocations = allocations;
  for (int phase = 0; phase < 4; ++phase) figures.phaseMs[phase] = gPhaseMs[phase] / frames;
  return figures;
}

void report(const char* label, const cRunFigures& f) {
  std::printf("%-24s median %8.2f ms/frame   process CPU %8.2f ms/frame   %6.0f primitives/frame\n", label,
              f.medianMs, f.cpuMsPerFrame, f.primitives);
  std::printf("%-24s mean per phase: start %.2f, opaque %.2f, transparent %.2f, present %.2f ms\n", "", f.phaseMs[0],
              f.phaseMs[1], f.phaseMs[2], f.phaseMs[3]);
  std::printf("%-24s C++ allocations during the timed frames: %llu\n", "", (unsigned long long)f.allocations);
}

// A shadow for every asteroid of the built-in scene, switched on as a script would; returns how many.
int addAsteroidShadows(cEngine& engine) {
  int count = 0;
  for (int i = 0; i < engine.objectCount; ++i) {
    cObject* object = objectAt(engine, i);
    if (!object || std::strcmp(object->name, "ast1") != 0) continue;
    const int position = createShadow(engine, i, -1);
    if (position < 0) break;
    cCommandValues values;
    int32_t result = 0;
    shadowCommands({&engine, shadowAt(engine, position)}, "active", values, result);
    count += shadowAt(engine, position)->active ? 1 : 0;
  }
  return count;
}

// Milliseconds to rebuild every shadow's volume once (what a frame pays when all casters moved).
double volumeRebuildMs(cEngine& engine, int rounds) {
  glFinish();
  const double start = secondsOf(CLOCK_MONOTONIC);
  int quads = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < engine.shadowCount; ++i) {
      if (cShadow* shadow = shadowAt(engine, i)) quads += buildVolume(*shadow);
    }
  }
  glFinish();
  const double ms = (secondsOf(CLOCK_MONOTONIC) - start) * 1000.0 / rounds;
  std::printf("%-24s rebuilding all volumes: %.2f ms, %d silhouette quads\n", "", ms, quads / rounds);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  cStartupOptions options = seededDemoOptions();
  int frames = 300, warmup = 30;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--headless")) {
      options.headless = true;
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--warmup") && i + 1 < argc) {
      warmup = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: kalvero_demo_bench [--headless] [--frames N] [--warmup N]\n");
      return 2;
    }
  }
  if (!startBenchEngine("kalvero_demo_bench", options)) return 1;
  cEngine& engine = *gEngine;
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  std::printf("built-in scene, %dx%d, %d samples per pixel, %s, %d frames after %d of warm-up\n", engine.viewWidth,
              engine.viewHeight, samples, options.headless ? "headless" : "on the display", frames, warmup);
  report("with light scattering", timeFrames(engine, warmup, frames));
  deleteLightScatter(engine);
  const cRunFigures plain = timeFrames(engine, warmup, frames);
  report("without light scattering", plain);
  const int casters = addAsteroidShadows(engine);
  char label[64];
  std::snprintf(label, sizeof label, "%d asteroid shadows", casters);
  const cRunFigures shadowed = timeFrames(engine, warmup, frames);
  report(label, shadowed);
  volumeRebuildMs(engine, 20);
  std::printf("%-24s frame time with shadows / without: %.2f\n", "", shadowed.medianMs / plain.medianMs);
  // The same volumes with length 0: every quad collapses onto its silhouette edge, so the calls,
  // state changes and geometry stay while the stencil fill goes.
  for (int i = 0; i < engine.shadowCount; ++i) {
    if (cShadow* shadow = shadowAt(engine, i)) shadow->length = 0;
  }
  std::snprintf(label, sizeof label, "%d shadows, no fill", casters);
  report(label, timeFrames(engine, warmup, frames));
  shutdownEngine();
  return 0;
}
