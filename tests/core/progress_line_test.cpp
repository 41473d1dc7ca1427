// The status line of a long run: a recording, or a --frames run on a terminal.
#include <gtest/gtest.h>

#include <string>

#include "core/progress_line.h"

namespace {

TEST(ProgressLine, ShowsFramesRateAndTimeLeft) {
  struct Row {
    int done, total;
    double fps;
    const char* text;
  };
  const Row rows[] = {
      {120, 600, 48.0, "recording: frame 120 of 600, 48.0 fps, 0:10 left"},
      {0, 6000, 50.0, "recording: frame 0 of 6000, 50.0 fps, 2:00 left"},
      {600, 600, 48.0, "recording: frame 600 of 600, 48.0 fps"},
      {120, 0, 24.5, "recording: frame 120, 24.5 fps"},
      {120, 600, 0.0, "recording: frame 120 of 600"},
  };
  for (const Row& row : rows) {
    char text[128];
    const int length = formatProgressLine(text, sizeof text, row.done, row.total, row.fps);
    EXPECT_EQ(std::string(text), row.text);
    EXPECT_EQ(length, int(std::string(row.text).size()));
  }
  char text[128];
  formatProgressLine(text, sizeof text, 12, 60, 3.0, "drawing");  // a --frames run that does not record
  EXPECT_EQ(std::string(text), "drawing: frame 12 of 60, 3.0 fps, 0:16 left");
}

TEST(ProgressLine, ATooSmallBufferIsCutAndTerminated) {
  char text[12];
  EXPECT_EQ(formatProgressLine(text, sizeof text, 120, 600, 48.0), 11);
  EXPECT_EQ(std::string(text), "recording: ");
}

}  // namespace
