// The main loop: window messages interleaved with paced frames. A frame runs the pre-passes,
// the view set-up (twice, side by side, in stereo), the opaque and transparent passes and the
// present step with its statistics and adaptive frame interval; the passes are frame_passes.h.
#pragma once

#include <cstdint>

#include "app/engine.h"

// What the command line asks of the loop beyond the engine's own state.
struct cRunControl {
  int32_t frameLimit = 0;       // stop after this many presented frames; 0 = no limit
  int32_t framesPresented = 0;
  uint8_t countFromScriptStart = 0;  // with a script, frames count once it has started
  int32_t fixedStepMs = 0;      // engine ms per presented frame instead of the wall clock; 0 = off
  uint32_t frameNumber = 0;     // frames presented since start-up: the frame being made
};

extern cRunControl gRunControl;

// The engine clock: the wall-clock tick, or under a fixed step the engine time of the frame
// being made (frameNumber x fixedStepMs, so the first frame is at 0). beginFrame copies it into
// nowTick; code that reads the time later in a frame reads it here, never the wall clock.
uint32_t engineClockNow();

// Runs passes while the engine is running; returns the exit code 0.
int runMainLoop();

int beginFrame(cEngine& engine);
void presentFrame(cEngine& engine);

// The statistics and pacing steps of presentFrame, apart for tests and benchmarks.
void updateFrameStatistics(cEngine& engine);
void updateFramePacing(cEngine& engine);
// True when the paced interval since the last frame has elapsed at nowTick.
bool frameDue(const cEngine& engine);
