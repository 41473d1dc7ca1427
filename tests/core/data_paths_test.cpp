/*
 * Tests how the executable's path becomes the engine's directory and its Data directory, falling
 * back to "/" when there is no directory or no room to append "Data/". They also check which base
 * names pass the safety check. Other cases cover the search order of the user's directory, the
 * script's directory and the built-in data, the path writes go to, and the text describing the
 * search. Each search test gets its own scratch tree named after the test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/data_paths.h"
#include "support/test_support.h"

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
    // Pre-filling both buffers with "x" shows when the function leaves one of them unwritten.
    char exeDir[kPathSize] = "x";
    char dataPath[kPathSize] = "x";
    dataPathsFor(row.executable, exeDir, dataPath);
    EXPECT_STREQ(exeDir, row.exeDir) << row.executable;
    EXPECT_STREQ(dataPath, row.dataPath) << row.executable;
  }
}

TEST(DataPaths, DirectoriesThatLeaveNoRoomForDataAreRefused) {
  // The executable's directory "/" + (kPathSize-6) characters + "/" is kPathSize-4 long. Adding
  // "Data/" makes kPathSize+1 characters, too long for the buffer, so both outputs fall back to
  // "/".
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
  // A length above 1 rules out the "/" fallback.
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
  // Names are refused when empty, when they contain either slash, or when they contain ".."
  // anywhere, as "x..y" shows; null is refused too.
  for (const Row& row : rows) EXPECT_EQ(isSafeBaseName(row.name), row.safe) << row.name;
  EXPECT_FALSE(isSafeBaseName(nullptr));
}

}  // namespace

namespace {

struct DataSearchTest : ::testing::Test {
  cEngine engine;
  std::string user;
  std::string builtin;
  void SetUp() override {
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A root per test name keeps the tests' files apart.
    const std::string root = scratchPath(std::string("data_search_") + test);
    std::filesystem::remove_all(root);
    user = root + "/user/";
    builtin = root + "/builtin/";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(builtin);
    std::snprintf(engine.dataPath, kPathSize, "%s", builtin.c_str());
    std::snprintf(engine.userDataPath, kPathSize, "%s", user.c_str());
  }
  // The contents do not matter; these tests only look at which path the search picks.
  static void touch(const std::string& path) { std::ofstream(path) << "x"; }
};

TEST_F(DataSearchTest, TheUsersDirectoryIsSearchedWholeBeforeTheBuiltInOne) {
  touch(builtin + "ast1.gfx");
  touch(builtin + "ast1.obj");
  touch(user + "ast1.obj");
  touch(builtin + "sky.png");
  const char* const chain[] = {"gfx", "3ds", "obj"};
  char path[kPathSize];
  // The user's obj wins over the built-in gfx: every format in one directory before the next.
  EXPECT_EQ(findDataFile(engine, "ast1", chain, 3, path), 2);
  EXPECT_EQ(std::string(path), user + "ast1.obj");
  ASSERT_TRUE(findDataFile(engine, "sky", "png", path)) << "the built-in data stays the fallback";
  EXPECT_EQ(std::string(path), builtin + "sky.png");
  EXPECT_FALSE(findDataFile(engine, "nothing", "png", path));
  // A miss leaves the output path empty.
  EXPECT_STREQ(path, "");

  ASSERT_TRUE(writableDataPath(engine, "ast1", "gfx", path));
  EXPECT_EQ(std::string(path), user + "ast1.gfx");
  EXPECT_EQ(dataSearchDescription(engine), user + " or " + builtin);

  engine.userDataPath[0] = '\0';  // no --data: everything as before
  // With no user directory, the built-in gfx at index 0 wins again.
  EXPECT_EQ(findDataFile(engine, "ast1", chain, 3, path), 0);
  EXPECT_EQ(std::string(path), builtin + "ast1.gfx");
  ASSERT_TRUE(writableDataPath(engine, "screen1", "png", path));
  EXPECT_EQ(std::string(path), builtin + "screen1.png");
  EXPECT_EQ(dataSearchDescription(engine), builtin);
}

TEST_F(DataSearchTest, TheUsersDirectoryMustExistAndBecomesAbsoluteWithASlash) {
  char out[kPathSize];
  std::string error;
  // The path is given without its trailing slash, and the result is canonical with a slash added.
  ASSERT_TRUE(userDataPathFor(user.substr(0, user.size() - 1).c_str(), out, error)) << error;
  EXPECT_EQ(std::string(out), std::filesystem::canonical(user).string() + "/");
  EXPECT_FALSE(userDataPathFor((user + "missing").c_str(), out, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  touch(user + "a_file");
  EXPECT_FALSE(userDataPathFor((user + "a_file").c_str(), out, error)) << "a file is not a directory";
  EXPECT_FALSE(userDataPathFor("", out, error));
}

// The script's own directory comes after the user's and before the built-in one, is searched
// once when it is one of them, and is never written to.
TEST_F(DataSearchTest, TheScriptsDirectoryIsSearchedBetweenTheUsersAndTheBuiltInOne) {
  // The project directory sits beside the user's, reached through "..".
  const std::string project = user + "../project/";
  std::filesystem::create_directories(project);
  touch(project + "demo.ks");
  char scriptDir[kPathSize];
  ASSERT_TRUE(scriptDataPathFor((project + "demo.ks").c_str(), scriptDir));
  const std::string projectDir = std::filesystem::canonical(project).string() + "/";
  EXPECT_EQ(std::string(scriptDir), projectDir);
  std::snprintf(engine.scriptDataPath, kPathSize, "%s", scriptDir);

  touch(project + "ship.obj");
  touch(builtin + "ship.gfx");
  touch(user + "sky.png");
  touch(project + "sky.png");
  char path[kPathSize];
  const char* const chain[] = {"gfx", "3ds", "obj"};
  // The user's directory has no "ship", so the script's directory and its obj come before the
  // built-in gfx.
  EXPECT_EQ(findDataFile(engine, "ship", chain, 3, path), 2);
  EXPECT_EQ(std::string(path), projectDir + "ship.obj");
  ASSERT_TRUE(findDataFile(engine, "sky", "png", path));
  EXPECT_EQ(std::string(path), user + "sky.png");
  // Writes still go to the user's directory and never to the script's directory.
  ASSERT_TRUE(writableDataPath(engine, "ship", "gfx", path));
  EXPECT_EQ(std::string(path), user + "ship.gfx");
  EXPECT_EQ(dataSearchDescription(engine), user + " or " + projectDir + " or " + builtin);

  std::snprintf(engine.scriptDataPath, kPathSize, "%s", user.c_str());  // a script inside --data
  // A script directory equal to the user's appears only once in the description.
  EXPECT_EQ(dataSearchDescription(engine), user + " or " + builtin);
  EXPECT_FALSE(scriptDataPathFor((user + "missing/demo.ks").c_str(), scriptDir));
  EXPECT_FALSE(scriptDataPathFor("", scriptDir));
}

}  // namespace
