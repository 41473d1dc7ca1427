#include "render/frame_capture.h"

#include <FreeImage.h>
#include <GL/gl.h>

#include <cstdlib>

#include "render/image_decode.h"

void captureBackBuffer(cFrameCapture& capture, int width, int height) {
  if (width <= 0 || height <= 0) {
    capture.valid = false;
    return;
  }
  const size_t bytes = size_t(width) * size_t(height) * 4;
  if (capture.pixels.size() != bytes) capture.pixels.resize(bytes);
  capture.width = width;
  capture.height = height;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, capture.pixels.data());
  capture.valid = true;
}

bool writeCapturePng(const cFrameCapture& capture, const char* path) {
  if (!capture.valid) return false;
  FIBITMAP* bitmap = FreeImage_Allocate(capture.width, capture.height, 24);
  if (!bitmap) return false;
  // FreeImage scanline 0 is the bottom row, like the capture; its pixels are BGR.
  for (int y = 0; y < capture.height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    const uint8_t* source = capture.pixels.data() + size_t(y) * capture.width * 4;
    for (int x = 0; x < capture.width; ++x) {
      line[x * 3 + FI_RGBA_RED] = source[x * 4 + 0];
      line[x * 3 + FI_RGBA_GREEN] = source[x * 4 + 1];
      line[x * 3 + FI_RGBA_BLUE] = source[x * 4 + 2];
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, path, PNG_DEFAULT) != 0;
  FreeImage_Unload(bitmap);
  return saved;
}

cCompareResult compareCaptureWithPng(const cFrameCapture& capture, const char* path) {
  cCompareResult result;
  std::vector<uint8_t> bytes;
  cImage reference;
  if (!readFileBytes(path, bytes) || !decodePng(bytes.data(), bytes.size(), reference)) return result;
  result.loaded = true;
  result.sameSize = capture.valid && reference.width == capture.width && reference.height == capture.height;
  if (!result.sameSize) return result;
  const int components = reference.components;
  for (size_t i = 0, n = size_t(capture.width) * capture.height; i < n; ++i) {
    for (int c = 0; c < 3; ++c) {
      int difference = std::abs(int(capture.pixels[i * 4 + c]) - int(reference.pixels[i * components + c]));
      if (difference > result.maxDifference) result.maxDifference = difference;
    }
  }
  return result;
}
