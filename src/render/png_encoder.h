// A PNG encoder for a run of frames of one size, made once and used for every frame: its file
// buffer, filtered-picture buffer and compressor are allocated when it opens, so encoding a frame
// allocates nothing. It writes what a frame needs and no more: 8-bit RGB, the Up filter on every
// row but the first, the pixels in one IDAT chunk compressed by frame_deflate (several times
// faster than a general compressor, which matters while the rasteriser wants every core), no
// time or text chunks (the same pixels give the same bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/frame_deflate.h"

struct cPngEncoder {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> filtered;  // every row: its filter byte, then 3 x width
  std::vector<uint8_t> bytes;     // the file, large enough for the worst case
  size_t size = 0;                // bytes of the last file encoded
  cFrameDeflate deflate;
};

// False when the size is not positive.
bool openPngEncoder(cPngEncoder& encoder, int width, int height);
// Encodes BGRA rows, bottom row first (as glReadPixels gives them), into encoder.bytes[0, size).
bool encodeBgraFrame(cPngEncoder& encoder, const uint8_t* bgra);
void closePngEncoder(cPngEncoder& encoder);
