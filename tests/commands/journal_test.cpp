// The command journal: what the dispatcher writes, that it reads back exactly, the errors of bad
// files, and the replay posting records at their frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "commands/journal.h"
#include "commands/script_runner.h"
#include "core/engine_clock.h"
#include "core/file_bytes.h"
#include "support/test_support.h"

namespace {

constexpr char kHeader[] = "# kalvero journal 1\n";

// Parses `text` under a fixed file name. The result keeps every record read before the first bad
// line, with that line in errorLine and its reason in error; errorLine stays 0 when the whole text
// parsed.
cJournal parse(const std::string& text) {
  cJournal journal;
  journal.fileName = "j.txt";
  parseJournal(text.data(), text.size(), journal);
  return journal;
}

// Compares bit patterns, so -0 and +0 count as different. Two NaNs are equal only if both are NaN
// with the same sign, and their payload bits are not compared.
bool sameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof(float)) == 0;  // -0 and +0 apart
}

// Each row is formatted by formatJournalLine and the joined text is parsed back, so every value
// and name must survive the round trip bit for bit.
TEST(Journal, EveryFloatAndNameReadsBackExactly) {
  struct Row {
    uint32_t frame;
    int kind;
    const char* name;
    float values[5];
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The rows include the edge cases: a frame of 4294967295 (the largest uint32_t), both zeros,
  // denormals, infinities, signed NaNs, a name with a quote, a backslash and control bytes, and a
  // name of exactly 22 bytes.
  const Row rows[] = {
      {0, 0, "fov", {0.1f, 1.0f / 3.0f, -2.5e-7f, 16777217.0f, 123456.789f}},
      {3, 4, "rgb1", {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::lowest(), std::numeric_limits<float>::min()}},
      {3, 50, "my \"rock\" \\ 2", {nan, -nan, inf, -inf, 1e-45f}},
      {9, 1, "0123456789012345678901", {7, 8, 9, 10, 11}},  // 22 bytes: the longest name
      {4294967295u, 52, "\x01\x7f\xff tab\there", {-1, 0, 0, 0, 0}},
  };
  std::string text = kHeader;
  for (const Row& row : rows) {
    cCommandValues values;
    values.index = row.values[0];
    // The first float goes to index and the other four to args; the copy is sizeof(values.args)
    // bytes, which matches only while args holds four floats.
    std::memcpy(values.args, row.values + 1, sizeof(values.args));
    char line[256];
    // The returned length counts the characters written, including the closing newline, so the
    // line can be appended without its terminator.
    const size_t length = formatJournalLine(line, sizeof(line), row.frame, row.kind, row.name, values);
    ASSERT_EQ(line[length - 1], '\n');
    text.append(line, length);
  }
  const cJournal journal = parse(text);
  ASSERT_EQ(journal.errorLine, 0) << journal.error << "\n" << text;
  ASSERT_EQ(journal.records.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const cJournalRecord& record = journal.records[i];
    EXPECT_EQ(record.frame, rows[i].frame);
    EXPECT_EQ(record.kind, rows[i].kind);
    EXPECT_STREQ(record.name, rows[i].name);
    EXPECT_EQ(record.line, int32_t(i + 2));
    const float read[5] = {record.values.index, record.values.args[0], record.values.args[1],
                           record.values.args[2], record.values.args[3]};
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(sameFloat(read[k], rows[i].values[k])) << i << " " << k << " " << read[k];
  }
}

// Each row gives the text, the line the error must name, a substring of the reason, and how many
// good records before that line stay in records.
TEST(Journal, ABadLineStopsTheJournalWithItsLineAndReason) {
  struct Row {
    const char* text;
    int line;
    const char* says;
    size_t kept;
  };
  const Row rows[] = {
      {"kalvero journal\n1 0 \"fov\" 1 2 3 4 5\n", 1, "not a kalvero journal", 0},
      {"", 1, "not a kalvero journal", 0},
      {"# kalvero journal 1\n1 0 \"fov\" 1 0 0 0 0\n2 77 \"fov\" 1 0 0 0 0\n", 3, "unknown kind 77", 1},
      {"# kalvero journal 1\n2 99 \"fov\" 1 0 0 0 0\n", 2, "unknown kind 99", 0},
      {"# kalvero journal 1\n2 x1 \"fov\" 1 0 0 0 0\n", 2, "bad kind \"x1\"", 0},
      {"# kalvero journal 1\n-1 0 \"fov\" 1 0 0 0 0\n", 2, "bad frame number \"-1\"", 0},
      {"# kalvero journal 1\n4294967296 0 \"fov\" 1 0 0 0 0\n", 2, "bad frame number", 0},
      {"# kalvero journal 1\n1 0 \"fov\" 1 0 0,5 0 0\n", 2, "bad number \"0,5\"", 0},
      {"# kalvero journal 1\n1 0 \"fov\" 1 0 0 0 1e39\n", 2, "bad number \"1e39\"", 0},
      {"# kalvero journal 1\n1 0 \"fov\" 1 0 0\n", 2, "truncated line (3 of 5 numbers)", 0},
      {"# kalvero journal 1\n1 0 \"fov\" 1 0 0 0 0\n2 0 \"fov\" 1 0 0 0 0", 3, "truncated line (the file ends", 1},
      {"# kalvero journal 1\n1 0 \"fov\n", 2, "truncated line (the name has no closing quote)", 0},
      {"# kalvero journal 1\n1\n", 2, "truncated line", 0},
      {"# kalvero journal 1\n1 0 fov 1 0 0 0 0\n", 2, "double quotes", 0},
      {"# kalvero journal 1\n1 0 \"\" 1 0 0 0 0\n", 2, "empty name", 0},
      {"# kalvero journal 1\n1 0 \"01234567890123456789012\" 1 0 0 0 0\n", 2, "longer than 22", 0},
      {"# kalvero journal 1\n1 0 \"a\\q\" 1 0 0 0 0\n", 2, "bad escape", 0},
      {"# kalvero journal 1\n1 0 \"a\\x0\" 1 0 0 0 0\n", 2, "bad escape", 0},
      {"# kalvero journal 1\n1 0 \"fov\" 1 0 0 0 0 0\n", 2, "unexpected text after the record", 0},
      {"# kalvero journal 1\n5 0 \"fov\" 1 0 0 0 0\n# note\n\n4 0 \"fov\" 1 0 0 0 0\n", 5, "frame 4 comes after frame 5", 1},
  };
  for (const Row& row : rows) {
    const cJournal journal = parse(row.text);
    EXPECT_EQ(journal.errorLine, row.line) << row.text;
    // The check is a substring search, so the reason may carry more text, such as the quoted bad
    // token.
    EXPECT_NE(journal.error.find(row.says), std::string::npos) << row.text << " -> " << journal.error;
    EXPECT_EQ(journal.records.size(), row.kept) << row.text;
  }
  // Comments, blank lines and CRLF line ends are fine.
  const cJournal good = parse("# kalvero journal 1\r\n# a comment\n\n1 0 \"fov\" 1 0 0 0 0\r\n");
  EXPECT_EQ(good.errorLine, 0) << good.error;
  EXPECT_EQ(good.records.size(), 1u);
}

// gEngineClock is global, so both SetUp and TearDown zero its frame number, and TearDown closes
// the journal and the runner so that no later test writes to this file.
class JournalRunTest : public testing::Test {
 protected:
  void SetUp() override {
    engine = makeBareEngine();
    resetCommandRing();
    gEngineClock.frameNumber = 0;
  }
  void TearDown() override {
    deleteScriptRunner(*engine);
    closeJournal();
    gEngineClock.frameNumber = 0;
  }
  std::unique_ptr<cEngine> engine;
};

TEST_F(JournalRunTest, TheDispatcherWritesEachRecordItRunsWithItsFrame) {
  const std::string path = scratchPath("journal_written.txt");
  std::string error;
  ASSERT_TRUE(openJournal(path.c_str(), error)) << error;
  cScriptRunner runner;
  runner.engine = engine.get();
  // The frame is set before each dispatch because the written line takes its frame from
  // gEngineClock, not from the record.
  auto dispatch = [&](uint32_t frame, int kind, const char* name, float index, float a1) {
    gEngineClock.frameNumber = frame;
    cCommandValues values;
    values.index = index;
    values.args[0] = a1;
    int32_t result = 0;
    dispatchCommand(runner, kind, name, values, result);
  };
  dispatch(2, 0, "fov", 70.5f, 0.0f);
  dispatch(2, 77, "fov", 1.0f, 0.0f);  // not a kind: ignored and not written
  dispatch(5, 1, "xposition", 3.0f, 0.1f);  // an empty slot: ignored, but the record ran
  dispatch(6, 0, "nosuchword", 0.0f, 0.0f);  // unrecognised: written before it fails
  // The lines are in the file before the journal is closed.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readFileBytes(path.c_str(), bytes));
  // 0.1f is written as 0.100000001, enough digits to read back the same float, while whole numbers
  // such as 3 are written without a point.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "# kalvero journal 1\n"
            "2 0 \"fov\" 70.5 0 0 0 0\n"
            "5 1 \"xposition\" 3 0.100000001 0 0 0\n"
            "6 0 \"nosuchword\" 0 0 0 0 0\n");
  // closeJournal returns true when the journal closed without an error.
  EXPECT_TRUE(closeJournal());
}

// Kept global because replayDispatch is passed as a plain function and can capture nothing.
std::vector<std::string> gReplayed;

// Logs the frame current at dispatch, so each entry shows when the replay posted its record.
// std::to_string prints floats with six decimals, for example "1.000000".
int replayDispatch(cScriptRunner&, int kind, const char* name, const cCommandValues& values, int32_t& result) {
  gReplayed.push_back(std::to_string(gEngineClock.frameNumber) + " " + std::to_string(kind) + " " + name + " " +
                      std::to_string(values.index));
  result = 0;
  return 0;
}

TEST_F(JournalRunTest, AReplayPostsEachRecordAtItsFrameAndStopsAtABadLine) {
  std::string text = kHeader;
  text += "0 0 \"first\" 1 0 0 0 0\n";
  // 130 records share frame 3, more than one ring holds, yet the checks below still expect each of
  // them at frame 3.
  for (int i = 0; i < 130; ++i) text += "3 0 \"many\" " + std::to_string(i) + " 0 0 0 0\n";  // more than a ring
  text += "5 4 \"rgb1\" 2 0 0 0 0\n";
  text += "7 0 \"broken\" 1 0\n";  // line 134
  text += "8 0 \"never\" 1 0 0 0 0\n";
  auto journal = std::make_shared<cJournal>(parse(text));
  ASSERT_EQ(journal->errorLine, 134);
  ASSERT_TRUE(startReplay(*engine, journal));
  EXPECT_FALSE(startReplay(*engine, journal));  // one runner at a time
  // gScriptErrors is a shared counter, so the test compares the change against a snapshot rather
  // than an absolute value.
  const uint32_t errorsBefore = gScriptErrors.load();
  gReplayed.clear();
  // The runner must stay unfinished before frame 5, because the "rgb1" record is still due at that
  // frame.
  for (uint32_t frame = 0; frame < 10; ++frame) {
    gEngineClock.frameNumber = frame;
    runnerStep(*scriptRunner(*engine), replayDispatch);
    if (frame < 5) {
      EXPECT_FALSE(scriptRunner(*engine)->handle.finished->load()) << frame;
    }
  }
  // 132 = 1 + 130 + 1. The record after the bad line was never parsed, so it never posts.
  ASSERT_EQ(gReplayed.size(), 132u);
  EXPECT_EQ(gReplayed[0], "0 0 first 1.000000");
  EXPECT_EQ(gReplayed[1], "3 0 many 0.000000");
  EXPECT_EQ(gReplayed[130], "3 0 many 129.000000");  // all 130 at their frame
  EXPECT_EQ(gReplayed[131], "5 4 rgb1 2.000000");
  EXPECT_EQ(gScriptErrors.load(), errorsBefore + 1);  // the bad line, reported once
  EXPECT_TRUE(scriptRunner(*engine)->handle.finished->load());
}

}  // namespace
