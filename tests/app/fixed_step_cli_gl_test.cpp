// Repeatable runs as a user makes them: --fixed-step with --seed records the same PNG files on
// every run (built-in scene and a script over it), a journal replayed ends on the same frame and
// journals itself line for line, and a bad journal line stops the replay with FILE:LINE.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "core/file_bytes.h"
#include "support/test_support.h"

namespace {

// Small frames keep the built-in scene's god rays cheap; everything else is the full scene.
const std::string kRun = std::string(KALVERO_EXE) + " --headless --size 240x160 --fixed-step 20 --seed 3 ";
const std::string kScript = std::string(KALVERO_SOURCE_DIR) + "/examples/repeatable.ks";

int run(const std::string& arguments) {
  const int status = std::system((kRun + arguments).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::string& path) {
  std::vector<uint8_t> bytes;
  readFileBytes(path.c_str(), bytes);
  return std::string(bytes.begin(), bytes.end());
}

// A directory made empty for a recording.
std::string freshDirectory(const std::string& name) {
  const std::string dir = scratchPath(name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string frameFile(const std::string& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05d.png", frame);
  return dir + name;
}

// Two recordings hold the same numbered files, `frames` of them, byte for byte.
void expectSameRecordings(const std::string& first, const std::string& second, int frames) {
  for (int frame = 1; frame <= frames; ++frame) {
    const std::string a = readText(frameFile(first, frame));
    ASSERT_FALSE(a.empty()) << frameFile(first, frame);
    ASSERT_EQ(a, readText(frameFile(second, frame))) << "frame " << frame;
  }
  EXPECT_FALSE(std::filesystem::exists(frameFile(first, frames + 1)));
}

TEST(FixedStepCliGl, TheBuiltInSceneRecordsTheSameFramesOnEveryRunAndMoves) {
  const std::string first = freshDirectory("fixed_demo_a");
  const std::string second = freshDirectory("fixed_demo_b");
  ASSERT_EQ(run("--frames 120 --record " + first), 0);
  ASSERT_EQ(run("--frames 120 --record " + second), 0);
  expectSameRecordings(first, second, 120);
  // The scene moves, so equal sequences say something.
  EXPECT_NE(readText(frameFile(first, 20)), readText(frameFile(first, 120)));
}

TEST(FixedStepCliGl, AScriptRecordsTheSameFramesAndItsReplayEndsOnTheSameFrame) {
  const std::string shot = scratchPath("fixed_script.png");
  const std::string journal = scratchPath("fixed_script_journal.txt");
  const std::string again = scratchPath("fixed_replay_journal.txt");
  const std::string first = freshDirectory("fixed_script_a");
  const std::string second = freshDirectory("fixed_script_b");
  ASSERT_EQ(run("--frames 120 --script " + kScript + " --journal " + journal + " --record " + first +
                " --screenshot " + shot + " >/dev/null"),
            0);
  EXPECT_EQ(run("--frames 120 --script " + kScript + " --record " + second + " >/dev/null"), 0);
  expectSameRecordings(first, second, 120);
  EXPECT_EQ(run("--frames 120 --replay " + journal + " --journal " + again + " --compare " + shot), 0);
  const std::string written = readText(journal);
  EXPECT_GT(std::count(written.begin(), written.end(), '\n'), 40) << written;
  EXPECT_EQ(readText(again), written);  // the replay ran the same records at the same frames
}

TEST(FixedStepCliGl, ABadJournalLineStopsTheReplayWithItsFileAndLine) {
  const std::string journal = scratchPath("bad_journal.txt");
  std::ofstream(journal) << "# kalvero journal 1\n1 0 \"fogcolor\" 0.5 0 0 0 0\n2 77 \"fov\" 1 0 0 0 0\n";
  const std::string err = scratchPath("bad_journal_err.txt");
  EXPECT_EQ(run("--no-demo --frames 5 --replay " + journal + " 2>" + err), 3);
  EXPECT_NE(readText(err).find(journal + ":3: unknown kind 77"), std::string::npos) << readText(err);
  EXPECT_EQ(run("--no-demo --frames 5 --replay " + scratchPath("no_such_journal.txt") + " 2>/dev/null"), 2);
}

TEST(FixedStepCliGl, PacingNeverWaitsForTheFixedClock) {
  // At 30 frames a second wanted the pacing would hold a frame back until the clock moves, and
  // under a fixed step the clock moves only with frames.
  const std::string journal = scratchPath("wantfps_journal.txt");
  std::ofstream(journal) << "# kalvero journal 1\n0 0 \"wantfps\" 30 0 0 0 0\n";
  EXPECT_EQ(std::system(("timeout 60 " + kRun + "--no-demo --frames 40 --replay " + journal).c_str()), 0);
}

TEST(FixedStepCliGl, AnInterruptEndsARunWhoseScriptNeverWaits) {
  // Each frame waits for a script in lock-step until it waits; one that computes for ever holds
  // the frames, yet Ctrl-C (SDL turns it into a close) must still end the program.
  const std::string script = scratchPath("spin.ks");
  std::ofstream(script) << "x = 0;\nwhile (1) { x = x + 1; }\n";
  const int status = std::system(("timeout -s INT -k 20 2 " + kRun + "--no-demo --frames 100 --script " + script).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 124);  // timed out and then ended by the interrupt; 137 is killed
}

}  // namespace
