// A script in lock-step with the frames: the same commands land at the same frames with the same
// engine times on every run, however the two threads are scheduled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_test_support.h"
#include "commands/script_runner.h"
#include "core/engine_clock.h"
#include "script/parser.h"
#include "script/script_thread.h"

namespace {

constexpr uint32_t kStepMs = 20;

struct cLanded {
  uint32_t frame;
  std::string name;
  float index;
  float a1;
  bool operator==(const cLanded&) const = default;
};

std::vector<cLanded> gLanded;

int recordingDispatch(cScriptRunner&, int, const char* name, const cCommandValues& values, int32_t& result) {
  gLanded.push_back({gEngineClock.frameNumber, name, values.index, values.args[0]});
  result = int32_t(values.index) + 100;
  return 0;
}

std::shared_ptr<const cProgram> compile(const std::string& text) {
  auto program = std::make_shared<cProgram>();
  cScriptError error;
  EXPECT_TRUE(parseScript(text.data(), text.size(), "lockstep.ks", *program, error)) << error.message;
  return program;
}

// Runs `frames` frames of `kStepMs` each against a fresh ring; `jitter` makes the main thread
// dawdle at some frames so that the script thread gets ahead if anything lets it.
std::vector<cLanded> runFrames(const std::string& script, int frames, bool jitter) {
  resetCommandRing();
  gLanded.clear();
  cEngine engine;
  gEngineClock.frameNumber = 0;
  engine.nowTick = 0;
  EXPECT_TRUE(startScript(engine, compile(script), 1, true));
  for (int frame = 0; frame < frames; ++frame) {
    gEngineClock.frameNumber = uint32_t(frame);
    engine.nowTick = uint32_t(frame) * kStepMs;
    runnerStep(*scriptRunner(engine), recordingDispatch);
    if (jitter && frame % 3 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  deleteScriptRunner(engine);
  gEngineClock.frameNumber = 0;
  return gLanded;
}

const char* const kScript =
    "for (i = 0; i < 4; i++) { scene.fov(i, time()); sleep(30); }\n"  // 30 ms: wakes at the next 20 ms frame past it
    "for (i = 0; i < 3; i++) { x = scene.clip(i); scene.color(x, time()); }\n"
    "for (i = 0; i < 150; i++) { scene.fade(i); }\n";  // more than a ring: spills into the next frame

TEST(LockstepThread, CommandsLandAtTheSameFramesWithTheEngineTimeOnEveryRun) {
  const std::vector<cLanded> first = runFrames(kScript, 40, false);
  for (int run = 0; run < 3; ++run) EXPECT_EQ(runFrames(kScript, 40, run % 2 == 1), first) << "run " << run;

  ASSERT_EQ(first.size(), 4u + 6u + 150u);
  // The first post waits for the zeroed ring of start-up, consumed at frame 0.
  const cLanded expectedA[] = {{1, "fov", 0, 0}, {2, "fov", 1, 40}, {4, "fov", 2, 80}, {6, "fov", 3, 120}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first[size_t(i)], expectedA[i]) << i;
  // After the last sleep (posted at 120, wakes at 160): each value that is used costs a frame.
  const cLanded expectedBc[] = {{8, "clip", 0, 0},     {9, "color", 100, 160}, {9, "clip", 1, 0},
                                {10, "color", 101, 180}, {10, "clip", 2, 0},   {11, "color", 102, 200}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first[size_t(4 + i)], expectedBc[i]) << i;
  // 150 unwaited posts: they fill the ring behind the last color (one lap, 100 records, at frame 11)
  // and the script waits for room; the rest land at the next frame.
  EXPECT_EQ(first[10].frame, 11u);
  EXPECT_EQ(first[10 + 98].frame, 11u);
  EXPECT_EQ(first[10 + 99].frame, 12u);
  EXPECT_EQ(first.back().frame, 12u);
}

TEST(LockstepThread, DeletingTheRunnerReleasesAScriptBlockedInLockstep) {
  for (const char* script : {"sleep(600000); scene.fov(1);", "x = scene.fov(1); scene.clip(x);"}) {
    resetCommandRing();
    cEngine engine;
    ASSERT_TRUE(startScript(engine, compile(script), 1, true));
    gLanded.clear();
    runnerStep(*scriptRunner(engine), recordingDispatch);  // the script is blocked when this returns
    deleteScriptRunner(engine);  // joins the thread: a hang here fails by timeout
    EXPECT_EQ(scriptRunner(engine), nullptr) << script;
  }
}

int gWaitCalls = 0;
bool stopWaitingOnTheThirdCall() { return ++gWaitCalls < 3; }

TEST(LockstepThread, AFrameWaitingForAScriptThatNeverWaitsCanGiveUp) {
  resetCommandRing();
  cEngine engine;
  ASSERT_TRUE(startScript(engine, compile("scene.fov(1); x = 0; while (1) { x = x + 1; }"), 1, true));
  gLanded.clear();
  runnerStep(*scriptRunner(engine), recordingDispatch);  // frees the ring for the script's post
  gWaitCalls = 0;
  gWhileWaitingForScript = stopWaitingOnTheThirdCall;
  const auto start = std::chrono::steady_clock::now();
  runnerStep(*scriptRunner(engine), recordingDispatch);  // the script computes: nothing drained
  gWhileWaitingForScript = nullptr;
  EXPECT_EQ(gWaitCalls, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(gLanded.empty());
  deleteScriptRunner(engine);  // the stop request ends the loop: a hang here fails by timeout
  EXPECT_EQ(scriptRunner(engine), nullptr);
}

}  // namespace
