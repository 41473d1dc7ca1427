// Scene commands that change GL state, sent as records through the ring and the runner of the
// shared headless engine: fog, clear colour, projection, drawing-area size and cleanup. Every
// test puts the engine's settings back.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "command_test_support.h"
#include "gl_pixels.h"
#include "commands/script_runner.h"
#include "entities/particles.h"
#include "render/text.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

// Each test sends scene records through the shared engine's ring and runner and then checks both
// the engine fields and the live GL state.
class SceneGlTest : public testing::Test {
 protected:
  void SetUp() override {
    engine = &glEngine();
    // A full copy of the engine is kept so that TearDown can put back each setting a test changes.
    saved = std::make_unique<cEngine>(*engine);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedClearValue);
    idleCommandRing(0);
    // SetUp requires createScriptRunner to answer 1 on the idled ring before any record is posted.
    ASSERT_EQ(createScriptRunner(*engine, 0), 1);
    writer = makeCommandWriter();
  }

  // The runner is deleted first, so no record can run while settings are restored. The fog fields
  // are assigned directly and then pushed to GL by applyFog, while projection, clear colour and
  // size go through their own setters so that GL follows the engine.
  void TearDown() override {
    deleteScriptRunner(*engine);
    engine->alphaCutoff = saved->alphaCutoff;
    engine->fogStart = saved->fogStart;
    engine->fogEnd = saved->fogEnd;
    setProjection(*engine, saved->nearClip, saved->farClip, saved->fov);
    setClearColor(*engine, saved->clearColor[0], saved->clearColor[1], saved->clearColor[2],
                  saved->clearColor[3]);
    applyFog(*engine);
    resizeView(*engine, saved->viewWidth, saved->viewHeight, 0.0f);
    // GL's own clear value is restored last, after setClearColor, so GL ends with the value read
    // in SetUp.
    glClearColor(savedClearValue[0], savedClearValue[1], savedClearValue[2], savedClearValue[3]);
  }

  // One scene record, consumed by one runner step.
  void scene(const char* name, float x = 0, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
    // postCommand gives the ring slot of the record, or a negative value on failure. One runner
    // step must answer 1 and leave that slot marked as consumed, which proves the runner took this
    // record.
    const int position = postCommand(writer, 0, name, x, a1, a2, a3, a4);
    ASSERT_GE(position, 0);
    ASSERT_EQ(stepActiveRunner(*engine), 1) << name;
    ASSERT_EQ(gCommandRing[position].kind.load(), kCommandConsumed) << name;
  }

  cEngine* engine = nullptr;
  std::unique_ptr<cEngine> saved;
  float savedClearValue[4] = {};
  cCommandWriter writer;
};

// The buffer holds 16 floats, enough for the largest query used here, the projection matrix.
float glFloat(GLenum what, int element = 0) {
  float values[16] = {};
  glGetFloatv(what, values);
  return values[element];
}

// Equal start and end values leave fog off. The last case repeats (1, 1) after fog was on, to show
// that fog is turned off again, not just left as it was.
TEST_F(SceneGlTest, FogRangeTurnsFogOnOnlyForDifferentValues) {
  const struct {
    float start, end;
    bool on;
  } cases[] = {{1, 1, false}, {10, 500, true}, {5, 5, false}, {0, 0.5f, true}, {1, 1, false}};
  for (const auto& c : cases) {
    scene("fogrange", c.start, c.end);
    EXPECT_EQ(engine->fogEnabled, c.on ? 1 : 0) << c.start << " " << c.end;
    EXPECT_EQ(glIsEnabled(GL_FOG), c.on ? GL_TRUE : GL_FALSE);
    if (c.on) {
      // The values reach GL unchanged, so exact equality is expected.
      EXPECT_EQ(glFloat(GL_FOG_START), c.start);
      EXPECT_EQ(glFloat(GL_FOG_END), c.end);
    }
  }
}

TEST_F(SceneGlTest, FogColorWhileFogIsOffChangesOnlyTheClearColour) {
  scene("fogrange", 1, 1);
  float fogBefore[4] = {};
  glGetFloatv(GL_FOG_COLOR, fogBefore);
  scene("fogcolor", 0.25f, 0.5f, 0.75f);
  EXPECT_EQ(engine->clearColor[0], 0.25f);
  EXPECT_EQ(engine->clearColor[1], 0.5f);
  EXPECT_EQ(engine->clearColor[2], 0.75f);
  EXPECT_EQ(glFloat(GL_COLOR_CLEAR_VALUE, 2), 0.75f);
  EXPECT_EQ(engine->fogEnabled, 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_EQ(glFloat(GL_FOG_COLOR, 0), fogBefore[0]);
  EXPECT_EQ(glFloat(GL_FOG_COLOR, 2), fogBefore[2]);

  // With fog on, the same command also colours the fog.
  scene("fogrange", 10, 500);
  scene("fogcolor", 0.5f, 0.25f, 1.0f);
  EXPECT_EQ(glFloat(GL_FOG_COLOR, 0), 0.5f);
  EXPECT_EQ(glFloat(GL_FOG_COLOR, 1), 0.25f);
}

// 0.2 × 255 = 51; a tolerance of 1 allows for the driver's rounding. Alpha is 0 because "color"
// sets clearColor[3] to 0.
TEST_F(SceneGlTest, ColorClearsTheFrameToThatGreyWithAlphaZero) {
  scene("color", 0.2f, 0.2f, 0.2f);
  EXPECT_EQ(engine->clearColor[3], 0.0f);
  glDrawBuffer(GL_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  const cPixel grey{51, 51, 51, 0};
  EXPECT_TRUE(nearPixel(readBackPixel(engine->viewWidth / 2, engine->viewHeight / 2), grey, 1))
      << readBackPixel(engine->viewWidth / 2, engine->viewHeight / 2);
  EXPECT_TRUE(nearPixel(readBackPixel(0, 0), grey, 1));
}

// The GL projection matrix says what the projection really is: m[5] = cot(fov / 2) and
// m[10] = (far + near) / (near - far).
TEST_F(SceneGlTest, ProjectionCommandsClampAndPickTheirNumbers) {
  // The state carries over from row to row: "camera fov" changes only the fov, so its near and far
  // values stay at 3 and 700 from the "camera" row before it. A fov of 0 gives 60, and a near clip
  // of 0.1 becomes 1.
  const struct {
    const char* name;
    float x, a1, a2;
    float fov, nearClip, farClip;
  } cases[] = {
      {"fov", 45, 0, 0, 45, 1, 80000},
      {"fov", 0, 0, 0, 60, 1, 80000},
      {"clip", 0.1f, 5000, 0, 60, 1, 5000},
      {"clip", 2, 300, 0, 60, 2, 300},
      {"camera", 3, 700, 50, 50, 3, 700},
      {"camera fov", 10, 20, 30, 10, 3, 700},  // "fov" is earlier in the table than "camera"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.x << " " << c.a1 << " " << c.a2);
    scene(c.name, c.x, c.a1, c.a2);
    EXPECT_EQ(engine->fov, c.fov);
    EXPECT_EQ(engine->nearClip, c.nearClip);
    EXPECT_EQ(engine->farClip, c.farClip);
    // The angle is fov in degrees times π/360, which is half the fov in radians. For fov 45 that
    // is tan 22.5° ≈ 0.4142, so cot ≈ 2.4142.
    const double cot = 1.0 / std::tan(c.fov * 3.14159265358979 / 360.0);
    EXPECT_NEAR(glFloat(GL_PROJECTION_MATRIX, 5), cot, 1e-4);
    // For near 1 and far 80000 the expected value is 80001 / −79999 ≈ −1.000025.
    EXPECT_NEAR(glFloat(GL_PROJECTION_MATRIX, 10), (c.farClip + c.nearClip) / (c.nearClip - c.farClip), 1e-4);
  }
}

// 320.7 is truncated to 320. Sizes of -1 give back the client size, which here is the size saved
// in SetUp.
TEST_F(SceneGlTest, SizeSetsTheDrawingAreaAndMinusOneRestoresTheClientSize) {
  const int clientWidth = saved->viewWidth;
  const int clientHeight = saved->viewHeight;
  scene("size", 320.7f, 200);
  EXPECT_EQ(engine->viewWidth, 320);
  EXPECT_EQ(engine->viewHeight, 200);
  EXPECT_EQ(engine->viewport[2], 320);
  EXPECT_EQ(engine->viewport[3], 200);
  scene("size", -1, -1);
  EXPECT_EQ(engine->viewWidth, clientWidth);
  EXPECT_EQ(engine->viewHeight, clientHeight);
  EXPECT_EQ(engine->viewport[2], clientWidth);
  EXPECT_EQ(engine->viewport[3], clientHeight);
}

TEST_F(SceneGlTest, FadeStartsFromTheRecordsNumbers) {
  // The five numbers map in order to fadeColor[0..3] and fadeStep.
  scene("fade", 0.25f, 0.5f, 0.75f, 0.5f, -0.125f);
  EXPECT_EQ(engine->fadeActive, 1);
  EXPECT_EQ(engine->fadeColor[0], 0.25f);
  EXPECT_EQ(engine->fadeColor[2], 0.75f);
  EXPECT_EQ(engine->fadeColor[3], 0.5f);
  EXPECT_EQ(engine->fadeStep, -0.125f);
  // TearDown does not restore the fade, so the test clears it here.
  engine->fadeActive = 0;
  for (float& c : engine->fadeColor) c = 1.0f;
  engine->fadeStep = 0.0f;
  glEnable(GL_TEXTURE_2D);
}

// "cleanup" and "delete all" delete every entity but the runner that runs them: the script that
// sent them goes on, in the same step, with its next record in the empty scene.
TEST_F(SceneGlTest, CleanupAndDeleteAllKeepTheRunnerOfTheScriptThatSentThem) {
  // Kind 0 sends "cleanup" and kind 51 sends "all", and both are checked against the same runner.
  const struct {
    uint8_t kind;
    const char* name;
  } rows[] = {{0, "cleanup"}, {51, "all"}};
  for (const auto& row : rows) {
    cScriptRunner* runner = scriptRunner(*engine);
    // A particle gives the emptying command something to delete, and the cutoff of 0 lets the
    // later "transp" record be seen to run.
    ASSERT_NE(createParticle(*engine), -1);
    engine->alphaCutoff = 0.0f;
    const int emptying = postCommand(writer, row.kind, row.name);
    const int after = postCommand(writer, 0, "transp", 0.3f);
    // One step runs both records, so the "transp" record runs in the scene that was just emptied.
    EXPECT_EQ(stepActiveRunner(*engine), 1);
    ASSERT_EQ(scriptRunner(*engine), runner) << row.name;
    EXPECT_EQ(runner->active, 1) << row.name;
    EXPECT_EQ(engine->particleCount, 0) << row.name;
    EXPECT_EQ(gCommandRing[emptying].kind.load(), kCommandConsumed) << row.name;
    EXPECT_EQ(gCommandRing[after].kind.load(), kCommandConsumed) << row.name;
    EXPECT_EQ(engine->alphaCutoff, 0.3f) << row.name;
  }
  restoreFont(*engine);  // "cleanup" left the shared engine without it
}

}  // namespace
