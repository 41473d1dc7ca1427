#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/frame_capture.h"

namespace {

std::string seed(const char* name) {
  return std::string(KALVERO_SOURCE_DIR) + "/tests/fuzz/corpus/image_decode/" + name;
}

// A capture holding the given RGB pixels, bottom row first, with opaque alpha.
cFrameCapture captureOf(int width, int height, const std::vector<uint8_t>& rgb) {
  cFrameCapture capture;
  capture.width = width;
  capture.height = height;
  capture.valid = true;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    capture.pixels.insert(capture.pixels.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  }
  return capture;
}

// Grey and colour references: the capture is compared on red, green and blue, a grey reference
// value standing for all three.
TEST(FrameCapture, ComparesWithGreyRgbAndRgbaReferences) {
  struct Case {
    const char* reference;
    int width, height;
    std::vector<uint8_t> rgb;
    int maxDifference;
  };
  const Case cases[] = {
      // gray_4x1.png: 0x00, 0x40, 0x80, 0xff.
      {"gray_4x1.png", 4, 1, {0, 0, 0, 0x40, 0x40, 0x40, 0x80, 0x80, 0x80, 0xff, 0xff, 0xff}, 0},
      {"gray_4x1.png", 4, 1, {0, 0, 0, 0x40, 0x40, 0x40, 0x80, 0x80, 0x80, 0xff, 0xff, 0xf8}, 7},
      {"gray_4x1.png", 4, 1, {0, 0, 3, 0x40, 0x40, 0x40, 0x80, 0x80, 0x80, 0xff, 0xff, 0xff}, 3},
      // rgb_2x2.png, bottom row first: blue, white; red, green.
      {"rgb_2x2.png", 2, 2, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}, 0},
      {"rgb_2x2.png", 2, 2, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 245, 0}, 10},
  };
  for (const Case& c : cases) {
    const cCompareResult result =
        compareCaptureWithPng(captureOf(c.width, c.height, c.rgb), seed(c.reference).c_str());
    EXPECT_TRUE(result.loaded) << c.reference;
    EXPECT_TRUE(result.sameSize) << c.reference;
    EXPECT_EQ(result.maxDifference, c.maxDifference) << c.reference;
  }
  const cCompareResult other = compareCaptureWithPng(captureOf(2, 1, {0, 0, 0, 0, 0, 0}), seed("gray_4x1.png").c_str());
  EXPECT_TRUE(other.loaded);
  EXPECT_FALSE(other.sameSize);
}

}  // namespace
