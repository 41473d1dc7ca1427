// A PNG encoder for a run of frames of one size, made once and used for every frame: its file
// buffer, row buffer and deflate state are allocated when it opens, so encoding a frame
// allocates nothing. It writes what a frame needs and no more: 8-bit RGB, the Up filter on every
// row but the first, run-length deflate, the pixels in one IDAT chunk, no time or text chunks
// (the same pixels give the same bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct z_stream_s;

struct cPngEncoder {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> row;    // one filtered row: the filter byte, then 3 x width
  std::vector<uint8_t> bytes;  // the file, large enough for the worst case
  size_t size = 0;             // bytes of the last file encoded
  z_stream_s* deflater = nullptr;
};

// `level` is zlib's, 1 (fastest) to 9. False when the size is not positive or memory runs out.
bool openPngEncoder(cPngEncoder& encoder, int width, int height, int level);
// Encodes BGRA rows, bottom row first (as glReadPixels gives them), into encoder.bytes[0, size).
bool encodeBgraFrame(cPngEncoder& encoder, const uint8_t* bgra);
void closePngEncoder(cPngEncoder& encoder);
