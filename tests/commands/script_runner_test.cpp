// The runner: what one step consumes and in which order, its timing across the tick wrap, the
// bound of one lap per step, stopping on an unrecognised word, deletion (also from inside its own
// step) and the hand-over with a producer on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_test_support.h"
#include "commands/lockstep.h"
#include "commands/script_runner.h"
#include "core/pools.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace {

// A dispatch that records what reaches it, for order and content checks.
struct cSeen {
  int kind;
  std::string name;
  float index;
  float a1;
};
std::vector<cSeen> gSeen;

int recordingDispatch(cScriptRunner&, int kind, const char* name, const cCommandValues& values,
                      int32_t& result) {
  gSeen.push_back({kind, name, values.index, values.args[0]});
  result = int32_t(values.index) * 2;
  return 0;
}

class RunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    engine = makeBareEngine();
    idleCommandRing(0);
    ASSERT_EQ(createScriptRunner(*engine, 0), 1);
    runner = scriptRunner(*engine);
    writer = makeCommandWriter();
  }
  void TearDown() override { deleteScriptRunner(*engine); }

  int post(const char* name, float index = 0.0f, float a1 = 0.0f, uint8_t kind = 0) {
    return postCommand(writer, kind, name, index, a1);
  }

  std::unique_ptr<cEngine> engine;
  cScriptRunner* runner = nullptr;
  cCommandWriter writer;
};

TEST_F(RunnerTest, FirstStepConsumesTheZeroedRingOfANewProcess) {
  resetCommandRing();
  EXPECT_EQ(runnerStep(*runner, recordingDispatch), 1);
  EXPECT_TRUE(gSeen.empty()) << "empty names are consumed without dispatch";
  for (const cCommand& record : gCommandRing) ASSERT_EQ(record.kind.load(), kCommandConsumed);
  EXPECT_EQ(gCommandReadPosition.load(), 0);
  EXPECT_EQ(runner->active, 1);
  // Only now may a producer start: its first record is consumed by the next step.
  cCommandWriter fresh = makeCommandWriter();
  EXPECT_EQ(postCommand(fresh, 0, "first", 1.0f), 0);
  runnerStep(*runner, recordingDispatch);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].name, "first");
}

TEST_F(RunnerTest, StopRecordClearsRunningAndIsHandedBackWithResultZero) {
  const int position = post("stop", 5.0f);
  EXPECT_EQ(runnerStep(*runner), 1);
  EXPECT_EQ(engine->running, 0);
  EXPECT_EQ(gCommandRing[position].index, 0.0f);
  EXPECT_EQ(gCommandRing[position].kind.load(), kCommandConsumed);
  EXPECT_EQ(gCommandReadPosition.load(), position + 1);
}

TEST_F(RunnerTest, ResultsGoBackIntoIndexAndEmptyNamesGiveZero) {
  const int named = post("anything", 21.0f);
  const int empty = post("", 21.0f, 0.0f, 1);
  runnerStep(*runner, recordingDispatch);
  EXPECT_EQ(gCommandRing[named].index, 42.0f);
  EXPECT_EQ(gCommandRing[empty].index, 0.0f);
  EXPECT_EQ(gSeen.size(), 1u);
  float result = 0.0f;
  ASSERT_TRUE(waitCommandResult(writer, named, &result));
  EXPECT_EQ(result, 42.0f);
}

TEST_F(RunnerTest, RecordsAreConsumedInRingOrderAcrossTheWrap) {
  idleCommandRing(97);
  writer = makeCommandWriter();
  for (int i = 0; i < 5; ++i) post("n", float(i), 0.0f, uint8_t(i + 1));
  runnerStep(*runner, recordingDispatch);
  ASSERT_EQ(gSeen.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gSeen[i].index, float(i));
    EXPECT_EQ(gSeen[i].kind, i + 1);
  }
  EXPECT_EQ(gCommandReadPosition.load(), 2);  // 97, 98, 99, 0, 1 consumed
}

// The name field may be filled to the last byte with no terminator; the word search must stop
// there. The index bytes after the name spell "top", so an over-read would find "stop".
TEST_F(RunnerTest, UnterminatedNamesAreReadWithinTheirField) {
  const char endsInStop[kCommandNameBytes] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x',
                                             'x', 'x', 'x', 'x', 'x', 'x', 'x', 's', 't', 'o', 'p'};
  const char endsInS[kCommandNameBytes] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x',
                                          'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 's'};
  float topBytes = 0.0f;
  std::memcpy(&topBytes, "top", 4);

  writeRawRecord(0, 0, endsInS, topBytes);
  runnerStep(*runner);
  EXPECT_EQ(engine->running, 1) << "the search ran past the name field";
  EXPECT_EQ(runner->active, 0) << "xxx...s is no scene word";

  runner->active = 1;
  writeRawRecord(1, 0, endsInStop, 0.0f);
  runnerStep(*runner);
  EXPECT_EQ(engine->running, 0) << "a word in the last bytes of the field still counts";
}

TEST_F(RunnerTest, UnrecognisedWordIsLoggedAndStopsLaterStepsOnly) {
  const std::string logPath = scratchPath("runner_unrecognised.log");
  ASSERT_TRUE(openLogFile(logPath.c_str()));
  post("transp", 0.5f);
  post("bogus%s%n", 1.0f);  // outside text: never a format
  post("speed", 3.0f, 4.0f);
  EXPECT_EQ(stepActiveRunner(*engine), 1);
  closeLogFile();

  EXPECT_EQ(engine->alphaCutoff, 0.5f);
  EXPECT_EQ(engine->moveSpeed, 3.0f) << "records after the unrecognised one are still dispatched";
  EXPECT_EQ(runner->active, 0);
  EXPECT_EQ(gCommandRing[1].index, 0.0f);
  EXPECT_EQ(gCommandReadPosition.load(), 3);
  std::ifstream in(logPath);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "script error\nunrecognized command: <bogus%s%n>\n\n");

  // Stopped: the frame loop's step consumes nothing until active is set again.
  const int waiting = post("transp", 0.25f);
  EXPECT_EQ(stepActiveRunner(*engine), 0);
  EXPECT_EQ(stepActiveRunner(*engine), 0);
  EXPECT_NE(gCommandRing[waiting].kind.load(), kCommandConsumed);
  EXPECT_EQ(engine->alphaCutoff, 0.5f);
  runner->active = 1;
  EXPECT_EQ(stepActiveRunner(*engine), 1);
  EXPECT_EQ(engine->alphaCutoff, 0.25f);
}

// With interval 100 a step runs, then nothing runs until nowTick reaches nextTick, also when the
// 32-bit tick wraps in between.
TEST_F(RunnerTest, IntervalDelaysRecordsUntilTheNextTickAcrossTheWrap) {
  const uint32_t starts[] = {1000u, 0x7FFFFFC0u, 0xFFFFFFC0u, 0xFFFFFFFFu};
  for (uint32_t start : starts) {
    SCOPED_TRACE(testing::Message() << "start tick " << start);
    deleteScriptRunner(*engine);
    engine->nowTick = start;
    ASSERT_EQ(createScriptRunner(*engine, 100), 1);
    runner = scriptRunner(*engine);
    gSeen.clear();
    EXPECT_EQ(runnerStep(*runner, recordingDispatch), 1) << "a new runner is due at once";
    const int position = post("later", 1.0f);
    const struct {
      uint32_t after;
      int ran;
    } passes[] = {{1, 0}, {50, 0}, {99, 0}, {100, 1}, {101, 0}, {199, 0}, {200, 1}};
    for (const auto& pass : passes) {
      engine->nowTick = start + pass.after;
      EXPECT_EQ(runnerStep(*runner, recordingDispatch), pass.ran) << "at +" << pass.after;
      if (pass.after < 100) {
        EXPECT_NE(gCommandRing[position].kind.load(), kCommandConsumed);
      }
    }
    EXPECT_EQ(gCommandRing[position].kind.load(), kCommandConsumed);
    EXPECT_EQ(gSeen.size(), 1u);
  }
}

// A producer that writes while the step runs: here the dispatch itself posts a new record for
// each one it receives, so the ring never drains. A step stops after one lap.
cCommandWriter* gFeeder = nullptr;
int gFed = 0;

int feedingDispatch(cScriptRunner& runner, int kind, const char* name, const cCommandValues& values,
                    int32_t& result) {
  if (gFed < 1000) {
    postCommand(*gFeeder, 0, "fed", float(gFed + 50));
    gFed += 1;
  }
  return recordingDispatch(runner, kind, name, values, result);
}

TEST_F(RunnerTest, OneStepConsumesAtMostOneLapWhileTheProducerKeepsWriting) {
  for (int i = 0; i < 50; ++i) post("pre", float(i));
  gFeeder = &writer;
  gFed = 0;
  EXPECT_EQ(runnerStep(*runner, feedingDispatch), 1);
  EXPECT_EQ(gSeen.size(), size_t(kCommandRingSize));
  EXPECT_EQ(runnerStep(*runner, feedingDispatch), 1);
  EXPECT_EQ(gSeen.size(), size_t(2 * kCommandRingSize));
  for (size_t i = 0; i < gSeen.size(); ++i) ASSERT_EQ(gSeen[i].index, float(i)) << "order broken at " << i;
  gFeeder = nullptr;
}

// "cleanup" deletes every entity, the runner included, from inside the runner's own step.
int gCloseCalls = 0;
void countClose(void*) { gCloseCalls += 1; }

int deletingDispatch(cScriptRunner& runner, int kind, const char* name, const cCommandValues& values,
                     int32_t& result) {
  if (std::string(name) == "die") deleteScriptRunner(*runner.engine);
  return recordingDispatch(runner, kind, name, values, result);
}

TEST_F(RunnerTest, DeletedByItsOwnCommandTheStepEndsAfterThatRecord) {
  deleteScriptRunner(*engine);
  cRunnerHandle handle;
  handle.close = countClose;
  gCloseCalls = 0;
  ASSERT_EQ(createScriptRunner(*engine, 0, handle), 1);
  runner = scriptRunner(*engine);
  post("before", 1.0f);
  const int die = post("die", 2.0f);
  const int after = post("after", 3.0f);

  EXPECT_EQ(runnerStep(*runner, deletingDispatch), 1);
  EXPECT_EQ(scriptRunner(*engine), nullptr);
  EXPECT_EQ(gCloseCalls, 1);
  EXPECT_EQ(gCommandRing[die].kind.load(), kCommandConsumed);
  EXPECT_EQ(gCommandRing[die].index, 4.0f);
  EXPECT_NE(gCommandRing[after].kind.load(), kCommandConsumed);

  // A later runner picks up where the ring stands.
  ASSERT_EQ(createScriptRunner(*engine, 0), 1);
  runnerStep(*scriptRunner(*engine), recordingDispatch);
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[2].name, "after");
}

TEST_F(RunnerTest, SlotHoldsOneRunnerAndDeletionClosesItsHandleOnce) {
  cRunnerHandle handle;
  handle.close = countClose;
  gCloseCalls = 0;
  EXPECT_EQ(createScriptRunner(*engine, 7, handle), 0);
  EXPECT_EQ(scriptRunner(*engine), runner);
  EXPECT_EQ(runner->interval, 0);
  deleteScriptRunner(*engine);
  EXPECT_EQ(gCloseCalls, 0) << "a refused handle stays the caller's";

  ASSERT_EQ(createScriptRunner(*engine, 7, handle), 1);
  EXPECT_EQ(engine->slots[kScriptRunnerSlot], scriptRunner(*engine));
  EXPECT_EQ(deleteScriptRunner(*engine), 1);
  EXPECT_EQ(deleteScriptRunner(*engine), 1);
  EXPECT_EQ(gCloseCalls, 1);
  EXPECT_EQ(engine->slots[kScriptRunnerSlot], nullptr);
}

// A producer blocked on a full ring, or waiting for a result that never comes, must let the
// runner's deletion finish.
TEST_F(RunnerTest, DeletionStopsAndJoinsAProducerThread) {
  deleteScriptRunner(*engine);
  std::atomic<int> posted{0};
  std::atomic<bool> finished{false};
  cRunnerHandle handle = startProducerThread([&](cCommandWriter& w) {
    while (postCommand(w, 0, "transp", 0.5f) >= 0) posted += 1;
    float result = 0.0f;
    EXPECT_FALSE(waitCommandResult(w, w.position, &result));
    finished = true;
  });
  ASSERT_EQ(createScriptRunner(*engine, 0, handle), 1);
  while (posted.load() < kCommandRingSize) std::this_thread::yield();
  EXPECT_EQ(stepActiveRunner(*engine), 1);
  while (posted.load() < 2 * kCommandRingSize) std::this_thread::yield();
  deleteScriptRunner(*engine);
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(engine->alphaCutoff, 0.5f);
}

}  // namespace

namespace {

// A frame limit counts from the script's start: its first consumed record, or the end of a
// producer that never wrote one.
TEST_F(RunnerTest, ScriptStartsWithItsFirstRecordOrItsEnd) {
  deleteScriptRunner(*engine);
  EXPECT_TRUE(scriptHasStarted(*engine)) << "no runner: nothing to wait for";

  std::atomic<bool> release{false};
  ASSERT_EQ(createScriptRunner(*engine, 0, startProducerThread([&](cCommandWriter& w) {
              while (!release.load()) std::this_thread::yield();
              float result = 0.0f;
              waitCommandResult(w, postCommand(w, 0, "transp", 0.25f), &result);
            })), 1);
  stepActiveRunner(*engine);
  EXPECT_FALSE(scriptHasStarted(*engine));
  release = true;
  while (!scriptHasStarted(*engine)) stepActiveRunner(*engine);
  EXPECT_EQ(engine->alphaCutoff, 0.25f);
  deleteScriptRunner(*engine);

  ASSERT_EQ(createScriptRunner(*engine, 0, startProducerThread([](cCommandWriter&) {})), 1);
  while (!scriptHasStarted(*engine)) std::this_thread::yield();
  EXPECT_EQ(scriptRunner(*engine)->recordsConsumed, 0u);
  deleteScriptRunner(*engine);
}

// The race of a frame limit with the script's thread, made deterministic by holding the thread
// back (computing, not waiting) before its first record and between its first and its second.
// Frames may count only from a drain that ran what the script sent while it waited for the
// engine: never on the zeroed records of a new ring (the black first frame), never while the
// script is still computing between two commands (the frame with only its clear colour).
TEST_F(RunnerTest, AFreeRunningScriptStartsWhenADrainRanWhatItSentWhileItWaited) {
  deleteScriptRunner(*engine);
  resetCommandRing();
  std::atomic<int> gate{0};
  std::atomic<bool> firstPosted{false};
  ASSERT_EQ(createScriptRunner(*engine, 0, startProducerThread([&](cCommandWriter& w) {
              while (gate.load() < 1) std::this_thread::yield();
              postCommand(w, 0, "transp", 0.25f);
              firstPosted = true;
              while (gate.load() < 2) std::this_thread::yield();
              float result = 0.0f;
              waitCommandResult(w, postCommand(w, 0, "transp", 0.5f), &result);
            })), 1);
  for (int pass = 0; pass < 5; ++pass) {
    stepActiveRunner(*engine);
    EXPECT_FALSE(scriptHasStarted(*engine)) << "only the zeroed ring ran, pass " << pass;
  }
  gate = 1;
  while (!firstPosted.load()) std::this_thread::yield();
  for (int pass = 0; pass < 5; ++pass) {
    stepActiveRunner(*engine);
    EXPECT_FALSE(scriptHasStarted(*engine)) << "the script computes between two commands, pass " << pass;
  }
  EXPECT_EQ(engine->alphaCutoff, 0.25f);
  gate = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!scriptHasStarted(*engine) && std::chrono::steady_clock::now() < deadline) {
    stepActiveRunner(*engine);
    std::this_thread::yield();
  }
  ASSERT_TRUE(scriptHasStarted(*engine));
  EXPECT_EQ(engine->alphaCutoff, 0.5f) << "the frame that counts first shows all the script sent before it waited";
  deleteScriptRunner(*engine);
}

// In lock-step the first drain finds the script blocked on the zeroed ring: that drain ran
// nothing of the script's, so its frame (black) must not count; the next one ran its records.
TEST_F(RunnerTest, AScriptInLockStepStartsWithTheDrainOfItsOwnRecords) {
  deleteScriptRunner(*engine);
  resetCommandRing();
  ASSERT_EQ(createScriptRunner(*engine, 0, startProducerThread(
                                               [](cCommandWriter& w) {
                                                 postCommand(w, 0, "transp", 0.25f);
                                                 float result = 0.0f;
                                                 waitCommandResult(w, postCommand(w, 0, "transp", 0.5f), &result);
                                                 lockstepSleep(*w.lockstep, 1000);
                                               },
                                               nullptr, true)),
            1);
  EXPECT_EQ(stepActiveRunner(*engine), 1);
  EXPECT_FALSE(scriptHasStarted(*engine));
  EXPECT_EQ(engine->alphaCutoff, 0.0f);
  EXPECT_EQ(stepActiveRunner(*engine), 1);
  EXPECT_TRUE(scriptHasStarted(*engine));
  EXPECT_EQ(engine->alphaCutoff, 0.5f);
  deleteScriptRunner(*engine);
}

// A run that lasts as long as its script ends once the producer has finished and everything it
// sent has run, and at once when the runner stopped at a word no table knows.
TEST_F(RunnerTest, AScriptHasEndedWhenItFinishedAndWhatItSentHasRun) {
  EXPECT_FALSE(scriptHasEnded(*engine)) << "a runner whose producer says nothing of its end";
  deleteScriptRunner(*engine);
  EXPECT_TRUE(scriptHasEnded(*engine)) << "no runner";

  ASSERT_EQ(createScriptRunner(*engine, 0, startProducerThread([](cCommandWriter& w) {
              postCommand(w, 0, "transp", 0.75f);
            })), 1);
  while (!scriptRunner(*engine)->handle.finished->load()) std::this_thread::yield();
  EXPECT_FALSE(scriptHasEnded(*engine)) << "its last record waits in the ring";
  stepActiveRunner(*engine);
  EXPECT_EQ(engine->alphaCutoff, 0.75f);
  EXPECT_TRUE(scriptHasEnded(*engine));
  deleteScriptRunner(*engine);

  std::atomic<bool> release{false};
  ASSERT_EQ(createScriptRunner(*engine, 0, startProducerThread([&](cCommandWriter& w) {
              postCommand(w, 0, "wobble");
              while (!release.load() && !writerCancelled(w)) std::this_thread::yield();
            })), 1);
  while (!commandsPending()) std::this_thread::yield();
  EXPECT_FALSE(scriptHasEnded(*engine));
  stepActiveRunner(*engine);
  EXPECT_TRUE(scriptHasEnded(*engine)) << "stopped at an unrecognised word: nothing more will run";
  release = true;
  deleteScriptRunner(*engine);
}

// A load that found no file hands back -1: 0 would be a valid object position.
TEST_F(RunnerTest, ALoadThatFindsNoFileGivesMinusOne) {
  const int position = post("no_such_model_anywhere", 0.0f, 0.0f, 50);
  stepActiveRunner(*engine);
  EXPECT_EQ(gCommandRing[position].index, -1.0f);
  EXPECT_EQ(runner->active, 0);
}

}  // namespace
