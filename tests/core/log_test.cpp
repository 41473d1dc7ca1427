/*
 * Checks how log lines are built and where they go. format() runs formatLogLine into a local
 * buffer of kLogBufferSize and also checks that the returned length matches the text actually
 * written. The tests cover the trailing line feed, the cut of long output, and logMessage writing
 * into a file opened with openLogFile and closed with closeLogFile.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/log.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace {

// The printf format attribute lets the compiler check each call's arguments against its format
// string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char line[kLogBufferSize];
  va_list args;
  va_start(args, fmt);
  size_t length = formatLogLine(line, fmt, args);
  va_end(args);
  // The returned length must equal the terminated text, including when the output was cut.
  EXPECT_EQ(length, std::string(line).size());
  return line;
}

TEST(Log, LinesEndInOneLineFeed) {
  EXPECT_EQ(format("ShadowMap: %s not supported", "GL_ARB_depth_texture"),
            "ShadowMap: GL_ARB_depth_texture not supported\n");
  EXPECT_EQ(format("%s", ""), "\n");
}

TEST(Log, LongOutputKeepsTheFirst1022Characters) {
  for (size_t length : {1021u, 1022u, 1023u, 5000u}) {
    std::string text(length, 'a');
    text[0] = 'b';
    std::string line = format("%s", text.c_str());
    // For 5000 characters, 1022 are kept and the line feed follows, so the line has 1023
    // characters; 1021 characters stay whole.
    size_t kept = length < 1022 ? length : 1022;
    ASSERT_EQ(line.size(), kept + 1) << length;
    EXPECT_EQ(line.substr(0, kept), text.substr(0, kept));
    EXPECT_EQ(line.back(), '\n');
  }
}

TEST(Log, MessagesReachTheLogFile) {
  std::string path = scratchPath("log_test.txt");
  ASSERT_TRUE(openLogFile(path.c_str()));
  // "%n%s" is an argument here, not part of the format, so it is copied into the line as plain
  // text.
  logMessage("script error\nunrecognized command: <%s>\n", "%n%s");
  closeLogFile();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The message already ends in a line feed and still gets one more, so the file ends in two.
  EXPECT_EQ(text.str(), "script error\nunrecognized command: <%n%s>\n\n");
}

}  // namespace
