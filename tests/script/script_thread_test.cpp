// Scripts on their own thread against the real runner and engine.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/main_loop.h"
#include "commands/script_runner.h"
#include "script/parser.h"
#include "script/script_thread.h"
#include "support/test_support.h"

namespace {

std::shared_ptr<const cProgram> compile(const std::string& text) {
  auto program = std::make_shared<cProgram>();
  cScriptError error;
  EXPECT_TRUE(parseScript(text.data(), text.size(), "thread.ks", *program, error)) << error.message;
  return program;
}

struct ScriptThreadGlTest : ::testing::Test {
  cEngine& e = glEngine();
  void TearDown() override {
    deleteScriptRunner(e);
    e.running = 1;
    e.fov = 60.0f;
    e.alphaCutoff = 0.0f;
  }
};

TEST_F(ScriptThreadGlTest, AScriptDrivesTheEngineAndStopEndsTheLoop) {
  ASSERT_TRUE(startScript(e, compile("scene.transp(0.25); f = 0; while (f < 3) { f += 1; } scene.fov(45); scene.stop();"), 1));
  EXPECT_FALSE(startScript(e, compile("x = 1;"), 1));  // one runner at a time
  gRunControl.frameLimit = 0;
  runMainLoop();
  EXPECT_EQ(e.running, 0);
  EXPECT_FLOAT_EQ(e.alphaCutoff, 0.25f);
  EXPECT_FLOAT_EQ(e.fov, 45.0f);
}

TEST_F(ScriptThreadGlTest, ValuesThatAreUsedComeBackFromTheEngine) {
  // Scene commands answer 0; the script waits for the answer before it goes on.
  ASSERT_TRUE(startScript(e, compile("r = scene.fov(50); scene.transp(r + 0.5); scene.stop();"), 1));
  runMainLoop();
  EXPECT_FLOAT_EQ(e.alphaCutoff, 0.5f);
}

TEST_F(ScriptThreadGlTest, DeletingTheRunnerStopsASleepingScript) {
  ASSERT_TRUE(startScript(e, compile("sleep(600000); scene.transp(1);"), 1));
  deleteScriptRunner(e);  // joins the thread: a hang here fails by timeout
  EXPECT_EQ(scriptRunner(e), nullptr);
  EXPECT_FLOAT_EQ(e.alphaCutoff, 0.0f);
}

TEST_F(ScriptThreadGlTest, DeletingTheRunnerStopsAScriptBlockedOnAFullRing) {
  ASSERT_TRUE(startScript(e, compile("for (i = 0; i < 100000; i++) { scene.transp(i); }"), 1));
  scriptRunner(e)->active = 0;  // nothing consumes: the script fills the ring and waits
  deleteScriptRunner(e);
  EXPECT_EQ(scriptRunner(e), nullptr);
  // Drain what the script left behind so later tests start from an empty ring.
  ASSERT_EQ(createScriptRunner(e, 0), 1);
  e.nowTick += 1;
  stepActiveRunner(e);
  deleteScriptRunner(e);
}

}  // namespace
