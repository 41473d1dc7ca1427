// Shared test helpers: one headless engine with a real GL context per test process, and
// scratch file paths.
#pragma once

#include <cstdint>
#include <string>

#include "core/engine.h"

// Starts a headless engine without the built-in scene on first use; it lives until exit.
// Tests that change its settings put them back.
cEngine& glEngine();

// GL state as start-up left it, read when glEngine() first started the engine: later tests draw
// frames, and a frame leaves such state as its last object set it.
struct cStartupGlState {
  int frontFace = 0;
  int depthFunc = 0;
  int stencilBits = 0;
  int depthBits = 0;
  bool cullFace = false;
  bool normalize = false;
  bool fog = false;
};
const cStartupGlState& startupGlState();

// A fresh path under the build's scratch directory.
std::string scratchPath(const std::string& name);

// Writes an RGB PNG of width x height from tightly packed rows, top row first; false on failure.
bool writeRgbPng(const std::string& path, int width, int height, const uint8_t* rgb);
// A 4 x 4 PNG of one colour.
bool writeFlatPng(const std::string& path, uint8_t r, uint8_t g, uint8_t b);
