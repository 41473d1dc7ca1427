// Shadows and CSG as a user runs them: a script with both, drawn headless and in a window under
// an X server (Xvfb), must give the same picture, so both contexts have the stencil buffer the
// effects count in; the same script without them gives another picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "support/test_support.h"

namespace {

int run(const std::string& arguments, const std::string& prefix = "") {
  const std::string command = prefix + KALVERO_EXE + " " + arguments;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string writeScript(const std::string& name, bool effects) {
  const std::string path = scratchPath(name);
  std::FILE* file = std::fopen(path.c_str(), "w");
  std::fputs(
      "load(\"font\");\n"
      "floor = load(\"floor\"); object[floor].diffuse(1, 1, 1); object[floor].position(0, -80, 0);\n"
      "object[floor].active(1);\n"
      "cube = load(\"cube\"); object[cube].scale(0.5); object[cube].diffuse(1, 0.6, 0.2);\n"
      "object[cube].position(-60, 0, 0); object[cube].active(1);\n"
      "block = load(\"cube\"); object[block].scale(0.6); object[block].diffuse(0.3, 0.6, 1);\n"
      "object[block].position(70, -20, 0); object[block].active(1);\n"
      "cutter = load(\"cube\"); object[cutter].scale(0.4); object[cutter].diffuse(1, 0.3, 0.3);\n"
      "object[cutter].position(90, 0, -20);\n"
      "l = new light(-1); light[l].position(-100, 400, 0); light[l].active(1);\n",
      file);
  if (effects) {
    std::fputs(
        "s = new shadow(cube, -1); shadow[s].active();\n"
        "c = new csg(block, cutter); csg[c].opmode(0); csg[c].active();\n",
        file);
  }
  std::fputs(
      "scene.position(0, 0, -400); scene.setspin(0, -30);\n"
      "ready = status cObject(cube);\n"  // waits until everything above ran
      "object[cube].update(); sleep(400); scene.stop();\n",
      file);
  std::fclose(file);
  return path;
}

TEST(StencilCliGl, HeadlessAndWindowedRunsDrawTheSameShadowsAndCsg) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string common = "--no-demo --size 200x150 --frames 100000 --script ";
  const std::string withEffects = writeScript("stencil_effects.ks", true);
  const std::string shot = scratchPath("stencil_headless.png");
  ASSERT_EQ(run("--headless " + common + withEffects + " --screenshot " + shot), 0);
  EXPECT_EQ(run(common + withEffects + " --compare " + shot + " --tolerance 2",
                "xvfb-run -a -s '-screen 0 640x480x24' "),
            0);
  const std::string without = writeScript("stencil_none.ks", false);
  EXPECT_EQ(run("--headless " + common + without + " --compare " + shot + " --tolerance 2 2>/dev/null"), 1);
}

}  // namespace
