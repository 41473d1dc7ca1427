// PNG decoding through libpng's simplified read API, from memory. Errors inside libpng unwind
// through its own longjmp handling and surface here as a false return.
#include "render/image_decode.h"

#include <png.h>

#include <cstdio>
#include <cstring>

bool isPng(const uint8_t* bytes, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return size >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

bool decodePng(const uint8_t* bytes, size_t size, cImage& out) {
  out = cImage{};
  if (!isPng(bytes, size)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide ||
      image.height > kMaxImageSide || uint64_t(image.width) * image.height > kMaxImagePixels) {
    png_image_free(&image);
    return false;
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const int components = alpha ? 4 : 3;
  const png_int_32 stride = png_int_32(image.width) * components;
  out.pixels.resize(size_t(stride) * image.height);
  // A negative stride makes libpng write the last row first: bottom row first in memory.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), -stride, nullptr)) {
    png_image_free(&image);
    out = cImage{};
    return false;
  }
  out.width = int(image.width);
  out.height = int(image.height);
  out.components = components;
  return true;
}

bool readFileBytes(const char* path, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(file) : -1;
  ok = ok && length >= 0 && size_t(length) <= maxBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(length));
    ok = std::fread(out.data(), 1, out.size(), file) == out.size();
  }
  std::fclose(file);
  if (!ok) out.clear();
  return ok;
}
