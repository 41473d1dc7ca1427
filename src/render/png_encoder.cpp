#include "render/png_encoder.h"

#include <libdeflate.h>

#include <cstring>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr size_t kHeaderChunk = 8 + 13 + 4;  // length and type, IHDR's fields, CRC
constexpr size_t kChunkFrame = 12;           // length, type and CRC around a chunk's data
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterUp = 2;

void putBigEndian(uint8_t* out, uint32_t value) {
  out[0] = uint8_t(value >> 24);
  out[1] = uint8_t(value >> 16);
  out[2] = uint8_t(value >> 8);
  out[3] = uint8_t(value);
}

// Fills in the length, type and CRC around `length` bytes of data already at out + 8.
size_t closeChunk(uint8_t* out, const char* type, uint32_t length) {
  putBigEndian(out, length);
  std::memcpy(out + 4, type, 4);
  const uint32_t crc = libdeflate_crc32(0, out + 4, length + 4);
  putBigEndian(out + 8 + length, uint32_t(crc));
  return kChunkFrame + length;
}

// One row of the picture: BGRA to RGB, each byte less the same byte of the row above it (the
// first row has none: it is kept as it is). Rendered frames change little from row to row, so
// this leaves long runs of zeros.
void filterRow(uint8_t* out, const uint8_t* bgra, const uint8_t* aboveBgra, int width) {
  out[0] = aboveBgra ? kFilterUp : kFilterNone;
  uint8_t* rgb = out + 1;
  for (int x = 0; x < width; ++x, bgra += 4, rgb += 3) {
    rgb[0] = bgra[2];
    rgb[1] = bgra[1];
    rgb[2] = bgra[0];
    if (aboveBgra) {
      rgb[0] = uint8_t(rgb[0] - aboveBgra[2]);
      rgb[1] = uint8_t(rgb[1] - aboveBgra[1]);
      rgb[2] = uint8_t(rgb[2] - aboveBgra[0]);
      aboveBgra += 4;
    }
  }
}

}  // namespace

bool openPngEncoder(cPngEncoder& encoder, int width, int height) {
  closePngEncoder(encoder);
  if (width <= 0 || height <= 0) return false;
  encoder.width = width;
  encoder.height = height;
  const size_t rowBytes = 1 + size_t(width) * 3;
  encoder.filtered.assign(rowBytes * size_t(height), 0);
  openFrameDeflate(encoder.deflate);
  const size_t bound = frameDeflateBound(encoder.filtered.size());
  encoder.bytes.assign(sizeof kSignature + kHeaderChunk + kChunkFrame + bound + kChunkFrame, 0);
  return true;
}

bool encodeBgraFrame(cPngEncoder& encoder, const uint8_t* bgra) {
  if (encoder.filtered.empty() || !bgra) return false;
  uint8_t* out = encoder.bytes.data();
  std::memcpy(out, kSignature, sizeof kSignature);
  size_t at = sizeof kSignature;
  uint8_t* header = out + at + 8;
  putBigEndian(header, uint32_t(encoder.width));
  putBigEndian(header + 4, uint32_t(encoder.height));
  header[8] = 8;   // bits per channel
  header[9] = 2;   // colour type RGB
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filtering, one filter byte a row
  header[12] = 0;  // not interlaced
  at += closeChunk(out + at, "IHDR", 13);

  const size_t pitch = size_t(encoder.width) * 4;
  const size_t rowBytes = 1 + size_t(encoder.width) * 3;
  for (int y = 0; y < encoder.height; ++y) {
    // PNG rows go from the top; GL's from the bottom.
    const uint8_t* source = bgra + size_t(encoder.height - 1 - y) * pitch;
    filterRow(encoder.filtered.data() + size_t(y) * rowBytes, source, y > 0 ? source + pitch : nullptr,
              encoder.width);
  }
  uint8_t* data = out + at + 8;
  const size_t room = encoder.bytes.size() - at - 2 * kChunkFrame;
  const size_t packed = frameDeflateZlib(encoder.deflate, encoder.filtered.data(), encoder.filtered.size(), data, room);
  if (packed == 0) return false;
  at += closeChunk(out + at, "IDAT", uint32_t(packed));
  at += closeChunk(out + at, "IEND", 0);
  encoder.size = at;
  return true;
}

void closePngEncoder(cPngEncoder& encoder) { encoder = cPngEncoder{}; }
