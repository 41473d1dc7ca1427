// A bake as a user runs it: a script that bakes and deletes the baker gets its files, with the
// progress and the total time in the log, and a fresh start that loads the room draws it with its
// lightmap; a run that ends during the bake (as Escape ends it)
// abandons the bake and saves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "support/cli_support.h"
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

// The room seen from inside by a program started with data directory `dir`: lit without lights,
// it shows its flat colour unless a lightmap shades it.
cImage roomView(const std::string& dir) {
  const std::string script = dir + "/view.ks";
  const std::string shot = dir + "/view.png";
  std::ofstream(script) << "room = load(\"room\");\n"
                           "object[room].diffuse(0.8, 0.8, 0.8);\n"
                           "object[room].lighted(1);\n"
                           "object[room].active(1);\n"
                           "scene.position(0, -20, -95);\n"
                           "scene.rotation(10, 0, 0);\n"
                           "sleep(100);\n"
                           "scene.stop();\n";
  EXPECT_EQ(cli::run("--headless --no-demo --size 160x120 --data " + dir + " --script " + script +
                     " --screenshot " + shot + " >/dev/null 2>&1"),
            0);
  return cli::readPng(shot);
}

TEST(RadiosityCliGl, DeleteAfterCalcWaitsForTheBakeAndSavesItsFiles) {
  std::string dir, log;
  ASSERT_EQ(runBake("radiosity_cli_done", 2, 100000, dir, log), 0);
  const std::string text = readText(log);
  EXPECT_NE(text.find("bake: 1 surfaces, 180 samples"), std::string::npos) << text;
  EXPECT_NE(text.find("bake: finished, 1 surfaces, 180 samples in"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(dir + "/room_00_lite.png"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/room.gfx"));

  // A fresh start finds the saved lightmap: the room is shaded, where without it it is flat.
  const std::string plain = scratchPath("radiosity_cli_unbaked");
  std::filesystem::remove_all(plain);
  std::filesystem::create_directories(plain);
  const cImage unbaked = roomView(plain);
  const cImage baked = roomView(dir);
  ASSERT_GT(baked.width, 0);
  ASSERT_EQ(baked.pixels.size(), unbaked.pixels.size());
  size_t changed = 0;
  int darkest = 255, brightest = 0;
  for (size_t i = 0; i < baked.pixels.size(); ++i) {
    changed += std::abs(int(baked.pixels[i]) - int(unbaked.pixels[i])) > 20 ? 1 : 0;
    darkest = std::min<int>(darkest, baked.pixels[i]);
    brightest = std::max<int>(brightest, baked.pixels[i]);
  }
  EXPECT_GT(changed, baked.pixels.size() / 2);
  EXPECT_GT(brightest - darkest, 10);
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
