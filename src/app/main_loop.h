// The main loop: window messages interleaved with paced frames. A frame runs the pre-passes,
// the view set-up (twice, side by side, in stereo), the opaque and transparent passes and the
// present step with its statistics and adaptive frame interval; the passes are frame_passes.h.
#pragma once

#include <cstdint>

#include "core/engine.h"

// What the command line asks of the loop beyond the engine's own state.
struct cRunControl {
  int32_t frameLimit = 0;       // stop after this many presented frames; 0 = no limit
  int32_t framesPresented = 0;
  uint8_t countFromScriptStart = 0;  // with a script, frames count once it has started
  uint8_t untilScriptEnds = 0;  // stop after the first frame that shows all the script will do
  uint8_t showProgress = 0;     // a status line of the frames counted (stdout is a terminal)
};

extern cRunControl gRunControl;

// Runs passes while the engine is running; returns the exit code 0.
int runMainLoop();
// While a recording waits for its encoder: handles the window's messages, so that Escape,
// closing the window and Ctrl-C still end the run; false once one of them has asked to (also
// after the last frame, while the recording finishes).
bool handleMessagesWhileRecording();

int beginFrame(cEngine& engine);
void presentFrame(cEngine& engine);

// The statistics and pacing steps of presentFrame, apart for tests and benchmarks.
void updateFrameStatistics(cEngine& engine);
void updateFramePacing(cEngine& engine);
// True when the paced interval since the last frame has elapsed at nowTick.
bool frameDue(const cEngine& engine);
