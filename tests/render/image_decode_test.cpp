/*
 * Checks the image decoder against seed files from the fuzz corpus. Decoded rows come bottom
 * first, and alpha, grey and palette images keep or expand to their channel counts. Damaged,
 * foreign or oversized input is refused, and a missing file leaves the read buffer empty.
 * decodeSeed reads a seed and passes it to decodeImage, which picks the decoder by signature; some
 * tests call decodePng directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/file_bytes.h"
#include "render/image_decode.h"

namespace {

// A failed decode shows up as an image of width 0.
cImage decodeSeed(const char* name) {
  std::vector<uint8_t> bytes;
  std::string path = std::string(KALVERO_SOURCE_DIR) + "/tests/fuzz/corpus/image_decode/" + name;
  EXPECT_TRUE(readFileBytes(path.c_str(), bytes)) << path;
  cImage image;
  decodeImage(bytes.data(), bytes.size(), image);
  return image;
}

TEST(ImageDecode, RowsComeBottomFirst) {
  // rgb_2x2.png: top row red, green; bottom row blue, white.
  cImage image = decodeSeed("rgb_2x2.png");
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  ASSERT_EQ(image.components, 3);
  // Bottom row first: blue (0,0,255), white (255,255,255), then red (255,0,0), green (0,255,0).
  const std::vector<uint8_t> expected = {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0};
  EXPECT_EQ(image.pixels, expected);
}

TEST(ImageDecode, AlphaGreyAndPaletteExpand) {
  cImage rgba = decodeSeed("rgba_1x3.png");
  ASSERT_EQ(rgba.components, 4);
  EXPECT_EQ(rgba.pixels[0], 0x90);  // bottom row first
  EXPECT_EQ(rgba.pixels[3], 0xc0);
  cImage grey = decodeSeed("gray_4x1.png");
  ASSERT_EQ(grey.components, 1);  // grey stays one channel
  EXPECT_EQ(grey.pixels, (std::vector<uint8_t>{0x00, 0x40, 0x80, 0xff}));
  cImage palette = decodeSeed("palette_2x1.png");
  ASSERT_EQ(palette.components, 3);
  // Each palette index expands to an RGB triple: red, then blue.
  const std::vector<uint8_t> expected = {255, 0, 0, 0, 0, 255};
  EXPECT_EQ(palette.pixels, expected);
}

TEST(ImageDecode, DamagedOrForeignBytesFailCleanly) {
  EXPECT_EQ(decodeSeed("truncated.png").width, 0);
  cImage image;
  const uint8_t jpegStart[] = {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F'};
  EXPECT_FALSE(decodePng(jpegStart, sizeof jpegStart, image));
  EXPECT_FALSE(decodePng(nullptr, 0, image));
  EXPECT_TRUE(image.pixels.empty());
}

TEST(ImageDecode, OversizedDimensionsAreRefusedBeforeAllocation) {
  // A valid header claiming 100000 x 100000 pixels and no data.
  std::vector<uint8_t> bytes;
  std::string path = std::string(KALVERO_SOURCE_DIR) + "/tests/fuzz/corpus/image_decode/rgb_2x2.png";
  ASSERT_TRUE(readFileBytes(path.c_str(), bytes));
  // Writes big-endian, as PNG stores integers. Offsets 16 and 20 are the IHDR width and height,
  // after the 8-byte signature and the chunk's length and type.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  put32(16, 100000);
  put32(20, 100000);
  // Fix the header's CRC so that only the size is wrong.
  uint32_t crc = 0xffffffffu;
  // The CRC covers bytes 12 to 28, the chunk type plus 13 data bytes. The loop is the reflected
  // CRC-32 with polynomial 0xedb88320, and its complement is stored at 29.
  for (size_t i = 12; i < 29; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  put32(29, ~crc);
  cImage image;
  EXPECT_FALSE(decodePng(bytes.data(), bytes.size(), image));
}

TEST(ImageDecode, MissingFilesAreNotRead) {
  std::vector<uint8_t> bytes = {1, 2, 3};
  // Opening fails, yet the three prefilled bytes are cleared.
  EXPECT_FALSE(readFileBytes("/nonexistent/kalvero.png", bytes));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace

namespace {

TEST(ImageDecode, JpegGreyColourAndProgressive) {
  cImage colour = decodeSeed("rgb_16x8.jpg");
  ASSERT_EQ(colour.width, 16);
  ASSERT_EQ(colour.height, 8);
  ASSERT_EQ(colour.components, 3);
  // Top half red, bottom half not: bottom row first in memory.
  EXPECT_LT(colour.pixels[0], 40);
  // Index 7*16*3 starts row 7, the last row in memory and so the image's top row, which is red.
  EXPECT_GT(colour.pixels[size_t(7) * 16 * 3], 215);
  cImage grey = decodeSeed("grey_8x8.jpg");
  EXPECT_EQ(grey.components, 1);
  EXPECT_EQ(grey.pixels.size(), 64u);
  cImage progressive = decodeSeed("progressive_16x16.jpg");
  EXPECT_EQ(progressive.width, 16);
  EXPECT_EQ(decodeSeed("truncated.jpg").width, 0);
}

TEST(ImageDecode, SignatureDecidesTheDecoder) {
  std::vector<uint8_t> bytes;
  std::string path = std::string(KALVERO_SOURCE_DIR) + "/tests/fuzz/corpus/image_decode/grey_8x8.jpg";
  ASSERT_TRUE(readFileBytes(path.c_str(), bytes));
  cImage image;
  EXPECT_TRUE(decodeImage(bytes.data(), bytes.size(), image));
  // decodePng alone refuses these JPEG bytes, so the success above came from dispatch on the
  // signature.
  EXPECT_FALSE(decodePng(bytes.data(), bytes.size(), image));
  const uint8_t bmp[] = {'B', 'M', 0x3e, 0, 0, 0, 0, 0, 0, 0, 0x3e, 0, 0, 0};
  // A BMP signature matches no decoder.
  EXPECT_FALSE(decodeImage(bmp, sizeof bmp, image));
}

}  // namespace
