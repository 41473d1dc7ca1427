// The status line of a long run on a terminal: frames done (of --frames), frames per second and
// time left, rewritten in place once a second. Callers decide whether stdout is a terminal.
#pragma once

#include <cstddef>
#include <cstdint>

// "recording: frame 120 of 600, 48.0 fps, 0:10 left" (`label` "recording"); without a total, only
// the frame and the rate; without a rate yet, no time left. Returns the length written (truncated
// to fit).
int formatProgressLine(char* out, size_t size, int32_t done, int32_t total, double fps,
                       const char* label = "recording");

struct cProgressLine {
  const char* label = "recording";  // what the run is doing, the line's first word
  double lastSeconds = -1;  // when the line was last written; < 0 = not started
  int32_t lastDone = 0;     // frames done at that time
  bool shown = false;       // a line is on the terminal and needs its newline at the end
};

// Writes the line to stdout when a second has passed since the last one (the first call only
// starts the clock). `nowSeconds` is any monotonic clock in seconds.
void tickProgressLine(cProgressLine& line, int32_t done, int32_t total, double nowSeconds);
// Writes the final count and ends the line, if one was shown.
void endProgressLine(cProgressLine& line, int32_t done, int32_t total);
