/*
 * Starts one headless engine per test process on first use, with a fixed seed and no demo, and
 * shuts it down at process exit. Right after startup it reads the GL state, so tests can compare
 * against it later. Also gives each test a fresh scratch path under the build directory and writes
 * small RGB PNG files through libpng's simplified API.
 */
#include "support/test_support.h"
#include "app/startup.h"

#include <gtest/gtest.h>

#include <png.h>

#include <GL/gl.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Filled once by readStartupGlState, right after the engine starts and before any test can change
// GL state.
cStartupGlState gStartupGlState;

void stopEngine() { shutdownEngine(); }

void readStartupGlState() {
  cStartupGlState& state = gStartupGlState;
  glGetIntegerv(GL_FRONT_FACE, &state.frontFace);
  glGetIntegerv(GL_DEPTH_FUNC, &state.depthFunc);
  glGetIntegerv(GL_STENCIL_BITS, &state.stencilBits);
  glGetIntegerv(GL_DEPTH_BITS, &state.depthBits);
  state.cullFace = glIsEnabled(GL_CULL_FACE);
  state.normalize = glIsEnabled(GL_NORMALIZE);
  state.fog = glIsEnabled(GL_FOG);
}

}  // namespace

cEngine& glEngine() {
  // Starts the engine only on the first call; later calls return the same gEngine.
  if (!gEngine) {
    cStartupOptions options;
    options.headless = true;
    options.demo = false;
    options.seeded = true;
    options.seed = 1;
    if (!startupEngine(options)) {
      ADD_FAILURE() << "headless engine did not start";
      // No test can go on without an engine, so the process stops here.
      std::abort();
    }
    std::atexit(stopEngine);
    readStartupGlState();
  }
  return *gEngine;
}

const cStartupGlState& startupGlState() {
  // Makes sure the engine has started, and so that gStartupGlState has been read.
  glEngine();
  return gStartupGlState;
}

std::string scratchPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(KALVERO_BINARY_DIR) / "test-scratch";
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
  // Deletes anything left at this path, so the caller always starts with nothing there.
  std::filesystem::remove_all(path);
  return path.string();
}

bool writeRgbPng(const std::string& path, int width, int height, const uint8_t* rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = unsigned(width);
  image.height = unsigned(height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 means tightly packed rows of width * 3 bytes; the call returns nonzero on
  // success.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr) != 0;
}

bool writeFlatPng(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
  // A 4x4 image of one colour: 16 pixels of 3 bytes each.
  uint8_t pixels[4 * 4 * 3];
  for (int i = 0; i < 16; ++i) {
    pixels[i * 3] = r;
    pixels[i * 3 + 1] = g;
    pixels[i * 3 + 2] = b;
  }
  return writeRgbPng(path, 4, 4, pixels);
}
