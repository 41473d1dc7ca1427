// The program's command line: flags, their values and the usage text.
#pragma once

#include <string>

#include "app/startup.h"

struct cCommandLine {
  cStartupOptions startup;
  std::string script;        // --script FILE
  int frames = 0;            // --frames N: stop after N presented frames; 0 = run until closed
  std::string screenshot;    // --screenshot FILE
  std::string logFile;       // --log FILE
  std::string compare;       // --compare REF.png
  int tolerance = 0;         // --tolerance N: largest channel difference accepted
  std::string diff;          // --diff FILE: picture of the differences --compare found
  std::string dataDir;       // --data DIR, else $KALVERO_DATA: the user's data directory
  bool watch = false;        // --watch: reload the script and loaded files when they change
  std::string record;        // --record PATH: a directory, a %d pattern, or a .mp4/.webm video
  int fixedStepMs = 0;       // --fixed-step MS: engine ms per frame instead of the wall clock; 0 = off
  std::string journal;       // --journal FILE: every dispatched command with its frame
  std::string replay;        // --replay FILE: a journal fed back in place of a script
  bool untilScriptEnds = false;  // --until-script-ends, and the default of a headless script run without --frames
  bool help = false;
  bool version = false;
};

// False with a one-line reason in `error` when the command line is not valid.
bool parseCommandLine(int argc, const char* const* argv, cCommandLine& out, std::string& error);

const char* usageText();

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;        // start-up failed, the screenshot failed, or --compare found a difference
constexpr int kExitUsage = 2;         // bad command line, unreadable or unparsable script, no ffmpeg for a video
constexpr int kExitScriptError = 3;   // the script met an error while running
constexpr int kExitRecordFailed = 4;  // --record could not write a frame, or ffmpeg failed
constexpr int kExitNoReference = 5;   // --compare could not read its reference image

// The output files the command line names (--screenshot, --diff, --journal) can be created or
// replaced: checked before start-up, so a long run does not end in a file it cannot write.
// False with a one-line reason otherwise.
bool checkOutputPaths(const cCommandLine& options, std::string& error);
