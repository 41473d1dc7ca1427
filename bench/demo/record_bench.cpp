// What --record costs the frame loop: the built-in scene (seed 3, light scattering removed unless
// --scatter, so that the recorder's share is not hidden behind the scene's most expensive pass)
// drawn for blocks of frames, alternately plain and with every frame recorded as PNG files into
// DIR. A recorded block's time runs from starting the recorder to the last file written, so the
// frames still queued at its end count. Blocks alternate so that a change of load on a shared
// machine shows as spread between rounds rather than as a bias.
//
//   kalvero_record_bench [--headless] [--frames N] [--rounds R] [--warmup N] [--dir DIR] [--scatter]
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "demo_support.h"
#include "app/frame_passes.h"
#include "app/input.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "core/engine.h"
#include "effects/light_scatter.h"
#include "platform/platform.h"
#include "render/frame_recorder.h"
#include "render/gl_extensions.h"
#include "scene/view.h"

namespace {

// Loop-thread milliseconds spent in recordPresentedFrame (read-back, hand-over, waits for the
// worker) in the current block; the rest of the recording's cost is the worker's.
double gRecordHookMs = 0;

// One frame as the loop draws it in mono, recorded when a recording runs; glFinish so that a
// frame's time is its own in both kinds of block and the hook's time is only its own.
bool drawOneFrame(cEngine& engine) {
  cMessage message;
  while (pollMessage(&message)) windowProcedure(message);
  if (!beginFrame(engine)) return false;
  setupMonoView(engine);
  drawOpaquePass(engine);
  drawTransparentPass(engine);
  presentFrame(engine);
  glFinish();  // the frame's drawing is done before the hook's time starts
  if (isRecording()) {
    const double start = secondsOf(CLOCK_MONOTONIC);
    recordPresentedFrame(engine);
    gRecordHookMs += (secondsOf(CLOCK_MONOTONIC) - start) * 1000.0;
  }
  return true;
}

struct cBlock {
  double wallMs = 0;  // per frame
  double cpuMs = 0;   // process CPU per frame: the recorder's worker included
  double hookMs = 0;  // per frame, in the loop's hook (recorded blocks)
  uint64_t allocations = 0;
};

cBlock timeBlock(cEngine& engine, int frames, const cRecordTarget* target) {
  const double wall = secondsOf(CLOCK_MONOTONIC);
  const double cpu = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
  uint64_t allocations = 0;
  gRecordHookMs = 0;
  if (target) {
    cRecordSettings settings;
    settings.width = engine.viewWidth;
    settings.height = engine.viewHeight;
    std::string error;
    if (!startRecording(*target, settings, error)) {
      std::fprintf(stderr, "kalvero_record_bench: %s\n", error.c_str());
      std::exit(1);
    }
  }
  for (int drawn = 0; drawn < frames;) {
    // Frames after the first: what the loop pays once the recorder is running.
    const uint64_t before = gAllocations.load();
    if (!drawOneFrame(engine)) continue;
    if (drawn > 0) allocations += gAllocations.load() - before;
    drawn += 1;
  }
  if (target && !finishRecording()) std::exit(1);
  cBlock block;
  block.wallMs = (secondsOf(CLOCK_MONOTONIC) - wall) * 1000.0 / frames;
  block.cpuMs = (secondsOf(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1000.0 / frames;
  block.allocations = allocations;
  block.hookMs = gRecordHookMs / frames;
  return block;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  cStartupOptions options = seededDemoOptions();
  int frames = 40, rounds = 5, warmup = 10;
  bool scatter = false;
  std::string dir = "/tmp/kalvero_record_bench";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--headless")) {
      options.headless = true;
    } else if (!std::strcmp(argv[i], "--scatter")) {
      scatter = true;
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--warmup") && i + 1 < argc) {
      warmup = std::max(0, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: kalvero_record_bench [--headless] [--frames N] [--rounds R] [--warmup N] [--dir DIR] "
                   "[--scatter]\n");
      return 2;
    }
  }
  cRecordTarget target;
  std::string error;
  if (!parseRecordTarget(dir, target, error) || !prepareRecordTarget(target, error)) {
    std::fprintf(stderr, "kalvero_record_bench: %s: %s\n", dir.c_str(), error.c_str());
    return 2;
  }
  if (!startBenchEngine("kalvero_record_bench", options)) return 1;
  cEngine& engine = *gEngine;
  if (!scatter) deleteLightScatter(engine);
  std::printf("built-in scene%s, %dx%d, %s, %d rounds of %d plain and %d recorded frames into %s\n",
              scatter ? "" : " without light scattering", engine.viewWidth, engine.viewHeight,
              options.headless ? "headless" : "on the display", rounds, frames, frames, dir.c_str());
  timeBlock(engine, warmup, nullptr);
  std::vector<double> ratios, plainMs, recordedMs;
  for (int round = 1; round <= rounds; ++round) {
    const cBlock plain = timeBlock(engine, frames, nullptr);
    const cBlock recorded = timeBlock(engine, frames, &target);
    std::printf("round %d: plain %7.2f ms/frame (CPU %7.2f)   recorded %7.2f ms/frame (CPU %7.2f, %5.2f in the "
                "loop's hook)   ratio %.3f   C++ allocations in recorded frames after the first: %llu\n",
                round, plain.wallMs, plain.cpuMs, recorded.wallMs, recorded.cpuMs, recorded.hookMs,
                recorded.wallMs / plain.wallMs, (unsigned long long)recorded.allocations);
    ratios.push_back(recorded.wallMs / plain.wallMs);
    plainMs.push_back(plain.wallMs);
    recordedMs.push_back(recorded.wallMs);
  }
  std::printf("median: plain %.2f ms/frame, recorded %.2f ms/frame, ratio of the rounds' medians %.3f\n",
              median(plainMs), median(recordedMs), median(ratios));
  shutdownEngine();
  return 0;
}
