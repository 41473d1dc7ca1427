// What --record makes of the path it is given, the names of the files it writes and the video's
// frame rate.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "render/frame_recorder.h"
#include "support/test_support.h"

namespace {

TEST(FrameRecorder, PathsSortIntoDirectoriesPatternsAndVideos) {
  struct Row {
    const char* path;
    eRecordKind kind;  // None: refused
    const char* first; // name of frame 1 (PNGs)
    const char* twelfth;
  };
  const Row rows[] = {
      {"shots", eRecordKind::PngDirectory, "shots/frame_00001.png", "shots/frame_00012.png"},
      {"shots/", eRecordKind::PngDirectory, "shots/frame_00001.png", "shots/frame_00012.png"},
      {"/", eRecordKind::PngDirectory, "/frame_00001.png", "/frame_00012.png"},
      {"out/f_%05d.png", eRecordKind::PngPattern, "out/f_00001.png", "out/f_00012.png"},
      {"f%d.png", eRecordKind::PngPattern, "f1.png", "f12.png"},
      {"f%3d.png", eRecordKind::PngPattern, "f  1.png", "f 12.png"},
      {"100%%_%02d.png", eRecordKind::PngPattern, "100%_01.png", "100%_12.png"},
      {"movie.mp4", eRecordKind::Video, "", ""},
      {"dir/movie.webm", eRecordKind::Video, "", ""},
      {"", eRecordKind::None, "", ""},
      {"one.png", eRecordKind::None, "", ""},
      {"f_%s.png", eRecordKind::None, "", ""},       // never a format string
      {"f_%d_%d.png", eRecordKind::None, "", ""},
      {"f_%n%d.png", eRecordKind::None, "", ""},
      {"f_%d", eRecordKind::None, "", ""},            // a pattern names PNG files
      {"f_%d.mp4", eRecordKind::None, "", ""},
      {"f_%.png", eRecordKind::None, "", ""},
      {"f_%0100d.png", eRecordKind::None, "", ""},    // width beyond any frame number
      {"out.avi", eRecordKind::None, "", ""},         // another kind of file, not a directory to make
      {"dir/clip.MOV", eRecordKind::None, "", ""},
      {"run.2/", eRecordKind::PngDirectory, "run.2/frame_00001.png", "run.2/frame_00012.png"},
      {".frames", eRecordKind::PngDirectory, ".frames/frame_00001.png", ".frames/frame_00012.png"},
  };
  for (const Row& row : rows) {
    cRecordTarget target;
    std::string error;
    const bool ok = parseRecordTarget(row.path, target, error);
    EXPECT_EQ(ok, row.kind != eRecordKind::None) << row.path;
    if (!ok) {
      EXPECT_FALSE(error.empty()) << row.path;
      EXPECT_EQ(error.find('\n'), std::string::npos) << row.path;
      continue;
    }
    EXPECT_EQ(target.kind, row.kind) << row.path;
    if (row.kind == eRecordKind::Video) continue;
    std::string name;
    recordFileName(target, 1, name);
    EXPECT_EQ(name, row.first) << row.path;
    recordFileName(target, 12, name);
    EXPECT_EQ(name, row.twelfth) << row.path;
  }
}

TEST(FrameRecorder, DirectoriesAreMadeAndPathsThatCannotHoldFilesAreRefused) {
  namespace fs = std::filesystem;
  const std::string made = scratchPath("record_made");
  fs::remove_all(made);
  cRecordTarget target;
  std::string error;
  ASSERT_TRUE(parseRecordTarget(made, target, error));
  ASSERT_TRUE(prepareRecordTarget(target, error)) << error;
  EXPECT_TRUE(fs::is_directory(made));
  // A name with an ending is refused as a new directory but taken when the directory is there.
  const std::string dotted = scratchPath("record_frames.v2");
  fs::remove_all(dotted);
  EXPECT_FALSE(parseRecordTarget(dotted, target, error));
  fs::create_directories(dotted);
  EXPECT_TRUE(parseRecordTarget(dotted, target, error)) << error;

  const std::string file = scratchPath("record_plain_file");
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Root may write anywhere, so the refusals use paths that are not directories at all.
  const std::string refused[] = {file, file + "/sub", file + "/f_%03d.png", file + "/movie.mp4",
                                 "/nonexistent-dir/deeper/shots"};
  for (const std::string& path : refused) {
    ASSERT_TRUE(parseRecordTarget(path, target, error)) << path;
    EXPECT_FALSE(prepareRecordTarget(target, error)) << path;
    EXPECT_NE(error.find("/"), std::string::npos) << error;  // names the directory
  }
}

TEST(FrameRecorder, VideoFrameRateFollowsTheFixedStep) {
  EXPECT_DOUBLE_EQ(recordingFrameRate(0), 50.0);
  EXPECT_DOUBLE_EQ(recordingFrameRate(20), 50.0);
  EXPECT_DOUBLE_EQ(recordingFrameRate(40), 25.0);
  EXPECT_DOUBLE_EQ(recordingFrameRate(3), 1000.0 / 3.0);
}

}  // namespace
