// Float-to-integer conversion of command and file numbers: truncation, saturation, NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/number.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

// One input and its expected results from toInt and toInt16.
struct cIntCase {
  float value;
  int32_t expected32;
  int16_t expected16;
};

TEST(Number, TruncatesTowardZeroAndSaturates) {
  // The int16 column is clamped on its own, not narrowed from the int32 result: 32768.0f gives
  // 32768 as int32 but 32767 as int16, where a plain narrowing would wrap it to -32768.
  const cIntCase cases[] = {
      {0.0f, 0, 0},
      {-0.0f, 0, 0},
      {2.7f, 2, 2},
      {-2.7f, -2, -2},
      {0.999f, 0, 0},
      {-0.999f, 0, 0},
      {kNaN, 0, 0},
      {-kNaN, 0, 0},
      {kInf, kMax32, 32767},
      {-kInf, kMin32, -32768},
      {1e30f, kMax32, 32767},
      {-1e30f, kMin32, -32768},
      // 2^31 is the first float above INT32_MAX; the float just below it is exact.
      {2147483648.0f, kMax32, 32767},
      {2147483520.0f, 2147483520, 32767},
      {-2147483648.0f, kMin32, -32768},
      {-2147483904.0f, kMin32, -32768},
      {-2147483520.0f, -2147483520, -32768},
      // int16 edges.
      {32767.9f, 32767, 32767},
      {32768.0f, 32768, 32767},
      {-32768.9f, -32768, -32768},
      {-32769.0f, -32769, -32768},
  };
  for (const cIntCase& c : cases) {
    // Every case fails on the same source line, so the trace adds the input value to each failure.
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    EXPECT_EQ(toInt(c.value), c.expected32);
    EXPECT_EQ(toInt16(c.value), c.expected16);
  }
}

// toFlag is true when the truncated integer is non-zero. For example, 0.5 and -0.9 truncate to 0
// and give false, NaN becomes 0 and gives false, and infinity saturates to a non-zero value and
// gives true.
TEST(Number, FlagIsTheIntegerNotZero) {
  const struct {
    float value;
    bool flag;
  } cases[] = {{0.0f, false}, {0.5f, false}, {-0.9f, false}, {1.0f, true}, {-1.0f, true},
               {kNaN, false}, {kInf, true}, {-1e30f, true}};
  for (const auto& c : cases) EXPECT_EQ(toFlag(c.value), c.flag) << c.value;
}

// -3.5 clamps to 0 rather than wrapping. 255.9 truncates to 255, 1e9 saturates at 255, and 2^32
// saturates at 4294967295.
TEST(Number, UnsignedTargetsSaturateAtZero) {
  EXPECT_EQ(toIntegral<uint8_t>(-3.5f), 0);
  EXPECT_EQ(toIntegral<uint8_t>(255.9f), 255);
  EXPECT_EQ(toIntegral<uint8_t>(1e9f), 255);
  EXPECT_EQ(toIntegral<uint32_t>(4294967296.0f), 4294967295u);
  EXPECT_EQ(toIntegral<uint32_t>(kNaN), 0u);
}

}  // namespace
