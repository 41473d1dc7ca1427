// Decoding of image files from memory into tightly packed 8-bit rows, bottom row first (the
// order GL uploads and reads). Sizes are capped before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

struct cImage {
  int width = 0;
  int height = 0;
  int components = 0;            // 1 (grey), 3 (RGB) or 4 (RGBA)
  std::vector<uint8_t> pixels;   // rows bottom first, width * components bytes each
};

// PNG of any colour type and depth: grey stays one channel, everything else becomes RGB, or
// RGBA when the image has alpha. False for anything that is not a readable PNG.
bool decodePng(const uint8_t* bytes, size_t size, cImage& out);

// Baseline and progressive JPEG: grey stays one channel, colour becomes RGB. CMYK is refused.
bool decodeJpeg(const uint8_t* bytes, size_t size, cImage& out);

bool isPng(const uint8_t* bytes, size_t size);
bool isJpeg(const uint8_t* bytes, size_t size);

// Decodes by signature (PNG or JPEG); false for any other format or a damaged file.
bool decodeImage(const uint8_t* bytes, size_t size, cImage& out);
