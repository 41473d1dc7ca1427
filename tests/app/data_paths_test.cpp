/*
 * Checks how an executable path yields its directory and a Data/ directory beside it, with "/" for
 * both when there is no directory or too little room, that buildDataPaths does this for the
 * running program, and which base names isSafeBaseName accepts.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/data_paths.h"

namespace {

TEST(DataPaths, DirectoryOfTheExecutableAndDataBesideIt) {
  struct Row { const char* executable; const char* exeDir; const char* dataPath; };
  const Row rows[] = {
      {"/opt/demo/bin/kalvero", "/opt/demo/bin/", "/opt/demo/bin/Data/"},
      {"/kalvero", "/", "/Data/"},
      {"kalvero", "/", "/"},  // no directory at all: nothing sensible to build on
      {"", "/", "/"},
  };
  for (const Row& row : rows) {
    // Both buffers start as "x", so a call that left them untouched fails the comparison.
    char exeDir[kPathSize] = "x";
    char dataPath[kPathSize] = "x";
    dataPathsFor(row.executable, exeDir, dataPath);
    EXPECT_STREQ(exeDir, row.exeDir) << row.executable;
    EXPECT_STREQ(dataPath, row.dataPath) << row.executable;
  }
}

TEST(DataPaths, DirectoriesThatLeaveNoRoomForDataAreRefused) {
  // The directory "/ddd…/" is kPathSize - 4 characters, and adding "Data/" and the terminator
  // needs kPathSize + 2, so both outputs fall back to "/" although the directory alone would fit.
  std::string deep = "/" + std::string(kPathSize - 6, 'd') + "/kalvero";
  char exeDir[kPathSize];
  char dataPath[kPathSize];
  dataPathsFor(deep.c_str(), exeDir, dataPath);
  EXPECT_STREQ(exeDir, "/");
  EXPECT_STREQ(dataPath, "/");
}

TEST(DataPaths, BuildUsesTheRunningTestProgram) {
  cEngine engine;
  buildDataPaths(engine);
  std::string exeDir = engine.exeDir;
  ASSERT_GT(exeDir.size(), 1u);
  EXPECT_EQ(exeDir.back(), '/');
  EXPECT_EQ(std::string(engine.dataPath), exeDir + "Data/");
}

TEST(DataPaths, OnlyPlainBaseNamesAreSafe) {
  struct Row { const char* name; bool safe; };
  const Row rows[] = {
      {"ast1", true}, {"font.fnt", true}, {"sky_top", true},
      {"", false}, {"../etc/passwd", false}, {"a/b", false}, {"a\\b", false}, {"..", false},
      {"x..y", false}, {"/abs", false},
  };
  // "x..y" is refused too, so any "..", not only a whole path segment, makes a name unsafe.
  for (const Row& row : rows) EXPECT_EQ(isSafeBaseName(row.name), row.safe) << row.name;
  EXPECT_FALSE(isSafeBaseName(nullptr));
}

}  // namespace
