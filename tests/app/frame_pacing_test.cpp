/*
 * Drives updateFrameStatistics and updateFramePacing on a fresh engine by advancing nowTick by
 * hand, with no real clock. The pacing interval moves one millisecond per frame toward the wanted
 * rate and is off at 100 and above. A frame count closes once the tick passes a second after
 * fpsTick, tick comparisons hold across the 32-bit wrap, and formatInfoLine shows ms/frame when
 * fps is zero.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/main_loop.h"
#include "app/overlays.h"
#include "core/ticks.h"

namespace {

struct FramePacingTest : ::testing::Test {
  // A new default engine for every test, so no pacing state carries over between tests.
  std::unique_ptr<cEngine> engine = std::make_unique<cEngine>();

  // Presents frames `step` ms apart, starting one step after the current tick.
  void presentEvery(uint32_t step, int frames) {
    for (int i = 0; i < frames; ++i) {
      engine->nowTick += step;
      updateFrameStatistics(*engine);
      updateFramePacing(*engine);
    }
  }
};

TEST_F(FramePacingTest, PacingIsOffAt100AndAbove) {
  engine->frameInterval = 7;
  engine->lastFrameTick = 5;
  for (int want : {100, 1000}) {
    engine->wantFps = want;
    presentEvery(1, 3);
    EXPECT_EQ(engine->frameInterval, 0);
    EXPECT_EQ(engine->lastFrameTick, 5u);  // not updated while pacing is off
  }
}

TEST_F(FramePacingTest, TooFastGrowsTheIntervalOneMillisecondPerFrame) {
  engine->wantFps = 30;
  engine->nowTick = 1000;
  engine->lastFrameTick = 1000;
  // 1000 / 16 gives 62 fps, above 30, so each of the five frames adds 1 ms to the interval: 0
  // becomes 5.
  presentEvery(16, 5);  // 62 fps measured
  EXPECT_EQ(engine->frameInterval, 5);
  EXPECT_EQ(engine->lastFrameTick, engine->nowTick);
}

TEST_F(FramePacingTest, TooSlowShrinksTheIntervalButNeverBelowZero) {
  engine->wantFps = 30;
  engine->frameInterval = 2;
  engine->nowTick = 1000;
  engine->lastFrameTick = 1000;
  // 20 fps is below 30: the interval drops 2, 1, 0 and stays at 0 for the last three frames.
  presentEvery(50, 5);  // 20 fps measured
  EXPECT_EQ(engine->frameInterval, 0);
}

TEST_F(FramePacingTest, ZeroElapsedCountsAsTooSlow) {
  engine->wantFps = 30;
  engine->frameInterval = 3;
  engine->nowTick = 500;
  engine->lastFrameTick = 500;
  // nowTick equals lastFrameTick, so the elapsed time is zero, which takes away 1 ms: 3 becomes 2.
  updateFramePacing(*engine);
  EXPECT_EQ(engine->frameInterval, 2);
}

TEST_F(FramePacingTest, ExactRateLeavesTheIntervalAlone) {
  engine->wantFps = 25;
  engine->frameInterval = 4;
  engine->nowTick = 0;
  engine->lastFrameTick = 0;
  // 40 ms apart is exactly 25 fps, so the interval stays at 4.
  presentEvery(40, 3);
  EXPECT_EQ(engine->frameInterval, 4);
}

TEST_F(FramePacingTest, PacedLoopSettlesNearTheTarget) {
  // A machine that renders in 5 ms: the frame takes 5 ms plus the paced wait.
  engine->wantFps = 30;
  for (int frame = 0; frame < 200; ++frame) {
    uint32_t due = engine->lastFrameTick + uint32_t(engine->frameInterval);
    // Each frame ends after 5 ms of work or at lastFrameTick + frameInterval if that comes later;
    // tickBefore keeps the comparison right across a wrap.
    engine->nowTick = (tickBefore(engine->nowTick + 5, due) ? due : engine->nowTick + 5);
    updateFramePacing(*engine);
  }
  // 1000 / 30 is about 33 ms, and the one-millisecond steps leave the interval within one of it.
  EXPECT_GE(engine->frameInterval, 32);
  EXPECT_LE(engine->frameInterval, 34);
}

TEST_F(FramePacingTest, FirstSecondReportsFramesMinusOne) {
  engine->nowTick = 0;
  presentEvery(10, 100);  // ticks 10..1000: not yet past the second
  EXPECT_EQ(engine->fps, 0);
  EXPECT_EQ(engine->frameCounter, 100);
  // Frame 101 at tick 1010 closes the second: fps becomes 101 frames minus one, 100, and the
  // counter restarts at 0.
  presentEvery(10, 1);    // tick 1010 closes the second
  EXPECT_EQ(engine->fps, 100);
  EXPECT_EQ(engine->frameCounter, 0);
  EXPECT_EQ(engine->fpsTick, 1010u);
}

TEST_F(FramePacingTest, TicksStayOrderedAcrossTheWrap) {
  const uint32_t beforeWrap = 0xFFFFFF00u;
  engine->wantFps = 30;
  engine->fpsTick = beforeWrap;
  engine->nowTick = beforeWrap;
  engine->lastFrameTick = beforeWrap;
  // 0xFFFFFF00 is 256 ticks before the wrap, and 16 frames of 16 ms reach zero.
  presentEvery(16, 70);  // crosses zero after 16 frames
  EXPECT_LT(engine->nowTick, beforeWrap);
  EXPECT_EQ(engine->frameInterval, 70);  // every frame measured 62 fps, none looked negative
  // 63 × 16 = 1008 passes the second, giving 63 frames minus one, 62; the 7 later frames remain
  // counted.
  EXPECT_EQ(engine->fps, 62);            // the second closed once, at frame 63
  EXPECT_EQ(engine->frameCounter, 7);
  // 5 is 21 ticks after 0xFFFFFFF0 once the wrap is taken into account.
  EXPECT_TRUE(tickAfter(5u, 0xFFFFFFF0u));
  EXPECT_TRUE(tickBefore(0xFFFFFFF0u, 5u));
}

TEST_F(FramePacingTest, FrameIsDueOnceTheIntervalHasElapsed) {
  // Due at 0xFFFFFFFA + 10, which wraps to 4: ticks 0xFFFFFFFF and 3 are still early.
  engine->lastFrameTick = 0xFFFFFFFAu;
  engine->frameInterval = 10;
  engine->nowTick = 0xFFFFFFFFu;
  EXPECT_FALSE(frameDue(*engine));
  engine->nowTick = 3;
  EXPECT_FALSE(frameDue(*engine));
  engine->nowTick = 4;
  EXPECT_TRUE(frameDue(*engine));
}

}  // namespace

namespace {

TEST(InfoLine, SlowFramesShowMillisecondsInsteadOfZeroFramesASecond) {
  cEngine engine;
  engine.nowTick = 0;
  engine.primitiveCount = 12;
  char line[64];
  for (int frame = 0; frame < 3; ++frame) {
    engine.nowTick += 2500;  // a frame every 2.5 s
    updateFrameStatistics(engine);
  }
  EXPECT_EQ(engine.fps, 0);
  formatInfoLine(engine, line);
  // The line starts with the primitive count, 12; with fps at 0 it shows the 2500 ms frame time
  // instead.
  EXPECT_STREQ(line, "12 2500 ms/frame");
  for (int frame = 0; frame < 40; ++frame) {
    engine.nowTick += 40;  // back to 25 a second
    updateFrameStatistics(engine);
  }
  formatInfoLine(engine, line);
  // After forty 40 ms frames the second has closed at 25 fps, and the line shows "@25".
  EXPECT_STREQ(line, "12 @25");
}

}  // namespace
