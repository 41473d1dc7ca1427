// Turning floats that arrive from commands and files into integers. A plain cast of a float
// outside the target's range (1e30 to int, NaN to anything) is undefined behaviour in C++, so
// every such conversion goes through here: truncation toward zero, saturation, NaN gives 0.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

// Truncates toward zero and saturates to Int's range; NaN gives 0.
template <typename Int>
constexpr Int toIntegral(float value) {
  static_assert(std::is_integral_v<Int> && sizeof(Int) <= 4,
                "the range check below is exact in double only up to 32-bit integers");
  constexpr double lowest = double(std::numeric_limits<Int>::min());
  constexpr double highest = double(std::numeric_limits<Int>::max());
  if (value != value) return 0;  // NaN
  const double wide = value;     // exact: every float is a double
  if (wide <= lowest) return std::numeric_limits<Int>::min();
  if (wide >= highest) return std::numeric_limits<Int>::max();
  return Int(wide);              // in range now, so the cast truncates toward zero
}

constexpr int32_t toInt(float value) { return toIntegral<int32_t>(value); }
constexpr int16_t toInt16(float value) { return toIntegral<int16_t>(value); }

// "Flag" in a command: the integer of the value is not 0 (0.5 is therefore clear).
constexpr bool toFlag(float value) { return toInt(value) != 0; }

// True when none of the first n values is NaN or infinite.
constexpr bool allFinite(const float* values, int n) {
  for (int i = 0; i < n; ++i) {
    if (!(values[i] - values[i] == 0.0f)) return false;  // NaN and infinities give NaN
  }
  return true;
}
