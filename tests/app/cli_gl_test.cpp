// The program as a user runs it: exit codes, the one-line errors and the screenshot it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "render/image_decode.h"
#include "support/test_support.h"

namespace {

int run(const std::string& arguments, const std::string& prefix = "") {
  std::string command = prefix + KALVERO_EXE + " " + arguments;
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

cImage readPng(const std::string& path) {
  std::vector<uint8_t> bytes;
  cImage image;
  if (readFileBytes(path.c_str(), bytes)) decodePng(bytes.data(), bytes.size(), image);
  return image;
}

std::string readText(const std::string& path) {
  std::vector<uint8_t> bytes;
  readFileBytes(path.c_str(), bytes);
  return std::string(bytes.begin(), bytes.end());
}

TEST(CliGl, HeadlessRunWritesTheClearedFrameAtTheClientSize) {
  std::string shot = scratchPath("cli_headless.png");
  ASSERT_EQ(run("--headless --no-demo --frames 60 --size 320x200 --screenshot " + shot), 0);
  cImage image = readPng(shot);
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  for (uint8_t channel : image.pixels) ASSERT_EQ(channel, 0);  // cleared to black
}

TEST(CliGl, TheFrameMatchesItselfAndNotAnotherSize) {
  std::string shot = scratchPath("cli_reference.png");
  ASSERT_EQ(run("--headless --no-demo --frames 5 --size 64x48 --screenshot " + shot), 0);
  EXPECT_EQ(run("--headless --no-demo --frames 5 --size 64x48 --compare " + shot), 0);
  std::string log = scratchPath("cli_compare.txt");
  EXPECT_EQ(run("--headless --no-demo --frames 5 --size 64x40 --compare " + shot + " 2>" + log), 1);
  EXPECT_NE(readText(log).find("another size"), std::string::npos);
}

TEST(CliGl, StartUpFailuresPrintOneLineAndExitNonZero) {
  struct Row { const char* arguments; const char* prefix; const char* says; };
  const Row rows[] = {
      {"--bogus", "", "unknown option --bogus"},
      {"--frames", "", "--frames needs a value"},
      {"--frames 3", "env -u DISPLAY -u WAYLAND_DISPLAY ", "no display"},
  };
  for (const Row& row : rows) {
    std::string err = scratchPath("cli_error.txt");
    EXPECT_NE(run(std::string(row.arguments) + " 2>" + err, row.prefix), 0) << row.arguments;
    std::string text = readText(err);
    EXPECT_NE(text.find(row.says), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // exactly one line
  }
}

TEST(CliGl, UnderAnXServerTheScreenshotShowsThePresentedFrame) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  std::string shot = scratchPath("cli_xvfb.png");
  ASSERT_EQ(run("--no-demo --frames 60 --size 320x200 --screenshot " + shot,
                "xvfb-run -a -s '-screen 0 640x480x24' "),
            0);
  cImage image = readPng(shot);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
}

TEST(CliGl, HelpAndVersionSucceed) {
  std::string out = scratchPath("cli_help.txt");
  EXPECT_EQ(run("--help >" + out), 0);
  EXPECT_NE(readText(out).find("--headless"), std::string::npos);
  EXPECT_EQ(run("--version >" + out), 0);
  EXPECT_EQ(readText(out).rfind("kalvero ", 0), 0u);
}

}  // namespace
