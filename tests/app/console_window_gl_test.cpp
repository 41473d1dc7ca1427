// The console in a real window under an X server (Xvfb), typed at with xdotool as a user would:
// backquote, a statement, Enter; a second statement; Up twice brings the first back; Escape
// closes the console and the program goes on; a second Escape quits. The last frame must then be
// the red of the first statement (the second was blue), compared by the program itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Exit codes of the session script beyond kalvero's own.
constexpr int kNoWindow = 20;
constexpr int kQuitAtFirstEscape = 21;

const char* kSession = R"(#!/bin/sh
exe="$1"; data="$2"; ref="$3"; shot="$4"
"$exe" --no-demo --size 320x240 --data "$data" --compare "$ref" --tolerance 2 --screenshot "$shot" &
pid=$!
win=$(xdotool search --sync --onlyvisible --name '^Kalvero$' | head -n 1)
[ -n "$win" ] || { kill $pid; exit 20; }
xdotool windowfocus --sync "$win"
sleep 0.5
xdotool key grave
sleep 0.3
xdotool type --delay 20 'scene.color(1,0,0);'
xdotool key Return
sleep 0.5
xdotool type --delay 20 'scene.color(0,0,1);'
xdotool key Return
sleep 0.5
xdotool key Up Up Return
sleep 0.8
xdotool key Escape
sleep 0.8
kill -0 $pid 2>/dev/null || exit 21
xdotool key Escape
wait $pid
)";

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConsoleWindowGl, TypedStatementsHistoryAndEscapeInARealWindow) {
  if (run("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  }
  const std::string data = scratchPath("console_window") + "/";
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  const std::string session = data + "session.sh";
  std::ofstream(session) << kSession;
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3, 0);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255;
  const std::string ref = data + "red.png";
  ASSERT_TRUE(writeRgbPng(ref, kWidth, kHeight, rgb.data()));

  const int code = run("xvfb-run -a -s '-screen 0 640x480x24' sh " + session + " " + KALVERO_EXE + " " + data +
                       " " + ref + " " + data + "last.png");
  ASSERT_NE(code, kNoWindow) << "the window never showed";
  ASSERT_NE(code, kQuitAtFirstEscape) << "the first Escape quit instead of closing the console";
  EXPECT_EQ(code, 0) << "the last frame is not the red of the recalled line";

  std::ifstream history(data + "console_history.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(history, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"scene.color(1,0,0);", "scene.color(0,0,1);", "scene.color(1,0,0);"}));
}

}  // namespace
