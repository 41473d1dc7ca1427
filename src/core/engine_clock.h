// The engine clock: the wall-clock tick, or under a fixed step the engine time of the frame being
// made. Every layer that reads the time reads it here; the main loop advances the frame number.
#pragma once

#include <cstdint>

struct cEngineClock {
  int32_t fixedStepMs = 0;      // engine ms per presented frame instead of the wall clock; 0 = off
  uint32_t frameNumber = 0;     // frames presented since start-up: the frame being made
};

extern cEngineClock gEngineClock;

// The wall-clock tick, or under a fixed step frameNumber x fixedStepMs (so the first frame is at
// 0). beginFrame copies it into nowTick; code that reads the time later in a frame reads it here,
// never the wall clock.
uint32_t engineClockNow();
