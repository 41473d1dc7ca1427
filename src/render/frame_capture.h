// A copy of the last presented frame, kept for --screenshot and --compare: the back buffer is
// read just before the swap, which works on every driver (front-buffer reads do not under X).
#pragma once

#include <cstdint>
#include <vector>

struct cFrameCapture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // RGBA rows, bottom row first; reused from frame to frame
  bool valid = false;
};

// Reads the back buffer's drawing area; allocates only when the size changes.
void captureBackBuffer(cFrameCapture& capture, int width, int height);

// Writes the capture as a PNG file (alpha forced opaque, as the screen shows it).
bool writeCapturePng(const cFrameCapture& capture, const char* path);

struct cCompareResult {
  bool loaded = false;      // the reference could be read
  bool sameSize = false;
  int maxDifference = 0;    // largest difference of one colour channel
};

// Compares the capture's colour channels with a reference PNG.
cCompareResult compareCaptureWithPng(const cFrameCapture& capture, const char* path);
