// Screenshots: the picture on screen written as a PNG file. Between frames the back buffer still
// holds the presented frame on the drivers we run on (Mesa, offscreen and under X), while reading
// the front buffer under an X server gives black; so the picture is read from the back buffer.
#pragma once

#include <cstdint>

#include "core/engine.h"

// Writes the next free "screen<n>.png" in the writable data directory (n from 1, filling gaps),
// at the size of the current viewport, and logs the path written (or that it could not be).
// Returns 1.
int saveScreenshot(cEngine& engine);

// Reads width x height pixels from the lower-left corner and writes them as a PNG file.
bool writeScreenshot(const char* path, int width, int height);

// Writes RGB pixels (rows of 3 x width bytes, bottom row first) as a PNG file.
bool writeRgbPng(const char* path, int width, int height, const uint8_t* pixels);

// Bytes per row of a 24-bit read-back with GL's default pack alignment of 4.
constexpr int screenshotRowPitch(int width) { return (3 * (width + 1)) & ~3; }
