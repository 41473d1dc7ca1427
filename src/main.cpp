// kalvero: parses the command line, starts the engine, runs the main loop and, when the program
// ends, saves or compares the last presented frame.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/engine.h"
#include "app/main_loop.h"
#include "platform/platform.h"
#include "render/frame_capture.h"
#include "render/screenshot.h"
#include "script/script_thread.h"

namespace {

// The back buffer still holds the last presented frame once the loop has ended.
int finishWithFrame(const cCommandLine& options) {
  const cEngine& engine = *gEngine;
  int exitCode = 0;
  if (!options.screenshot.empty()) {
    if (!writeScreenshot(options.screenshot.c_str(), engine.viewWidth, engine.viewHeight)) {
      std::fprintf(stderr, "kalvero: cannot write the screenshot %s\n", options.screenshot.c_str());
      exitCode = 1;
    }
  }
  if (!options.compare.empty()) {
    cFrameCapture frame;
    captureBackBuffer(frame, engine.viewWidth, engine.viewHeight);
    cCompareResult result = compareCaptureWithPng(frame, options.compare.c_str());
    if (!result.loaded) {
      std::fprintf(stderr, "kalvero: cannot read the reference image %s\n", options.compare.c_str());
      exitCode = 1;
    } else if (!result.sameSize) {
      std::fprintf(stderr, "kalvero: the frame is %dx%d, the reference %s has another size\n", frame.width,
                   frame.height, options.compare.c_str());
      exitCode = 1;
    } else if (result.maxDifference > options.tolerance) {
      std::fprintf(stderr, "kalvero: the frame differs from %s by up to %d (tolerance %d)\n",
                   options.compare.c_str(), result.maxDifference, options.tolerance);
      exitCode = 1;
    }
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  cCommandLine options;
  std::string error;
  if (!parseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "kalvero: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kalvero %s\n", KALVERO_VERSION);
    return 0;
  }
  // A script is read and checked before anything starts, so that its errors cost no window.
  auto program = std::make_shared<cProgram>();
  if (!options.script.empty() && !loadScriptFile(options.script.c_str(), *program, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (!options.logFile.empty() && !openLogFile(options.logFile.c_str())) {
    std::fprintf(stderr, "kalvero: cannot open the log file %s\n", options.logFile.c_str());
    return 2;
  }

  gRunControl.frameLimit = options.frames;
  if (!startupEngine(options.startup)) {
    std::fprintf(stderr, "kalvero: start-up failed: %s\n", platformError());
    shutdownEngine();
    return 1;
  }
  if (!options.script.empty()) {
    const uint32_t seed = options.startup.seeded ? options.startup.seed : uint32_t(std::time(nullptr));
    gRunControl.countFromScriptStart = startScript(*gEngine, program, seed) ? 1 : 0;
  }
  int exitCode = runMainLoop();
  if (exitCode == 0) exitCode = finishWithFrame(options);
  shutdownEngine();
  closeLogFile();
  return exitCode;
}
