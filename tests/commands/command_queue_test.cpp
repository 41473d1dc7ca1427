// The producer side of the ring: what a post stores, what it refuses, and that every wait can be
// cancelled. Consumption is covered with the runner.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "command_test_support.h"
#include "commands/command_queue.h"

namespace {

TEST(CommandWriter, StoresTheRecordAndHandsItOver) {
  idleCommandRing(42);
  cCommandWriter writer = makeCommandWriter();
  ASSERT_EQ(writer.position, 42);
  EXPECT_EQ(postCommand(writer, 4, "rgb1", 3.0f, 0.1f, 0.2f, 0.3f, 0.4f), 42);
  const cCommand& record = gCommandRing[42];
  EXPECT_EQ(record.kind.load(), 4);
  EXPECT_STREQ(record.name, "rgb1");
  EXPECT_EQ(record.index, 3.0f);
  EXPECT_EQ(record.args[0], 0.1f);
  EXPECT_EQ(record.args[3], 0.4f);
  EXPECT_EQ(writer.position, 43);
}

TEST(CommandWriter, NamesAreCutAndAlwaysTerminated) {
  const std::string longest(kCommandNameBytes - 1, 'a');
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {
      {"", ""},
      {nullptr, ""},
      {"fov", "fov"},
      {longest.c_str(), longest},
      {"abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuv"},
      {"positionpositionpositionposition", "positionpositionpositi"},
  };
  for (const auto& c : cases) {
    idleCommandRing(0);
    // Leftovers of an earlier, longer name must not show through a shorter one.
    std::memset(gCommandRing[0].name, 'z', kCommandNameBytes);
    cCommandWriter writer = makeCommandWriter();
    ASSERT_EQ(postCommand(writer, 0, c.name), 0);
    const cCommand& record = gCommandRing[0];
    EXPECT_EQ(record.name[kCommandNameBytes - 1], '\0');
    EXPECT_EQ(std::string(record.name), c.stored);
  }
}

TEST(CommandWriter, RefusesKind99WhichTheRunnerWouldNeverConsume) {
  idleCommandRing(7);
  cCommandWriter writer = makeCommandWriter();
  EXPECT_EQ(postCommand(writer, kCommandConsumed, "fov"), -1);
  EXPECT_EQ(writer.position, 7);
  EXPECT_EQ(postCommand(writer, 98, "fov"), 7);
}

TEST(CommandWriter, WritesInRingOrderAcrossTheWrap) {
  idleCommandRing(98);
  cCommandWriter writer = makeCommandWriter();
  EXPECT_EQ(postCommand(writer, 0, "a"), 98);
  EXPECT_EQ(postCommand(writer, 0, "b"), 99);
  EXPECT_EQ(postCommand(writer, 0, "c"), 0);
  EXPECT_EQ(writer.position, 1);
}

// The zeroed ring of a new process is 100 pending records: a post must wait for the runner, and
// a cancelled writer must give up instead of overwriting them.
TEST(CommandWriter, CancelledWaitsGiveUpWithoutWriting) {
  resetCommandRing();
  std::atomic<bool> cancel{true};
  cCommandWriter writer = makeCommandWriter(&cancel);
  EXPECT_EQ(postCommand(writer, 0, "stop"), -1);
  EXPECT_EQ(gCommandRing[0].kind.load(), 0);
  EXPECT_EQ(gCommandRing[0].name[0], '\0');
  float result = 5.0f;
  EXPECT_FALSE(waitCommandResult(writer, 0, &result));
  EXPECT_EQ(result, 5.0f);
}

TEST(CommandWriter, ACancelledWriterPostsNothingEvenWhenTheRingHasRoom) {
  idleCommandRing(10);
  std::atomic<bool> cancel{false};
  cCommandWriter writer = makeCommandWriter(&cancel);
  EXPECT_EQ(postCommand(writer, 0, "fov", 1.0f), 10);
  cancel = true;
  EXPECT_EQ(postCommand(writer, 0, "fov", 2.0f), -1);
  EXPECT_EQ(gCommandRing[11].kind.load(), kCommandConsumed);
}

// What a stopped script left behind is dropped before the next producer starts: the records are
// handed back unrun, the read position moves past them, and a new writer starts there.
TEST(CommandWriter, LeftoverRecordsAreDroppedAndANewWriterStartsAfterThem) {
  idleCommandRing(98);
  cCommandWriter old = makeCommandWriter();
  for (const char* word : {"load", "", "color", "fov"}) postCommand(old, 1, word);  // 98, 99, 0, 1
  EXPECT_TRUE(commandsPending());
  EXPECT_EQ(discardPendingCommands(), 3) << "the record without a name is not counted";
  EXPECT_FALSE(commandsPending());
  EXPECT_EQ(gCommandReadPosition.load(), 2);
  for (int position : {98, 99, 0, 1}) EXPECT_EQ(gCommandRing[position].kind.load(), kCommandConsumed) << position;
  EXPECT_EQ(discardPendingCommands(), 0);
  EXPECT_EQ(makeCommandWriter().position, 2);
}

TEST(CommandWriter, CancelReleasesAWriterBlockedOnAFullRing) {
  resetCommandRing();
  std::atomic<bool> cancel{false};
  std::atomic<int> posted{0};
  std::thread producer([&] {
    cCommandWriter writer = makeCommandWriter(&cancel);
    posted = postCommand(writer, 0, "stop");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  cancel = true;
  producer.join();
  EXPECT_EQ(posted.load(), -1);
}

TEST(CommandWriter, WaitResultReadsTheConsumedRecord) {
  idleCommandRing(3);
  cCommandWriter writer = makeCommandWriter();
  const int position = postCommand(writer, 52, "cParticle", -1.0f);
  std::thread runner([position] {
    // What the runner does at hand-over: the result into index, then kind 99.
    cCommand& record = gCommandRing[position];
    while (record.kind.load(std::memory_order_acquire) == kCommandConsumed) {}
    record.index = 17.0f;
    record.kind.store(kCommandConsumed, std::memory_order_release);
  });
  float result = 0.0f;
  EXPECT_TRUE(waitCommandResult(writer, position, &result));
  runner.join();
  EXPECT_EQ(result, 17.0f);
  EXPECT_FALSE(waitCommandResult(writer, kCommandRingSize, &result));
  EXPECT_FALSE(waitCommandResult(writer, -1, &result));
}

}  // namespace
