// PNG decoding through libpng's simplified read API and JPEG through libjpeg(-turbo), both from
// memory. Errors inside either library unwind through longjmp and surface here as false; the
// size is checked against the caps before the pixel buffer is allocated.
#include "render/image_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

bool sizeAllowed(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

struct cJpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<cJpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

// The decoder state lives outside the function that calls setjmp, so nothing with a destructor
// is skipped by the jump.
struct cJpegDecode {
  jpeg_decompress_struct info;
  cJpegError error;
};

bool decodeJpegInto(cJpegDecode& d, const uint8_t* bytes, size_t size, cImage& out) {
  if (setjmp(d.error.jump)) return false;
  jpeg_mem_src(&d.info, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  if (!sizeAllowed(d.info.image_width, d.info.image_height)) return false;
  if (d.info.num_components == 1) {
    d.info.out_color_space = JCS_GRAYSCALE;
  } else if (d.info.jpeg_color_space == JCS_YCbCr || d.info.jpeg_color_space == JCS_RGB) {
    d.info.out_color_space = JCS_RGB;
  } else {
    return false;
  }
  jpeg_start_decompress(&d.info);
  const int components = d.info.output_components;
  const size_t stride = size_t(d.info.output_width) * size_t(components);
  out.pixels.resize(stride * d.info.output_height);
  while (d.info.output_scanline < d.info.output_height) {
    // JPEG rows come top first; store them bottom first.
    JSAMPROW row = out.pixels.data() + stride * (d.info.output_height - 1 - d.info.output_scanline);
    if (jpeg_read_scanlines(&d.info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&d.info);
  out.width = int(d.info.output_width);
  out.height = int(d.info.output_height);
  out.components = components;
  return true;
}

}  // namespace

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
  if (!sizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0 && !alpha;
  image.format = grey ? PNG_FORMAT_GRAY : alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const int components = grey ? 1 : alpha ? 4 : 3;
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

bool isJpeg(const uint8_t* bytes, size_t size) {
  return size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

bool decodeJpeg(const uint8_t* bytes, size_t size, cImage& out) {
  out = cImage{};
  if (!isJpeg(bytes, size)) return false;
  cJpegDecode d;
  d.info.err = jpeg_std_error(&d.error.manager);
  d.error.manager.error_exit = jpegFail;
  d.error.manager.emit_message = jpegQuiet;
  jpeg_create_decompress(&d.info);
  const bool ok = decodeJpegInto(d, bytes, size, out);
  jpeg_destroy_decompress(&d.info);
  if (!ok) out = cImage{};
  return ok;
}

bool decodeImage(const uint8_t* bytes, size_t size, cImage& out) {
  if (isPng(bytes, size)) return decodePng(bytes, size, out);
  if (isJpeg(bytes, size)) return decodeJpeg(bytes, size, out);
  out = cImage{};
  return false;
}
