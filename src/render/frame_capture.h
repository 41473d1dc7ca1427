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
  int referenceWidth = 0;
  int referenceHeight = 0;
  int64_t differingPixels = 0;  // pixels with a channel off by more than the tolerance
};

// Compares the capture's colour channels with a reference PNG. With `differences`, also fills it
// with a picture of them (RGB rows, bottom row first, the capture's size): pixels off by more
// than the tolerance in red, the others as the frame in dim grey.
cCompareResult compareCaptureWithPng(const cFrameCapture& capture, const char* path, int tolerance = 0,
                                     std::vector<uint8_t>* differences = nullptr);
