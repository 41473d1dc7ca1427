/*
 * Writes PNG screenshots: the back buffer is read as bottom-up BGR rows padded to four bytes and
 * handed to FreeImage. saveScreenshot picks the first unused screen<n>.png and sizes the read from
 * the viewport. writeRgbPng swaps red and blue so the same writer serves caller RGB pixels.
 */
#include "render/screenshot.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <vector>

#include "core/data_paths.h"
#include "core/log.h"

namespace {

// Highest n tried; when every name up to it exists, nothing is written.
constexpr int kMaxScreenshotNumber = 100000;

bool fileExists(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// Rows bottom-up, blue in the lowest byte, `pitch` bytes apart.
bool savePng(const char* path, int width, int height, int pitch, uint8_t* bgr) {
  FIBITMAP* bitmap = FreeImage_ConvertFromRawBits(bgr, width, height, pitch, 24, FI_RGBA_RED_MASK,
                                                  FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
  if (!bitmap) return false;
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, path, PNG_Z_BEST_COMPRESSION) != 0;
  FreeImage_Unload(bitmap);
  return saved;
}

}  // namespace

bool writeScreenshot(const char* path, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const int pitch = screenshotRowPitch(width);
  std::vector<uint8_t> pixels(size_t(pitch) * size_t(height));
  glReadBuffer(GL_BACK);
  // Waits for queued drawing so the read sees the finished frame.
  glFinish();
  // Alignment 4 must match screenshotRowPitch: width 5 gives 15 bytes of pixels, padded to a pitch
  // of 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels.data());
  return savePng(path, width, height, pitch, pixels.data());
}

bool writeRgbPng(const char* path, int width, int height, const uint8_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return false;
  // FreeImage takes blue in the lowest byte.
  std::vector<uint8_t> bgr(size_t(width) * 3 * size_t(height));
  for (size_t i = 0; i < bgr.size(); i += 3) {
    bgr[i] = pixels[i + 2];
    bgr[i + 1] = pixels[i + 1];
    bgr[i + 2] = pixels[i];
  }
  return savePng(path, width, height, width * 3, bgr.data());
}

int saveScreenshot(cEngine& engine) {
  char path[kPathSize];
  int n = 1;
  for (; n <= kMaxScreenshotNumber; ++n) {
    char base[32];
    std::snprintf(base, sizeof base, "screen%d", n);
    // A path that cannot be built stops the search without writing anything.
    if (!writableDataPath(engine, base, "png", path)) return 1;
    if (!fileExists(path)) break;
  }
  if (n > kMaxScreenshotNumber) return 1;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // A key press gives no other sign that anything happened, or where.
  if (writeScreenshot(path, viewport[2], viewport[3])) {
    logMessage("screenshot saved to %s", path);
  } else {
    logMessage("screenshot %s: cannot be written", path);
  }
  return 1;
}
