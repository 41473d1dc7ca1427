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
  int components = 0;            // 3 (RGB) or 4 (RGBA)
  std::vector<uint8_t> pixels;   // rows bottom first, width * components bytes each
};

// PNG of any colour type and depth, expanded to RGB or RGBA. False for anything else.
bool decodePng(const uint8_t* bytes, size_t size, cImage& out);

bool isPng(const uint8_t* bytes, size_t size);

// Reads a whole file into memory; false when it cannot be read or exceeds maxBytes.
bool readFileBytes(const char* path, std::vector<uint8_t>& out, size_t maxBytes = 256u << 20);
