// How long a run with a script lasts, as a user runs it: which frame --frames counts first, the
// end of the run with the end of the script (a bake included), and a script that empties its
// scene and goes on. Every run that could wait for ever is capped with timeout(1).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_support.h"
#include "support/test_support.h"

namespace {

// Far beyond any of these runs on a loaded machine; only a run that never ends reaches it.
const std::string kCap = "timeout -k 10 300 ";

std::string writeScript(const std::string& name, const std::string& text) {
  const std::string path = scratchPath(name);
  std::ofstream(path) << text;
  return path;
}

// Red, green and blue of the screenshot's centre pixel.
std::string centreColour(const std::string& shot) {
  const cImage image = cli::readPng(shot);
  if (image.width == 0) return "no image";
  const size_t at = (size_t(image.height / 2) * size_t(image.width) + size_t(image.width / 2)) * image.components;
  return std::to_string(image.pixels[at]) + " " + std::to_string(image.pixels[at + 1]) + " " +
         std::to_string(image.pixels[at + 2]);
}

// The script's first command comes while the engine has already drawn frames, and its second
// only after it has computed a while. With --frames 1 the one frame must show both: not the
// black of the frames before the script, not the blue it sent before it was done. Free-running
// and on a fixed step, a few runs each.
TEST(ScriptRunCli, TheFirstFrameCountedShowsWhatTheScriptSentBeforeItWaited) {
  const std::string script = writeScript("first_frame.ks",
                                         "scene.color(0, 0, 1);\n"
                                         "x = 0;\nwhile (x < 200000) { x = x + 1; }\n"
                                         "scene.color(1, 0, 0);\n"
                                         "sleep(100000);\n");
  const std::string shot = scratchPath("first_frame.png");
  for (const char* step : {"", "--fixed-step 20 "}) {
    for (int run = 0; run < 3; ++run) {
      std::filesystem::remove(shot);
      ASSERT_EQ(cli::run("--headless --no-demo --size 64x48 --frames 1 " + std::string(step) + "--script " + script +
                             " --screenshot " + shot,
                         kCap),
                0);
      EXPECT_EQ(centreColour(shot), "255 0 0") << step << "run " << run;
    }
  }
}

// Headless with a script and no --frames, the run ends with the script: after its last frame,
// with the exit code of how the script went. A script whose runner stopped at an error (a load
// that found no file) ends it too.
TEST(ScriptRunCli, AHeadlessRunWithoutFramesEndsWithItsScript) {
  const struct {
    const char* body;
    int exitCode;
    const char* printed;
  } rows[] = {
      {"scene.color(0, 1, 0);\nsleep(300);\nprint(\"done\");\n", 0, "done\n"},
      {"scene.color(0, 1, 0);\nfor (i = 0; i < 20; i++) { sleep(10); }\nprint(\"done\", i);\n", 0, "done 20\n"},
      {"scene.color(0, 1, 0);\no = load(\"no_such_model\");\nsleep(1000000);\n", 3, ""},
  };
  const std::string shot = scratchPath("until_end.png");
  const std::string out = scratchPath("until_end.txt");
  for (const auto& row : rows) {
    const std::string script = writeScript("until_end.ks", row.body);
    for (const char* step : {"", "--fixed-step 20 "}) {
      std::filesystem::remove(shot);
      EXPECT_EQ(cli::run("--headless --no-demo --size 64x48 " + std::string(step) + "--script " + script +
                             " --screenshot " + shot + " >" + out + " 2>/dev/null",
                         kCap),
                row.exitCode)
          << row.body << step;
      EXPECT_EQ(cli::readText(out), row.printed) << row.body << step;
      if (row.exitCode == 0) {
        EXPECT_EQ(centreColour(shot), "0 255 0") << row.body << step;
      }
    }
  }
}

// A script whose last commands wait behind a bake ends when the bake has finished and they have
// run (here: the baker's deletion, which saves the lightmaps), not when --frames runs out, and
// not before: a run ended during a bake would save nothing.
TEST(ScriptRunCli, ABakeThatFinishedEndsTheRunOfItsScript) {
  const std::string data = scratchPath("until_bake");
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  const std::string script = writeScript("until_bake.ks",
                                         "load(\"font\");\n"
                                         "room = load(\"room\");\nobject[room].lighted(1);\nobject[room].active(1);\n"
                                         "panel = load(\"plane\");\nobject[panel].scale(40);\n"
                                         "object[panel].rotation(180, 0, 0);\nobject[panel].position(0, 97, 30);\n"
                                         "object[panel].active(1);\n"
                                         "new radio(0);\nradio.lmsize(32);\nradio.scrsize(16);\nradio.polydiv(1);\n"
                                         "radio.calc(0);\ndelete radio(0);\n");
  ASSERT_EQ(cli::run("--headless --no-demo --size 64x48 --data " + data + " --until-script-ends --frames 1000000000 --script " +
                         script + " >/dev/null 2>&1",
                     kCap),
            0);
  int lightmaps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("room_", 0) == 0 && name.find("_lite.png") != std::string::npos) lightmaps += 1;
  }
  EXPECT_GT(lightmaps, 0) << "the bake finished and the baker's deletion saved it";
}

// "delete all" and "cleanup" empty the scene, and the script that sent them goes on with its
// next statement in the empty scene. The run lasts as long as the script, however slow its thread.
TEST(ScriptRunCli, AScriptThatDeletesEverythingGoesOn) {
  const std::string script = writeScript("delete_all.ks",
                                         "o = load(\"cube\");\nobject[o].active(1);\n"
                                         "delete all;\n"
                                         "print(\"after delete all\", status cObject(o));\n"
                                         "p = new particle(-1);\nparticle[p].active(1);\n"
                                         "scene.cleanup();\n"
                                         "print(\"after cleanup\", status cParticle(p));\n"
                                         "scene.color(0, 0, 1);\n");
  const std::string out = scratchPath("delete_all.txt");
  const std::string shot = scratchPath("delete_all.png");
  EXPECT_EQ(cli::run("--headless --no-demo --size 64x48 --until-script-ends --script " + script + " --screenshot " + shot +
                         " >" + out,
                     kCap),
            0);
  EXPECT_EQ(cli::readText(out), "after delete all 0\nafter cleanup 0\n");
  EXPECT_EQ(centreColour(shot), "0 0 255");
}

}  // namespace
