// The full-screen fade on the headless context: what it draws over a frame, the GL state it
// leaves, and its timing (nowTick driven by hand, across the 32-bit tick wrap).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "commands/gl_pixels.h"
#include "effects/screen_fade.h"
#include "support/test_support.h"

namespace {

class FadeTest : public testing::Test {
 protected:
  void SetUp() override {
    engine = &glEngine();
    savedTick = engine->nowTick;
  }
  void TearDown() override {
    engine->nowTick = savedTick;
    engine->fadeActive = 0;
    for (float& c : engine->fadeColor) c = 1.0f;
    engine->fadeStep = 0.0f;
    engine->fadeTick = 0;
    // The start-up state the fade changes.
    glEnable(GL_TEXTURE_2D);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, engine->viewWidth, engine->viewHeight);
  }

  // The timing tests draw many frames: a tiny viewport keeps each one cheap.
  void useTinyViewport() { glViewport(0, 0, 8, 8); }

  // Runs frames 1 ms apart until the fade ends; returns the ticks (from `start`) at which its
  // alpha moved.
  std::vector<uint32_t> advanceTicks(uint32_t start, int maxFrames) {
    std::vector<uint32_t> ticks;
    for (int frame = 0; frame < maxFrames && engine->fadeActive; ++frame) {
      engine->nowTick = start + uint32_t(frame);
      const float before = engine->fadeColor[3];
      drawScreenFade(*engine);
      if (engine->fadeColor[3] != before) ticks.push_back(uint32_t(frame));
    }
    return ticks;
  }

  cEngine* engine = nullptr;
  uint32_t savedTick = 0;
};

// The transparent pass leaves a counter-clockwise front face with culling on; the fade must
// still cover the whole frame.
TEST_F(FadeTest, QuadBlendsItsColourOverTheWholeFrame) {
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glEnable(GL_DEPTH_TEST);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClearDepth(0.0);  // a depth-tested quad would fail everywhere
  glDrawBuffer(GL_BACK);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);

  const int w = engine->viewWidth, h = engine->viewHeight;
  const int points[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}};
  const cPixel blue{0, 0, 255, 255};
  const cPixel blended{128, 64, 128, 255};  // half (1, 0.5, 0) over (0, 0, 1)

  screenFade(*engine, 1.0f, 0.5f, 0.0f, 0.5f, 0.25f);
  EXPECT_TRUE(nearPixel(readBackPixel(w / 2, h / 2), blue, 0, false)) << "starting draws nothing";

  drawScreenFade(*engine);
  for (const auto& p : points) {
    const cPixel seen = readBackPixel(p[0], p[1]);
    EXPECT_TRUE(nearPixel(seen, blended, 2, false)) << "at " << p[0] << "," << p[1] << ": " << seen;
  }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint frontFace = 0;
  glGetIntegerv(GL_FRONT_FACE, &frontFace);
  EXPECT_EQ(frontFace, GL_CW);
  EXPECT_EQ(engine->fadeColor[3], 0.75f) << "the first drawn frame also advances";
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// Alpha moves at the first drawn frame and then whenever nowTick is past fadeTick + 10, i.e.
// 21 ms later with a 1 ms clock, until it leaves (0, 1).
TEST_F(FadeTest, EndsAfterTheExpectedStepsWhateverTheTick) {
  const struct {
    float alpha, step;
    size_t steps;
  } fades[] = {{1.0f, -0.25f, 4}, {0.25f, 0.25f, 3}, {0.5f, 0.5f, 1}, {0.5f, -0.125f, 4}};
  const uint32_t starts[] = {1000u, 0x80000010u, 0xFFFFFFF0u};
  useTinyViewport();
  for (uint32_t start : starts) {
    for (const auto& f : fades) {
      SCOPED_TRACE(testing::Message() << "start " << start << " alpha " << f.alpha << " step " << f.step);
      engine->nowTick = start;
      screenFade(*engine, 0.0f, 0.0f, 0.0f, f.alpha, f.step);
      const std::vector<uint32_t> ticks = advanceTicks(start, 2000);
      EXPECT_EQ(engine->fadeActive, 0);
      ASSERT_EQ(ticks.size(), f.steps);
      for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], 21u * i);
    }
  }
}

TEST_F(FadeTest, StepZeroNeverEnds) {
  useTinyViewport();
  engine->nowTick = 0xFFFFF000u;  // runs across the wrap
  screenFade(*engine, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f);
  for (int frame = 0; frame < 500; ++frame) {
    engine->nowTick += 25;
    drawScreenFade(*engine);
  }
  EXPECT_EQ(engine->fadeActive, 1);
  EXPECT_EQ(engine->fadeColor[3], 0.5f);
}

TEST_F(FadeTest, ASecondFadeWhileOneRunsDoesNotRestartIt) {
  engine->nowTick = 5000;
  screenFade(*engine, 1.0f, 0.0f, 0.0f, 0.5f, 0.125f);
  screenFade(*engine, 0.0f, 1.0f, 0.0f, 0.9f, 0.25f);  // draws and advances the first
  EXPECT_EQ(engine->fadeColor[0], 1.0f);
  EXPECT_EQ(engine->fadeColor[1], 0.0f);
  EXPECT_EQ(engine->fadeColor[3], 0.625f);
  EXPECT_EQ(engine->fadeStep, 0.125f);
  screenFade(*engine, 0.0f, 1.0f, 0.0f, 0.9f, 0.25f);  // same tick: not due
  EXPECT_EQ(engine->fadeColor[3], 0.625f);
  EXPECT_EQ(engine->fadeActive, 1);
}

TEST_F(FadeTest, NothingIsDrawnWithoutAFade) {
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  drawScreenFade(*engine);
  EXPECT_TRUE(nearPixel(readBackPixel(1, 1), cPixel{0, 255, 0, 255}, 0, false));
  EXPECT_EQ(engine->fadeActive, 0);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace
