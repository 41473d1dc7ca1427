// A bake as a user runs it: a script that bakes and deletes the baker gets its files, with the
// progress and the total time in the log; a run that ends during the bake (as Escape ends it)
// abandons the bake and saves nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "support/test_support.h"

namespace {

// The room with a panel under its ceiling, baked at `depth`, the baker deleted, the program stopped.
std::string bakeScript(int depth) {
  return "room = load(\"room\");\n"
         "object[room].lighted(1);\n"
         "object[room].active(1);\n"
         "panel = load(\"plane\");\n"
         "object[panel].scale(40);\n"
         "object[panel].rotation(180, 0, 0);\n"
         "object[panel].position(0, 97, 0);\n"
         "object[panel].diffuse(1, 1, 1);\n"
         "object[panel].active(1);\n"
         "new radio(0);\n"
         "radio.polydiv(" +
         std::to_string(depth) +
         ");\n"
         "radio.calc(0);\n"
         "delete radio(0);\n"
         "scene.stop();\n";
}

std::string readText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the scene script with its own data directory; returns the exit code.
int runBake(const std::string& name, int depth, int frames, std::string& dir, std::string& log) {
  dir = scratchPath(name);
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/bake.ks";
  std::ofstream(script) << bakeScript(depth);
  log = dir + "/run.log";
  const std::string command = std::string(KALVERO_EXE) + " --headless --no-demo --size 320x240 --frames " +
                              std::to_string(frames) + " --data " + dir + " --script " + script + " --log " + log +
                              " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RadiosityCliGl, DeleteAfterCalcWaitsForTheBakeAndSavesItsFiles) {
  std::string dir, log;
  ASSERT_EQ(runBake("radiosity_cli_done", 2, 100000, dir, log), 0);
  const std::string text = readText(log);
  EXPECT_NE(text.find("bake: 1 surfaces, 180 samples"), std::string::npos) << text;
  EXPECT_NE(text.find("bake: finished, 1 surfaces, 180 samples in"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(dir + "/room_00_lite.png"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/room.gfx"));
}

// 196596 views do not fit in 100 frames of about 50 ms of baking each (a few thousand a second).
TEST(RadiosityCliGl, QuittingDuringABakeAbandonsItAndSavesNothing) {
  std::string dir, log;
  ASSERT_EQ(runBake("radiosity_cli_quit", 7, 100, dir, log), 0);
  const std::string text = readText(log);
  EXPECT_NE(text.find("bake: abandoned after"), std::string::npos) << text;
  EXPECT_EQ(text.find("bake: finished"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(dir + "/room_00_lite.png"));
}

}  // namespace
