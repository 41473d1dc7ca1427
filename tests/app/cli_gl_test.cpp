// The program as a user runs it: exit codes, the one-line errors and the screenshot it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "app/file_bytes.h"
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

namespace {

std::string writeScript(const std::string& name, const std::string& text) {
  std::string path = scratchPath(name);
  std::FILE* file = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), file);
  std::fclose(file);
  return path;
}

TEST(CliGl, ScriptsRunAndStopTheProgram) {
  std::string script = writeScript("cli_stop.ks", "print(\"hello\", 1 + 2);\nscene.color(0, 0.5, 1);\nsleep(50);\nscene.stop();\n");
  std::string out = scratchPath("cli_stop.txt");
  std::string shot = scratchPath("cli_stop.png");
  ASSERT_EQ(run("--headless --no-demo --size 64x48 --frames 100000 --script " + script + " --screenshot " + shot + " >" + out), 0);
  EXPECT_EQ(readText(out), "hello 3\n");
  cImage image = readPng(shot);
  ASSERT_EQ(image.width, 64);
  EXPECT_NEAR(image.pixels[2], 255, 1);  // the last frame was cleared to the script's colour
  EXPECT_NEAR(image.pixels[1], 128, 1);
}

TEST(CliGl, ScriptErrorsStopBeforeStartUp) {
  std::string script = writeScript("cli_error.ks", "x = 1;\nscene.fov(;\n");
  std::string err = scratchPath("cli_script_error.txt");
  EXPECT_EQ(run("--headless --no-demo --frames 1 --script " + script + " 2>" + err), 2);
  EXPECT_EQ(readText(err), script + ":2:11: expected a value but found ';'\n");
  EXPECT_EQ(run("--headless --no-demo --frames 1 --script /nonexistent.ks 2>" + err), 2);
  EXPECT_NE(readText(err).find("cannot read the script"), std::string::npos);
}

}  // namespace

namespace {

// The built-in scene's first frame is fixed by the seed alone (one physics sub-step, the first
// particle births), so a user can check a build against a reference frame of their own.
TEST(CliGl, TheSeededDemoMatchesItsOwnFirstFrameAndNotAnotherSeed) {
  const std::string shot = scratchPath("cli_demo_seed3.png");
  const std::string demo = "--headless --size 320x200 --frames 1 ";
  ASSERT_EQ(run(demo + "--seed 3 --screenshot " + shot), 0);
  EXPECT_EQ(run(demo + "--seed 3 --tolerance 2 --compare " + shot), 0);
  const std::string log = scratchPath("cli_demo_compare.txt");
  EXPECT_EQ(run(demo + "--seed 4 --tolerance 2 --compare " + shot + " 2>" + log), 1);
}

}  // namespace
