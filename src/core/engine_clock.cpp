// The engine clock over the platform's tick count.
#include "core/engine_clock.h"

#include "platform/platform.h"

cEngineClock gEngineClock;

uint32_t engineClockNow() {
  if (gEngineClock.fixedStepMs <= 0) return tickCount();
  return gEngineClock.frameNumber * uint32_t(gEngineClock.fixedStepMs);
}
