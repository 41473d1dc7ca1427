// Screenshots: the picture on screen written as a PNG file. Between frames the back buffer still
// holds the presented frame on the drivers we run on (Mesa, offscreen and under X), while reading
// the front buffer under an X server gives black; so the picture is read from the back buffer.
#pragma once

#include "app/engine.h"

// Writes the next free "screen<n>.png" in the data directory (n from 1, filling gaps), at the
// size of the current viewport. Returns 1 (a file that cannot be written is skipped silently).
int saveScreenshot(cEngine& engine);

// Reads width x height pixels from the lower-left corner and writes them as a PNG file.
bool writeScreenshot(const char* path, int width, int height);

// Bytes per row of a 24-bit read-back with GL's default pack alignment of 4.
constexpr int screenshotRowPitch(int width) { return (3 * (width + 1)) & ~3; }
