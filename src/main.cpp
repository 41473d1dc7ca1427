// kalvero: parses the command line, starts the engine, runs the main loop and, when the program
// ends, saves or compares the last presented frame.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/live_reload.h"
#include "app/main_loop.h"
#include "commands/journal.h"
#include "commands/script_runner.h"
#include "core/data_paths.h"
#include "core/engine.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "platform/platform.h"
#include "render/frame_capture.h"
#include "render/frame_recorder.h"
#include "render/screenshot.h"
#include "script/console_statements.h"
#include "script/script_thread.h"

namespace {

// The back buffer still holds the last presented frame once the loop has ended.
int finishWithFrame(const cCommandLine& options) {
  // This runs after the main loop and before shutdownEngine, while gEngine and the back buffer
  // still exist.
  const cEngine& engine = *gEngine;
  int exitCode = kExitOk;
  // A failed screenshot sets kExitFailed, but the comparison still runs.
  if (!options.screenshot.empty()) {
    if (!writeScreenshot(options.screenshot.c_str(), engine.viewWidth, engine.viewHeight)) {
      std::fprintf(stderr, "kalvero: cannot write the screenshot %s\n", options.screenshot.c_str());
      exitCode = kExitFailed;
    }
  }
  if (!options.compare.empty()) {
    cFrameCapture frame;
    captureBackBuffer(frame, engine.viewWidth, engine.viewHeight);
    std::vector<uint8_t> differences;
    // The difference buffer is filled only when --diff names a file; otherwise nullptr is passed.
    const bool wantDiff = !options.diff.empty();
    cCompareResult result =
        compareCaptureWithPng(frame, options.compare.c_str(), options.tolerance, wantDiff ? &differences : nullptr);
    if (!result.loaded) {
      // Not a difference: nothing was compared, and a script checking frames must tell the two apart.
      const bool exists = ::access(options.compare.c_str(), F_OK) == 0;
      // access() only tells whether the path exists. An existing file that fails to load is
      // reported as unreadable, and a missing one as having no reference.
      std::fprintf(stderr, "kalvero: --compare: %s %s\n", exists ? "cannot read the PNG image" : "no reference image",
                   options.compare.c_str());
      // This overwrites any earlier kExitFailed from the screenshot, so the later check decides
      // the code.
      exitCode = kExitNoReference;
    } else if (!result.sameSize) {
      std::fprintf(stderr, "kalvero: the frame is %dx%d, the reference %s has another size (%dx%d)\n", frame.width,
                   frame.height, options.compare.c_str(), result.referenceWidth, result.referenceHeight);
      exitCode = kExitFailed;
    } else if (result.maxDifference > options.tolerance) {
      // differingPixels is cast to long long to match %lld.
      std::fprintf(stderr, "kalvero: the frame differs from %s in %lld of %d pixels, by up to %d (tolerance %d)\n",
                   options.compare.c_str(), static_cast<long long>(result.differingPixels),
                   frame.width * frame.height, result.maxDifference, options.tolerance);
      exitCode = kExitFailed;
    } else {
      std::printf("kalvero: the frame matches %s (tolerance %d)\n", options.compare.c_str(), options.tolerance);
    }
    // The difference image is written whenever the sizes agree, including when the frame matches.
    if (wantDiff && result.sameSize &&
        !writeRgbPng(options.diff.c_str(), frame.width, frame.height, differences.data())) {
      std::fprintf(stderr, "kalvero: cannot write the difference image %s\n", options.diff.c_str());
      exitCode = kExitFailed;
    }
  }
  return exitCode;
}

// --data DIR, else the environment's KALVERO_DATA; empty when neither names one.
std::string userDataDirectory(const cCommandLine& options, const char*& source) {
  // source names where the directory came from, so the caller's error line can cite it. --data
  // takes precedence over the environment.
  source = "--data";
  if (!options.dataDir.empty()) return options.dataDir;
  source = "KALVERO_DATA";
  const char* variable = std::getenv("KALVERO_DATA");
  // When the variable is unset, an empty string is returned.
  return variable ? variable : "";
}

}  // namespace

int main(int argc, char** argv) {
  cCommandLine options;
  std::string error;
  if (!parseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "kalvero: %s\n", error.c_str());
    return kExitUsage;
  }
  // --help is checked before --version, and both exit with 0 before any log, path or engine work.
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kalvero %s\n", KALVERO_VERSION);
    return 0;
  }
  // The log comes first, so that it also gets the script's errors.
  if (!options.logFile.empty() && !openLogFile(options.logFile.c_str())) {
    std::fprintf(stderr, "kalvero: cannot open the log file %s\n", options.logFile.c_str());
    return kExitUsage;
  }
  // The log is open by now, so errors from here on go through logMessage.
  if (!checkOutputPaths(options, error)) {
    logMessage("kalvero: %s", error.c_str());
    return kExitUsage;
  }
  cRecordTarget recordTarget;
  if (!options.record.empty()) {
    // Parsing must succeed before the target is prepared, and the encoder is looked up only after
    // both have succeeded.
    if (!parseRecordTarget(options.record, recordTarget, error) || !prepareRecordTarget(recordTarget, error)) {
      logMessage("kalvero: --record %s: %s", options.record.c_str(), error.c_str());
      return kExitUsage;
    }
    if (!findVideoEncoder(recordTarget, error)) {
      logMessage("kalvero: --record %s: %s", options.record.c_str(), error.c_str());
      return kExitUsage;
    }
  }
  const char* dataSource = nullptr;
  const std::string dataDir = userDataDirectory(options, dataSource);
  char userDataPath[kPathSize] = "";
  if (!dataDir.empty()) {
    if (!userDataPathFor(dataDir.c_str(), userDataPath, error)) {
      logMessage("kalvero: %s: %s", dataSource, error.c_str());
      return kExitUsage;
    }
    options.startup.userData = userDataPath;
  }
  // Files beside the script are found without --data, so a project folder runs as it is.
  char scriptDataPath[kPathSize] = "";
  // When the script's folder yields a path, the engine is given it as the script data directory.
  if (scriptDataPathFor(options.script.c_str(), scriptDataPath)) options.startup.scriptData = scriptDataPath;
  // A script is read and checked before anything starts, so that its errors cost no window.
  auto program = std::make_shared<cProgram>();
  if (!options.script.empty() && !loadScriptFile(options.script.c_str(), *program, error)) {
    logMessage("%s", error.c_str());
    closeLogFile();
    return kExitUsage;
  }
  // The replay is read before the journal opens: both may name the same file.
  auto journal = std::make_shared<cJournal>();
  if (!options.replay.empty() && !loadJournalFile(options.replay.c_str(), *journal, error)) {
    logMessage("%s", error.c_str());
    closeLogFile();
    return kExitUsage;
  }
  if (!options.journal.empty() && !openJournal(options.journal.c_str(), error)) {
    logMessage("kalvero: %s", error.c_str());
    closeLogFile();
    return kExitUsage;
  }

  gRunControl.frameLimit = options.frames;
  gRunControl.untilScriptEnds = options.untilScriptEnds ? 1 : 0;
  // A recording prints its own status line.
  gRunControl.showProgress = options.frames > 0 && options.record.empty() && ::isatty(STDOUT_FILENO);
  gEngineClock.fixedStepMs = options.fixedStepMs;
  // shutdownEngine also runs after a failed start-up, before the journal and log close.
  if (!startupEngine(options.startup)) {
    logMessage("kalvero: start-up failed: %s", platformError());
    shutdownEngine();
    closeJournal();
    closeLogFile();
    return kExitFailed;
  }
  // Without a given seed the current time is used. The same seed goes to live reload and to
  // startScript.
  const uint32_t seed = options.startup.seeded ? options.startup.seed : uint32_t(std::time(nullptr));
  const bool lockStep = options.fixedStepMs > 0;
  // Watching first: a save while the script starts is not missed.
  if (options.watch) startLiveReload(*gEngine, options.script.c_str(), scriptReloadHooks(seed, lockStep));
  if (recordTarget.kind != eRecordKind::None) {
    cRecordSettings settings;
    settings.width = gEngine->viewWidth;
    settings.height = gEngine->viewHeight;
    // The recording's frame rate is taken from the fixed step.
    settings.frameRate = recordingFrameRate(gEngineClock.fixedStepMs);
    settings.frameLimit = options.frames;
    settings.progress = ::isatty(STDOUT_FILENO) != 0;
    settings.keepWaiting = handleMessagesWhileRecording;
    if (!startRecording(recordTarget, settings, error)) {
      logMessage("kalvero: --record %s: %s", options.record.c_str(), error.c_str());
      shutdownEngine();
      closeJournal();
      closeLogFile();
      return kExitFailed;
    }
  }
  // A script takes precedence over a replay. countFromScriptStart is 1 only when the start
  // succeeded.
  if (!options.script.empty()) {
    gRunControl.countFromScriptStart = startScript(*gEngine, program, seed, lockStep) ? 1 : 0;
  } else if (!options.replay.empty()) {
    gRunControl.countFromScriptStart = startReplay(*gEngine, journal) ? 1 : 0;
  }
  gConsole.submit = submitConsoleLine;
  // Live reload stops and the recording is finished before the frame is saved or compared.
  int exitCode = runMainLoop();
  stopLiveReload();
  const bool recorded = finishRecording();
  // The frame checks run only when the loop itself ended with kExitOk.
  if (exitCode == kExitOk) exitCode = finishWithFrame(options);
  // A failed recording replaces any other exit code, including a failed comparison.
  if (!recorded) exitCode = kExitRecordFailed;
  shutdownEngine();
  // A journal that fails to close, or script errors counted during the run, matter only when
  // everything else succeeded. For example, a failed comparison keeps kExitFailed even when
  // gScriptErrors is above 0.
  if (!closeJournal() && exitCode == kExitOk) exitCode = kExitFailed;
  if (exitCode == kExitOk && gScriptErrors.load() > 0) exitCode = kExitScriptError;
  closeLogFile();
  return exitCode;
}
