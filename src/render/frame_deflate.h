// A zlib-stream compressor made for filtered rendered frames, several times faster than a
// general compressor at its fastest level. After the Up filter a frame is mostly runs of zeros
// and of repeated pixel differences, so the only matches it looks for are at a distance of one
// pixel (3 bytes): a run of one byte value matches there too. Each block of input gets Huffman
// codes built from its own symbol counts (or is stored when that would be smaller), so files
// stay close to the size a general compressor gives at its fastest.
//
// Made once for a largest input: compressing allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct cFrameDeflate {
  std::vector<uint16_t> tokens;  // one block's literals (0-255) and matches (256 + length - 3)
};

// Room for the zlib stream of `size` input bytes in the worst case (every block stored).
size_t frameDeflateBound(size_t size);
// Sizes the scratch for inputs up to one block; later calls compress any size.
void openFrameDeflate(cFrameDeflate& deflate);
// Writes the zlib stream of in[0, size) to out and returns its length, or 0 when `capacity`
// is below frameDeflateBound(size).
size_t frameDeflateZlib(cFrameDeflate& deflate, const uint8_t* in, size_t size, uint8_t* out, size_t capacity);
