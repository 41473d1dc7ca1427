// kalvero: parses the command line, starts the engine, runs the main loop and, when the program
// ends, saves or compares the last presented frame.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/engine.h"
#include "app/main_loop.h"
#include "platform/platform.h"
#include "render/frame_capture.h"

namespace {

int finishWithFrame(const cCommandLine& options) {
  const cFrameCapture& frame = gRunControl.lastFrame;
  int exitCode = 0;
  if (!options.screenshot.empty()) {
    if (!writeCapturePng(frame, options.screenshot.c_str())) {
      std::fprintf(stderr, "kalvero: cannot write the screenshot %s\n", options.screenshot.c_str());
      exitCode = 1;
    }
  }
  if (!options.compare.empty()) {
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
  if (!options.script.empty()) {
    std::fprintf(stderr, "kalvero: --script: this build has no script interpreter\n");
    return 2;
  }
  if (!options.logFile.empty() && !openLogFile(options.logFile.c_str())) {
    std::fprintf(stderr, "kalvero: cannot open the log file %s\n", options.logFile.c_str());
    return 2;
  }

  gRunControl.frameLimit = options.frames;
  gRunControl.captureFrames = !options.screenshot.empty() || !options.compare.empty();
  if (!startupEngine(options.startup)) {
    std::fprintf(stderr, "kalvero: start-up failed: %s\n", platformError());
    shutdownEngine();
    return 1;
  }
  int exitCode = runMainLoop();
  if (exitCode == 0) exitCode = finishWithFrame(options);
  shutdownEngine();
  closeLogFile();
  return exitCode;
}
