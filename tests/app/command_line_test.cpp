/*
 * Checks parseCommandLine directly, inside the test process with no child program, through the
 * local parse wrapper. It covers the defaults of an empty command line, the field each flag fills,
 * and that bad input gives false with exactly one reason. It also checks when untilScriptEnds
 * comes on without being asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Puts "kalvero" in front as argv[0], so the list reaches parseCommandLine as main would pass it.
// The vector is taken by value, so the insert never touches the caller's list.
bool parse(std::vector<const char*> args, cCommandLine& out, std::string& error) {
  args.insert(args.begin(), "kalvero");
  return parseCommandLine(int(args.size()), args.data(), out, error);
}

TEST(CommandLine, DefaultsWithoutFlags) {
  cCommandLine line;
  std::string error;
  ASSERT_TRUE(parse({}, line, error));
  // With no flags the client size is 1200x800 and the demo scene is on. The frame count stays 0
  // when --frames is absent, while an explicit "--frames 0" is refused (see
  // BadInputGivesOneReason).
  EXPECT_EQ(line.startup.width, 1200);
  EXPECT_EQ(line.startup.height, 800);
  EXPECT_TRUE(line.startup.demo);
  EXPECT_FALSE(line.startup.headless);
  EXPECT_FALSE(line.startup.seeded);
  EXPECT_FALSE(line.watch);
  EXPECT_EQ(line.frames, 0);
}

TEST(CommandLine, EveryFlagLandsInItsField) {
  cCommandLine line;
  // One call sets every flag at once, so a flag that overwrote another's field would fail here.
  // startup.seeded turns true only because --seed is given.
  std::string error;
  ASSERT_TRUE(parse({"--script", "a.ks", "--frames", "60", "--screenshot", "s.png", "--size", "640x480",
                     "--fullscreen", "--headless", "--no-demo", "--seed", "42", "--log", "l.txt",
                     "--compare", "r.png", "--tolerance", "3", "--fixed-step", "20", "--journal", "j.txt"},
                    line, error))
      << error;
  EXPECT_EQ(line.script, "a.ks");
  EXPECT_EQ(line.frames, 60);
  EXPECT_EQ(line.screenshot, "s.png");
  EXPECT_EQ(line.startup.width, 640);
  EXPECT_EQ(line.startup.height, 480);
  EXPECT_TRUE(line.startup.fullscreen);
  EXPECT_TRUE(line.startup.headless);
  EXPECT_FALSE(line.startup.demo);
  EXPECT_TRUE(line.startup.seeded);
  EXPECT_EQ(line.startup.seed, 42u);
  EXPECT_EQ(line.logFile, "l.txt");
  EXPECT_EQ(line.compare, "r.png");
  EXPECT_EQ(line.tolerance, 3);
  EXPECT_EQ(line.fixedStepMs, 20);
  EXPECT_EQ(line.journal, "j.txt");
  ASSERT_TRUE(parse({"--replay", "k.txt"}, line, error)) << error;  // in place of --script
  EXPECT_EQ(line.replay, "k.txt");
  cCommandLine watching;
  ASSERT_TRUE(parse({"--script", "a.ks", "--watch"}, watching, error)) << error;
  EXPECT_TRUE(watching.watch);
}

TEST(CommandLine, BadInputGivesOneReason) {
  // Each row must fail on its own. The rows cover a missing value, a malformed or out-of-range
  // number (size 0, "640x", 99999 wide, tolerance 256 while 3 passes, fixed step 0, 1001 or 2.5)
  // and refused combinations. Those are --replay with --script, --watch with --journal or
  // --replay, and --until-script-ends with no script or together with --watch.
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},           {"--frames"},          {"--frames", "0"},      {"--frames", "12x"},
      {"--frames", "-3"},    {"--size", "640"},     {"--size", "0x480"},    {"--size", "640x"},
      {"--size", "99999x2"}, {"--seed", "-1"},      {"--tolerance", "256"}, {"--screenshot"},
      {"--fixed-step", "0"}, {"--fixed-step", "1001"}, {"--fixed-step", "2.5"}, {"--journal"},
      {"--replay", "j.txt", "--script", "a.ks"},
      {"--watch", "--journal", "j.txt"}, {"--replay", "j.txt", "--watch"},
      {"--until-script-ends"}, {"--until-script-ends", "--script", "a.ks", "--watch"},
  };
  for (const auto& args : bad) {
    cCommandLine line;
    std::string error;
    EXPECT_FALSE(parse(args, line, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
    // A reason is a single line with no line feed of its own; the run's stderr then shows it as
    // one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// Headless, nothing but the script's end can end a run without a frame limit: that is then the
// default. In a window, with --frames or while watching, only the flag asks for it.
TEST(CommandLine, UntilScriptEndsIsTheDefaultOfHeadlessScriptRunsWithoutFrames) {
  // Only headless runs of a script or a replay, with neither --frames nor --watch, default to
  // true. --frames or --watch turns that default off, and a windowed run needs the flag. An
  // explicit --until-script-ends wins even over --frames 60.
  const struct {
    std::vector<const char*> args;
    bool until;
  } rows[] = {
      {{"--headless", "--script", "a.ks"}, true},
      {{"--headless", "--replay", "j.txt"}, true},
      {{"--headless", "--script", "a.ks", "--frames", "60"}, false},
      {{"--headless", "--script", "a.ks", "--watch"}, false},
      {{"--headless"}, false},
      {{"--script", "a.ks"}, false},
      {{"--script", "a.ks", "--until-script-ends"}, true},
      {{"--headless", "--script", "a.ks", "--frames", "60", "--until-script-ends"}, true},
  };
  for (const auto& row : rows) {
    cCommandLine line;
    std::string error;
    ASSERT_TRUE(parse(row.args, line, error)) << error;
    // A vector of C strings cannot be streamed, so a failing row is named by its argument count
    // and its first argument.
    EXPECT_EQ(line.untilScriptEnds, row.until) << row.args.size() << " arguments from " << row.args[0];
  }
}

}  // namespace
