// The frame PNG encoder: what libpng decodes from its files, frame after frame.
#include <gtest/gtest.h>

#include <vector>

#include "render/image_decode.h"
#include "render/png_encoder.h"

namespace {

// BGRA rows, bottom row first, of values that make the filter wrap below zero.
std::vector<uint8_t> testFrame(int width, int height, int seed) {
  std::vector<uint8_t> bgra(size_t(width) * height * 4);
  for (size_t i = 0; i < bgra.size(); ++i) bgra[i] = uint8_t((i * 97 + size_t(seed) * 31) ^ (i >> 3));
  return bgra;
}

void expectDecodesTo(const cPngEncoder& encoder, const std::vector<uint8_t>& bgra) {
  cImage image;
  ASSERT_TRUE(decodePng(encoder.bytes.data(), encoder.size, image));
  ASSERT_EQ(image.width, encoder.width);
  ASSERT_EQ(image.height, encoder.height);
  ASSERT_EQ(image.components, 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* rgb = &image.pixels[(size_t(y) * image.width + x) * 3];
      // The decoder keeps rows bottom first, as GL gives them: the file itself is top first.
      const uint8_t* source = &bgra[(size_t(y) * image.width + x) * 4];
      ASSERT_EQ(rgb[0], source[2]) << x << "," << y;
      ASSERT_EQ(rgb[1], source[1]) << x << "," << y;
      ASSERT_EQ(rgb[2], source[0]) << x << "," << y;
    }
  }
}

TEST(PngEncoder, FramesDecodeToTheirPixelsInTheirRows) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{101, 3}}) {
    cPngEncoder encoder;
    ASSERT_TRUE(openPngEncoder(encoder, width, height));
    for (int frame = 0; frame < 3; ++frame) {  // the state is reused from one frame to the next
      const std::vector<uint8_t> bgra = testFrame(width, height, frame);
      ASSERT_TRUE(encodeBgraFrame(encoder, bgra.data()));
      expectDecodesTo(encoder, bgra);
    }
    closePngEncoder(encoder);
  }
}

TEST(PngEncoder, TheSamePixelsGiveTheSameBytes) {
  const std::vector<uint8_t> a = testFrame(33, 17, 1), b = testFrame(33, 17, 2);
  cPngEncoder encoder;
  ASSERT_TRUE(openPngEncoder(encoder, 33, 17));
  ASSERT_TRUE(encodeBgraFrame(encoder, a.data()));
  const std::vector<uint8_t> first(encoder.bytes.begin(), encoder.bytes.begin() + long(encoder.size));
  ASSERT_TRUE(encodeBgraFrame(encoder, b.data()));
  ASSERT_TRUE(encodeBgraFrame(encoder, a.data()));
  EXPECT_EQ(std::vector<uint8_t>(encoder.bytes.begin(), encoder.bytes.begin() + long(encoder.size)), first);
  closePngEncoder(encoder);
}

TEST(PngEncoder, NoSizeNoEncoder) {
  cPngEncoder encoder;
  EXPECT_FALSE(openPngEncoder(encoder, 0, 10));
  EXPECT_FALSE(encodeBgraFrame(encoder, nullptr));
}

}  // namespace
