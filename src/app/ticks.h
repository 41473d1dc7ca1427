// Millisecond tick arithmetic that stays correct across the 32-bit wrap (every 49.7 days):
// ticks are compared by the sign of their difference, never by their raw values.
#pragma once

#include <cstdint>

// True when tick `a` is later than tick `b`.
constexpr bool tickAfter(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }
// True when tick `a` is earlier than tick `b`.
constexpr bool tickBefore(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }
