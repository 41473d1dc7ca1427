#include "render/screenshot.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kMaxScreenshotNumber = 100000;

bool fileExists(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace

bool writeScreenshot(const char* path, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const int pitch = screenshotRowPitch(width);
  std::vector<uint8_t> pixels(size_t(pitch) * size_t(height));
  glReadBuffer(GL_BACK);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels.data());
  // Blue in the lowest byte, rows bottom-up as GL reads them.
  FIBITMAP* bitmap = FreeImage_ConvertFromRawBits(pixels.data(), width, height, pitch, 24, FI_RGBA_RED_MASK,
                                                  FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
  if (!bitmap) return false;
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, path, PNG_Z_BEST_COMPRESSION) != 0;
  FreeImage_Unload(bitmap);
  return saved;
}

int saveScreenshot(cEngine& engine) {
  char path[kPathSize];
  int n = 1;
  for (; n <= kMaxScreenshotNumber; ++n) {
    if (std::snprintf(path, sizeof path, "%sscreen%d.%s", engine.dataPath, n, "png") >= kPathSize) return 1;
    if (!fileExists(path)) break;
  }
  if (n > kMaxScreenshotNumber) return 1;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  writeScreenshot(path, viewport[2], viewport[3]);
  return 1;
}
