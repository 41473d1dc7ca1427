// A copy of the presented frame for --compare, read from the back buffer between frames (see
// screenshot.h for why the back buffer), and its comparison with a reference PNG.
#pragma once

#include <cstdint>
#include <vector>

struct cFrameCapture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // RGBA rows, bottom row first
  bool valid = false;
};

// Reads width x height pixels of the back buffer from its lower-left corner.
void captureBackBuffer(cFrameCapture& capture, int width, int height);

struct cCompareResult {
  bool loaded = false;      // the reference could be read
  bool sameSize = false;
  int maxDifference = 0;    // largest difference of one colour channel
};

// Compares the capture's colour channels with a reference PNG.
cCompareResult compareCaptureWithPng(const cFrameCapture& capture, const char* path);
