/*
 * Reads the back buffer into RGBA bytes and compares them with a decoded reference PNG. For each
 * pixel the comparison takes the largest red, green or blue difference, counts the pixels above
 * the tolerance and can draw a picture of where they lie.
 */
#include "render/frame_capture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "core/file_bytes.h"
#include "render/image_decode.h"

void captureBackBuffer(cFrameCapture& capture, int width, int height) {
  if (width <= 0 || height <= 0) {
    capture.valid = false;
    return;
  }
  // Four bytes a pixel; for example, 1200 x 800 gives 3,840,000 bytes.
  const size_t bytes = size_t(width) * size_t(height) * 4;
  if (capture.pixels.size() != bytes) capture.pixels.resize(bytes);
  capture.width = width;
  capture.height = height;
  // An alignment of 1 packs the rows with no padding, so the buffer size above holds.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, capture.pixels.data());
  capture.valid = true;
}

cCompareResult compareCaptureWithPng(const cFrameCapture& capture, const char* path, int tolerance,
                                     std::vector<uint8_t>* differences) {
  cCompareResult result;
  std::vector<uint8_t> bytes;
  cImage reference;
  if (!readFileBytes(path, bytes) || !decodePng(bytes.data(), bytes.size(), reference)) return result;
  result.loaded = true;
  result.referenceWidth = reference.width;
  result.referenceHeight = reference.height;
  // An invalid capture never counts as the same size, so no pixel is compared.
  result.sameSize = capture.valid && reference.width == capture.width && reference.height == capture.height;
  if (!result.sameSize) return result;
  const int components = reference.components;
  const size_t n = size_t(capture.width) * capture.height;
  if (differences) differences->assign(n * 3, 0);
  for (size_t i = 0; i < n; ++i) {
    int pixelDifference = 0;
    for (int c = 0; c < 3; ++c) {
      // A grey reference gives its one value for red, green and blue.
      const uint8_t wanted = reference.pixels[i * size_t(components) + (components >= 3 ? size_t(c) : 0)];
      // The pixel's difference is its worst channel: capture (10,20,30) against (12,20,25) gives
      // 5. Alpha is ignored.
      pixelDifference = std::max(pixelDifference, std::abs(int(capture.pixels[i * 4 + c]) - int(wanted)));
    }
    result.maxDifference = std::max(result.maxDifference, pixelDifference);
    const bool differs = pixelDifference > tolerance;
    if (differs) result.differingPixels += 1;
    if (differences) {
      uint8_t* out = differences->data() + i * 3;
      const uint8_t* frame = capture.pixels.data() + i * 4;
      // The sum divided by 12 is a quarter of the mean, so white shows as 63.
      const uint8_t grey = uint8_t((int(frame[0]) + frame[1] + frame[2]) / 12);
      out[0] = differs ? 255 : grey;
      out[1] = differs ? 0 : grey;
      out[2] = differs ? 0 : grey;
    }
  }
  return result;
}
