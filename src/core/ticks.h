// Millisecond tick arithmetic that stays correct across the 32-bit wrap (every 49.7 days):
// ticks are compared by the sign of their difference, never by their raw values.
#pragma once

#include <cstdint>

// True when tick `a` is later than tick `b`.
constexpr bool tickAfter(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }
// True when tick `a` is earlier than tick `b`.
constexpr bool tickBefore(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }

// Steps of a fixed schedule that are due at `now`: 0 while `now` is before `nextTick`, else one
// plus every further whole `interval` (at least 1 ms) that has passed since. nextTick moves past
// `now` by whole intervals, so a schedule keeps its pace however seldom it is asked.
inline uint32_t takeDueSteps(uint32_t now, uint32_t& nextTick, uint32_t interval) {
  if (tickBefore(now, nextTick)) return 0;
  const uint32_t steps = (now - nextTick) / interval + 1;
  nextTick += steps * interval;
  return steps;
}
