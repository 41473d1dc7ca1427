// --record as a user runs it: the PNG files written for every frame, the video ffmpeg makes, the
// start-up refusals, a full disk and an encoder that dies, and the status line on a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "support/cli_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using cli::readPng;
using cli::readText;
using cli::run;

std::string freshDirectory(const std::string& name) {
  const std::string dir = scratchPath(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void writeExecutable(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(text.c_str(), file);
  std::fclose(file);
  ::chmod(path.c_str(), 0755);
}

bool haveProgram(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// The error text holds `says` and is exactly one line.
void expectOneLine(const std::string& text, const char* says) {
  EXPECT_NE(text.find(says), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

TEST(RecordCliGl, EveryFrameBecomesAPngAndTheLastIsTheScreenshot) {
  const std::string dir = freshDirectory("record_frames");
  const std::string shot = scratchPath("record_last.png");
  ASSERT_EQ(run("--headless --seed 3 --size 160x100 --frames 12 --record " + dir + " --screenshot " + shot), 0);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 12);
  cImage first, last;
  for (int n = 1; n <= 12; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", n);
    cImage image = readPng(dir + name);
    ASSERT_EQ(image.width, 160) << name;
    ASSERT_EQ(image.height, 100) << name;
    ASSERT_EQ(image.components, 3) << name;
    if (n == 1) first = image;
    if (n == 12) last = image;
  }
  cImage screenshot = readPng(shot);
  ASSERT_EQ(screenshot.components, 3);
  EXPECT_TRUE(last.pixels == screenshot.pixels);  // same rows, same order, same colours
  EXPECT_FALSE(first.pixels == last.pixels);      // the scene moved: each file is its own frame
}

TEST(RecordCliGl, APatternNamesTheFiles) {
  const std::string dir = freshDirectory("record_pattern");
  ASSERT_EQ(run("--headless --no-demo --size 64x48 --frames 3 --record " + dir + "/shot_%03d.png"), 0);
  for (const char* name : {"/shot_001.png", "/shot_002.png", "/shot_003.png"}) {
    EXPECT_EQ(readPng(dir + name).width, 64) << name;
  }
  EXPECT_FALSE(fs::exists(dir + "/shot_004.png"));
}

TEST(RecordCliGl, PathsThatCannotBeWrittenAreRefusedAtStartUp) {
  const std::string file = scratchPath("record_not_a_dir");
  writeExecutable(file, "");
  struct Row {
    std::string path;
    const char* says;
  };
  const Row rows[] = {
      {file, "cannot write into"},
      {file + "/shots", "cannot make the directory"},
      {file + "/f_%04d.png", "cannot write into"},
      {"f_%s.png", "one %d"},
      {"frame.png", "one PNG file cannot hold every frame"},
  };
  for (const Row& row : rows) {
    const std::string err = scratchPath("record_refused.txt");
    EXPECT_EQ(run("--headless --no-demo --frames 1 --record '" + row.path + "' 2>" + err), 2) << row.path;
    expectOneLine(readText(err), row.says);
  }
}

TEST(RecordCliGl, AFullDiskEndsTheRunWithOneLine) {
  const std::string dir = freshDirectory("record_full");
  fs::create_symlink("/dev/full", dir + "/frame_00003.png");
  const std::string err = scratchPath("record_full.txt");
  EXPECT_EQ(run("--headless --no-demo --size 64x48 --frames 100 --record " + dir + " 2>" + err), 4);
  expectOneLine(readText(err), "No space left on device");
  EXPECT_NE(readText(err).find("frame_00003.png"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir + "/frame_00002.png"));
  EXPECT_FALSE(fs::exists(dir + "/frame_00004.png"));  // nothing after the failed frame
}

TEST(RecordCliGl, VideoHasEveryFrameAtFiftyFramesASecond) {
  if (!haveProgram("ffmpeg") || !haveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string video = scratchPath("record_video.mp4");
  fs::remove(video);
  ASSERT_EQ(run("--headless --no-demo --size 320x200 --frames 120 --record " + video), 0);
  const std::string probe = scratchPath("record_probe.txt");
  ASSERT_EQ(std::system(("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames,r_frame_rate,width,height -of default=noprint_wrappers=1 " +
                         video + " >" + probe)
                            .c_str()),
            0);
  const std::string text = readText(probe);
  EXPECT_NE(text.find("width=320\n"), std::string::npos) << text;
  EXPECT_NE(text.find("height=200\n"), std::string::npos) << text;
  EXPECT_NE(text.find("r_frame_rate=50/1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("nb_read_frames=120\n"), std::string::npos) << text;
}

TEST(RecordCliGl, AMissingOrDyingEncoderFailsWithOneLine) {
  const std::string bin = freshDirectory("record_fake_bin");
  const std::string video = scratchPath("record_fail.mp4");
  const std::string err = scratchPath("record_encoder.txt");
  // Without ffmpeg on PATH the run stops before it opens a window, with the code of an output
  // that cannot be made (not that of a failed start-up).
  EXPECT_EQ(run("--headless --no-demo --frames 5 --record " + video + " 2>" + err, "env PATH=" + bin + " "), 2);
  expectOneLine(readText(err), "needs the ffmpeg program");

  struct Row {
    const char* script;
    const char* says;
  };
  const Row rows[] = {
      {"#!/bin/sh\nhead -c 1000 >/dev/null\necho 'disk on fire' >&2\necho 'more' >&2\nexit 3\n",
       "ffmpeg ended after"},
      {"#!/bin/sh\ncat >/dev/null\nexit 1\n", "ffmpeg failed to finish the video (exit code 1)"},
  };
  for (const Row& row : rows) {
    writeExecutable(bin + "/ffmpeg", row.script);
    EXPECT_EQ(run("--headless --no-demo --size 64x48 --frames 200 --record " + video + " 2>" + err,
                  "env PATH=" + bin + ":/usr/bin:/bin "),
              4)
        << row.script;
    expectOneLine(readText(err), row.says);
  }
  // What the encoder said about its failure ends our line: its first line only.
  writeExecutable(bin + "/ffmpeg", rows[0].script);
  EXPECT_EQ(run("--headless --no-demo --size 64x48 --frames 200 --record " + video + " 2>" + err,
                "env PATH=" + bin + ":/usr/bin:/bin "),
            4);
  expectOneLine(readText(err), "(exit code 3): disk on fire\n");
}

// An encoder that stops taking frames, or never finishes after the last one, stops the run after
// 10 s without progress with one line and exit code 4; Ctrl-C ends it before that.
TEST(RecordCliGl, AStuckEncoderNeverHoldsTheRun) {
  const std::string bin = freshDirectory("record_stuck_bin");
  const std::string video = scratchPath("record_stuck.mp4");
  const std::string err = scratchPath("record_stuck.txt");
  const std::string path = "env PATH=" + bin + ":/usr/bin:/bin ";
  const std::string arguments = "--headless --no-demo --size 64x48 --frames 200 --record " + video;
  struct Row {
    const char* script;
    const char* says;
  };
  const Row rows[] = {
      {"#!/bin/sh\nexec sleep 600\n", "ffmpeg took no frame data for 10 s (a stuck encoder); stopped"},
      {"#!/bin/sh\ncat >/dev/null\nexec sleep 600\n",
       "ffmpeg did not finish the video within 10 s (a stuck encoder); stopped"},
  };
  for (const Row& row : rows) {
    writeExecutable(bin + "/ffmpeg", row.script);
    EXPECT_EQ(run(arguments + " 2>" + err, path), 4) << row.script;
    expectOneLine(readText(err), row.says);
  }
  // Ctrl-C once the encoder runs: the run ends at once instead of waiting out the 10 s. The first
  // may arrive while frames still go out, ending the run; the next one stops the recording.
  const std::string started = scratchPath("record_stuck_started");
  std::remove(started.c_str());
  writeExecutable(bin + "/ffmpeg", "#!/bin/sh\ntouch " + started + "\nexec sleep 600\n");
  // A job started in the background by a shell ignores SIGINT; --default-signal gives it back.
  const std::string command = "(env --default-signal=INT PATH=" + bin + ":/usr/bin:/bin " + KALVERO_EXE + " " + arguments + " 2>" + err +
                              " & pid=$!; while [ ! -e " + started + " ]; do sleep 0.1; done;"
                              // Until the run has said it stopped: after that it shuts down, and
                              // SDL hands Ctrl-C back to the system, which would kill it.
                              " for i in $(seq 100); do grep -q kalvero: " + err + " && break;"
                              " kill -INT $pid 2>/dev/null || break; sleep 0.3; done; wait $pid)";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  expectOneLine(readText(err), "stopped while ffmpeg");
}

TEST(RecordCliGl, TheStatusLineShowsOnATerminalOnly) {
  if (!haveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  const std::string stop = scratchPath("record_progress.ks");
  writeExecutable(stop, "scene.wantfps(50);\nsleep(1600);\nscene.stop();\n");
  const std::string arguments = "--headless --no-demo --size 64x48 --frames 100000 --script " + stop +
                                " --record " + freshDirectory("record_progress");
  const std::string piped = scratchPath("record_piped.txt");
  ASSERT_EQ(run(arguments + " >" + piped), 0);
  EXPECT_EQ(readText(piped), "");
  // script(1) gives the program a terminal and copies what it writes there.
  const std::string typed = scratchPath("record_typed.txt");
  const std::string command =
      "script -qec '" + std::string(KALVERO_EXE) + " " + arguments + "' /dev/null >" + typed + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string text = readText(typed);
  EXPECT_NE(text.find("recording: frame "), std::string::npos) << text;
  EXPECT_NE(text.find(" of 100000, "), std::string::npos) << text;
  EXPECT_NE(text.find(" fps, "), std::string::npos) << text;
}

}  // namespace
