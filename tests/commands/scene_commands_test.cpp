// Scene commands that touch no GL state, run through the dispatcher: where each one puts the
// record's numbers, and which word wins when a name holds several.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/script_runner.h"

namespace {

struct cSceneCase {
  const char* name;
  float x, a1, a2;
  bool (*holds)(const cEngine& engine);
};

class SceneCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    engine = makeBareEngine();
    runner.engine = engine.get();
    // Values no case expects, so a command that writes nothing shows.
    engine->frameInterval = 9;
    engine->frameCounter = 9;
    engine->fps = 9;
    engine->keyboardEnabled = 1;
    engine->cameraCollision = 0;
  }

  int run(const char* name, float x, float a1 = 0.0f, float a2 = 0.0f) {
    cCommandValues values;
    values.index = x;
    values.args[0] = a1;
    values.args[1] = a2;
    int32_t result = 77;
    const int status = dispatchCommand(runner, 0, name, values, result);
    EXPECT_EQ(result, 0) << name;
    return status;
  }

  void check(const cSceneCase (&cases)[], size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const cSceneCase& c = cases[i];
      SetUp();
      EXPECT_EQ(run(c.name, c.x, c.a1, c.a2), 0) << c.name;
      EXPECT_TRUE(c.holds(*engine)) << "\"" << c.name << "\" " << c.x << " " << c.a1 << " " << c.a2;
    }
  }

  std::unique_ptr<cEngine> engine;
  cScriptRunner runner;
};

TEST_F(SceneCommandTest, EachCommandPutsItsNumbersInPlace) {
  const cSceneCase cases[] = {
      {"stop", 0, 0, 0, [](const cEngine& e) { return e.running == 0; }},
      {"draw", 0, 0, 0, [](const cEngine& e) { return e.drawMode == 1; }},
      {"draw", 1, 0, 0, [](const cEngine& e) { return e.drawMode == 4; }},
      {"draw", 0.5f, 0, 0, [](const cEngine& e) { return e.drawMode == 1; }},
      {"geometry", 3.9f, 0, 0, [](const cEngine& e) { return e.geometryMode == 3; }},
      {"wantfps", 25.8f, 0, 0,
       [](const cEngine& e) { return e.wantFps == 25 && e.frameInterval == 0 && e.frameCounter == 0 && e.fps == 0; }},
      {"wantfps", 1e30f, 0, 0, [](const cEngine& e) { return e.wantFps == std::numeric_limits<int32_t>::max(); }},
      {"transp", 0.4f, 0, 0, [](const cEngine& e) { return e.alphaCutoff == 0.4f; }},
      {"keybd", 0.9f, 0, 0, [](const cEngine& e) { return e.keyboardEnabled == 0; }},
      {"keybd", -3, 0, 0, [](const cEngine& e) { return e.keyboardEnabled == 1; }},
      {"speed", 3, 0.5f, 0, [](const cEngine& e) { return e.moveSpeed == 3.0f && e.turnSpeed == 0.5f; }},
      {"focus", -2.5f, 0, 0, [](const cEngine& e) { return e.focus == -2; }},
      {"collide", 2, 0, 0, [](const cEngine& e) { return e.cameraCollision == 1; }},
      {"position", 1, 2, 3,
       [](const cEngine& e) { return e.viewTranslate[0] == -1 && e.viewTranslate[1] == -2 && e.viewTranslate[2] == 3; }},
      {"rotation", 10, 20, 30,
       [](const cEngine& e) { return e.viewRotate[0] == -10 && e.viewRotate[1] == 20 && e.viewRotate[2] == 30; }},
      {"setspin", 30, 10, 0, [](const cEngine& e) { return e.orbitYaw == 120 && e.orbitPitch == 10; }},
      {"spincam", 30, 10, 0, [](const cEngine& e) { return e.orbitYaw == 120 && e.orbitPitch == 10; }},
  };
  check(cases, std::size(cases));
  // "start" after a stop.
  engine->running = 0;
  EXPECT_EQ(run("start", 0), 0);
  EXPECT_EQ(engine->running, 1);
}

// The table's order decides, not where a word stands in the name.
TEST_F(SceneCommandTest, FirstWordInTableOrderWins) {
  const cSceneCase cases[] = {
      {"stop then start", 0, 0, 0, [](const cEngine& e) { return e.running == 1; }},
      {"drawstop", 0, 0, 0, [](const cEngine& e) { return e.running == 0 && e.drawMode == 4; }},
      {"speed transp", 0.25f, 9, 0, [](const cEngine& e) { return e.alphaCutoff == 0.25f && e.moveSpeed == 10.0f; }},
      {"focus keybd", 0, 0, 0, [](const cEngine& e) { return e.keyboardEnabled == 0 && e.focus == -1; }},
      {"rotationposition", 1, 2, 3,
       [](const cEngine& e) { return e.viewTranslate[0] == -1 && e.viewRotate[0] == 0; }},
      {"collide geometry", 2, 0, 0, [](const cEngine& e) { return e.geometryMode == 2 && e.cameraCollision == 0; }},
      {"xxspeedxx", 4, 5, 0, [](const cEngine& e) { return e.moveSpeed == 4 && e.turnSpeed == 5; }},
  };
  check(cases, std::size(cases));
}

// Rows whose work lands with later parts of the engine (GPU programs) are still words of the
// table: matched (so never unrecognised and never passed on to a later word) and without effect.
TEST_F(SceneCommandTest, RowsOfLaterPartsAreMatchedInTheirPlace) {
  const char* names[] = {"shader", "vprog", "fprog", "glsl", "shadparm", "vpparm", "fpparm", "shader glsl"};
  std::vector<unsigned char> before(sizeof(cEngine));
  for (const char* name : names) {
    SetUp();
    std::memcpy(before.data(), engine.get(), sizeof(cEngine));
    EXPECT_EQ(run(name, 3, 4, 5), 0) << name;
    EXPECT_EQ(std::memcmp(engine.get(), before.data(), sizeof(cEngine)), 0) << name << " changed the engine";
  }
}

// Texture rows stand before rows whose words they share a name with.
TEST_F(SceneCommandTest, TextureRowsWinOverLaterWords) {
  EXPECT_EQ(run("tfilter transp", 3), 0);
  EXPECT_EQ(engine->textureFilter, 3);
  EXPECT_EQ(engine->anisotropic, 1);
  EXPECT_EQ(engine->trilinear, 0);
  EXPECT_EQ(engine->alphaCutoff, 0.0f);
  EXPECT_EQ(run("swaptex wantfps", 500, 600), 0);  // entries outside the table: nothing happens
  EXPECT_EQ(engine->wantFps, 1000);
}

}  // namespace
