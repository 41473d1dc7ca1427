// The recorder's hand-over from the loop to its worker, on the shared headless context: every
// frame reaches its own file, in order, through the read-back a frame behind and the bounded
// queue, and a failed write stops the run. Apart so that the ThreadSanitizer build runs it.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <string>

#include "core/file_bytes.h"
#include "render/frame_recorder.h"
#include "render/image_decode.h"
#include "support/test_support.h"

namespace {

constexpr int kFrames = 12;  // several times the queue, so the loop has to wait for the worker

// Frame n is cleared to a colour of its own.
uint8_t redOf(int n) { return uint8_t(n * 20); }

void drawFrame(int n) {
  glClearColor(redOf(n) / 255.0f, 0.5f, 1.0f - float(n) / kFrames, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

cRecordSettings settingsFor(const cEngine& engine) {
  cRecordSettings settings;
  settings.width = engine.viewWidth;
  settings.height = engine.viewHeight;
  return settings;
}

TEST(FrameRecorderThread, EveryFrameReachesItsOwnFileInOrder) {
  cEngine& engine = glEngine();
  const std::string dir = scratchPath("recorder_frames");
  cRecordTarget target;
  std::string error;
  ASSERT_TRUE(parseRecordTarget(dir, target, error));
  ASSERT_TRUE(prepareRecordTarget(target, error));
  ASSERT_TRUE(startRecording(target, settingsFor(engine), error)) << error;
  for (int n = 1; n <= kFrames; ++n) {
    drawFrame(n);
    recordPresentedFrame(engine);
  }
  ASSERT_TRUE(finishRecording());
  EXPECT_FALSE(isRecording());
  EXPECT_TRUE(engine.running);
  for (int n = 1; n <= kFrames; ++n) {
    std::string name;
    recordFileName(target, n, name);
    std::vector<uint8_t> bytes;
    cImage image;
    ASSERT_TRUE(readFileBytes(name.c_str(), bytes) && decodePng(bytes.data(), bytes.size(), image)) << name;
    ASSERT_EQ(image.width, engine.viewWidth) << name;
    ASSERT_EQ(image.height, engine.viewHeight) << name;
    EXPECT_NEAR(image.pixels[0], redOf(n), 1) << name;  // frame n's own picture, not its neighbour's
  }
  std::string extra;
  recordFileName(target, kFrames + 1, extra);
  EXPECT_FALSE(std::filesystem::exists(extra));
}

TEST(FrameRecorderThread, AFailedWriteStopsTheRun) {
  cEngine& engine = glEngine();
  const std::string dir = scratchPath("recorder_full");
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink("/dev/full", dir + "/frame_00002.png");
  cRecordTarget target;
  std::string error;
  ASSERT_TRUE(parseRecordTarget(dir, target, error));
  ASSERT_TRUE(startRecording(target, settingsFor(engine), error)) << error;
  int frames = 0;
  for (; frames < 100 && engine.running; ++frames) {
    drawFrame(frames % kFrames);
    recordPresentedFrame(engine);
  }
  EXPECT_FALSE(engine.running);
  EXPECT_LT(frames, 100);
  EXPECT_FALSE(finishRecording());
  engine.running = 1;  // the shared engine runs on for the other tests
  EXPECT_TRUE(std::filesystem::exists(dir + "/frame_00001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/frame_00003.png"));
}

}  // namespace
