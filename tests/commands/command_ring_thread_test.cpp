// The hand-over under load, apart so that the ThreadSanitizer build runs it (label "threads").
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "command_test_support.h"
#include "commands/script_runner.h"

namespace {

class RingThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    engine = makeBareEngine();
    idleCommandRing(0);
    ASSERT_EQ(createScriptRunner(*engine, 0), 1);
    runner = scriptRunner(*engine);
  }
  void TearDown() override { deleteScriptRunner(*engine); }

  std::unique_ptr<cEngine> engine;
  cScriptRunner* runner = nullptr;
};

// The hand-over under load: a producer thread pushes a million records while a consumer thread
// steps the runner. Each record carries its sequence number in every field, so a lost,
// duplicated, reordered or torn record shows up at once.
constexpr int kMillion = 1000000;
int gExpected = 0;
int gBroken = 0;
int gStepDispatches = 0;

void sequenceName(int sequence, char (&out)[kCommandNameBytes]) {
  std::snprintf(out, sizeof(out), "seq%d", sequence);
}

int sequenceDispatch(cScriptRunner&, int kind, const char* name, const cCommandValues& values,
                     int32_t& result) {
  const int s = gExpected;
  char expectedName[kCommandNameBytes];
  sequenceName(s, expectedName);
  const bool intact = values.index == float(s) && kind == s % 98 && values.args[0] == float(s + 1) &&
                      values.args[1] == -float(s) && values.args[3] == 7.0f &&
                      std::strcmp(name, expectedName) == 0;
  if (!intact && gBroken++ == 0) ADD_FAILURE() << "record " << s << " arrived as " << name;
  gExpected += 1;
  gStepDispatches += 1;
  result = s;
  return 0;
}

TEST_F(RingThreadTest, MillionRecordsCrossThreadsWithoutLossDuplicationOrReordering) {
  gExpected = 0;
  gBroken = 0;
  std::atomic<bool> producerDone{false};
  int wrongResults = 0;
  std::thread producer([&] {
    cCommandWriter w = makeCommandWriter();
    char name[kCommandNameBytes];
    for (int s = 0; s < kMillion; ++s) {
      sequenceName(s, name);
      const int position = postCommand(w, uint8_t(s % 98), name, float(s), float(s + 1), -float(s), 0.0f, 7.0f);
      if (s % 1000 == 0) {
        float result = -1.0f;
        if (!waitCommandResult(w, position, &result) || result != float(s)) wrongResults += 1;
      }
    }
    producerDone = true;
  });
  int64_t steps = 0;  // an idle consumer spins: billions of steps on a loaded machine
  int overfullSteps = 0;
  std::thread consumer([&] {
    while (!producerDone.load() || gCommandRing[gCommandReadPosition.load()].kind.load() != kCommandConsumed) {
      gStepDispatches = 0;
      runnerStep(*runner, sequenceDispatch);
      steps += 1;
      if (gStepDispatches > kCommandRingSize) overfullSteps += 1;
    }
  });
  producer.join();
  consumer.join();
  EXPECT_EQ(gExpected, kMillion);
  EXPECT_EQ(gBroken, 0);
  EXPECT_EQ(wrongResults, 0);
  EXPECT_EQ(overfullSteps, 0);
  EXPECT_GE(steps, int64_t(kMillion / kCommandRingSize));
}

}  // namespace
