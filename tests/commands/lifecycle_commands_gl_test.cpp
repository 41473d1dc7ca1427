// Load, new, delete and status through the dispatcher with the real engine: what a load makes of
// the files in a data directory of the test's own, the camera and key queries after scene
// commands and real input, and the picked object of a drawn frame.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_passes.h"
#include "app/sdl_events.h"
#include "commands/dispatcher.h"
#include "commands/script_runner.h"
#include "platform/platform.h"
#include "render/textures.h"
#include "scene/lights.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

constexpr int kScene = 0, kObject = 1, kLoad = 50, kDelete = 51, kNew = 52, kStatus = 53;

const char kTriangleObj[] = "v -10 -10 0\nv 10 -10 0\nv 0 10 0\nf 1 2 3\n";

void writePng(const std::string& path) { ASSERT_TRUE(writeFlatPng(path, 128, 128, 128)) << path; }

struct LifecycleGlTest : ::testing::Test {
  cEngine& e = glEngine();
  cScriptRunner runner;
  std::string dir;
  char savedDataPath[kPathSize] = {};
  std::vector<int> objects;

  void SetUp() override {
    pumpMessages();
    runner.engine = &e;
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = scratchPath(std::string("lifecycle_") + test) + "/";
    std::filesystem::create_directories(dir);
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
    // Entry 0 means "no texture"; at start-up the font takes it, here a stand-in does.
    deleteAllTextures(e);
    writePng(dir + "entry0.png");
    ASSERT_EQ(loadTexture(e, "entry0", GL_REPEAT), 0);
    e.pointerState = 0;
  }

  void TearDown() override {
    pumpMessages();
    for (int position : objects) deleteObject(e, position);
    deleteAllTextures(e);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    for (float& v : e.viewTranslate) v = 0.0f;
    for (float& v : e.viewRotate) v = 0.0f;
    e.pointerState = 0;
  }

  void writeText(const std::string& name, const char* text) { std::ofstream(dir + name) << text; }

  // The record's status (0 handled, else not) and its result.
  int run(int kind, const char* name, float x, int32_t& result, float a1 = 0, float a2 = 0, float a3 = 0) {
    cCommandValues values;
    values.index = x;
    values.args[0] = a1;
    values.args[1] = a2;
    values.args[2] = a3;
    result = 12345;
    return dispatchCommand(runner, kind, name, values, result);
  }
  int32_t answer(int kind, const char* name, float x, float a1 = 0, float a2 = 0, float a3 = 0) {
    int32_t result = 0;
    EXPECT_EQ(run(kind, name, x, result, a1, a2, a3), 0) << kind << " " << name;
    return result;
  }
  int32_t loadObject(const char* name) {
    const int32_t position = answer(kLoad, name, 0.0f);
    if (position >= 0) objects.push_back(position);
    return position;
  }
};

// Models come first in the probe order, then images; a name with neither is not handled.
TEST_F(LifecycleGlTest, LoadMakesAnObjectBeforeAnImage) {
  writeText("ship.obj", kTriangleObj);
  writePng(dir + "ship.png");
  writePng(dir + "flag.png");

  const int32_t ship = loadObject("ship");
  ASSERT_GE(ship, 0);
  const cObject* object = objectAt(e, ship);
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->name, "ship");
  EXPECT_EQ(object->groupCount, 1);
  EXPECT_EQ(findTexture(e, "ship"), -1) << "the image was not loaded";
  EXPECT_TRUE(std::filesystem::exists(dir + "ship.gfx")) << "the import wrote its model file";

  // The model file written beside the source is now found first, and still makes an object.
  const int32_t again = loadObject("ship");
  ASSERT_GE(again, 0);
  EXPECT_NE(again, ship);
  EXPECT_EQ(objectAt(e, again)->groupCount, 1);

  const int32_t flag = answer(kLoad, "flag", 0.0f);
  EXPECT_GT(flag, 0);
  EXPECT_EQ(findTexture(e, "flag"), flag);

  int32_t result = 0;
  EXPECT_NE(run(kLoad, "nothing", 0.0f, result), 0);
  EXPECT_EQ(result, -1) << "not found must not look like object 0";
}

// A full table: a load gives its failure value and one log line says why, once, however often
// the script tries; once a load has found room again, the next full table is said again.
TEST_F(LifecycleGlTest, AFullTableIsSaidOnceAndLoadGivesItsFailure) {
  writeText("pebble.obj", kTriangleObj);
  writePng(dir + "spot.png");
  const std::string logPath = dir + "full.log";
  ASSERT_TRUE(openLogFile(logPath.c_str()));
  while (loadObject("pebble") >= 0) {
  }
  for (int extra = 0; extra < 3; ++extra) EXPECT_EQ(answer(kLoad, "pebble", 0.0f), -1);
  std::vector<int> filler;
  for (int t; (t = createRenderTexture(e, nullptr, 4, 4, GL_CLAMP)) != 0;) filler.push_back(t);
  for (int extra = 0; extra < 3; ++extra) EXPECT_EQ(answer(kLoad, "spot", 0.0f), 0);
  deleteObject(e, objects.back());
  objects.pop_back();
  ASSERT_GE(loadObject("pebble"), 0);
  EXPECT_EQ(answer(kLoad, "pebble", 0.0f), -1);
  closeLogFile();
  for (int t : filler) deleteTexture(e, t);

  std::ifstream in(logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.find("is full") != std::string::npos) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "load pebble: the object table (999 objects) is full; load gives -1");
  EXPECT_EQ(lines[1], "load spot: the texture table (255 entries) is full; load gives 0");
  EXPECT_EQ(lines[2], lines[0]);
}

TEST_F(LifecycleGlTest, LoadingAnImageAgainReturnsItsEntry) {
  writePng(dir + "stone.png");
  const int32_t first = answer(kLoad, "stone", 0.0f);
  ASSERT_GT(first, 0);
  const GLuint glName = e.textures[first].glName;
  int used = 0;
  for (const cTexture& texture : e.textures) used += texture.used ? 1 : 0;
  EXPECT_EQ(answer(kLoad, "stone", 0.0f), first);
  int usedAfter = 0;
  for (const cTexture& texture : e.textures) usedAfter += texture.used ? 1 : 0;
  EXPECT_EQ(usedAfter, used);
  EXPECT_EQ(e.textures[first].glName, glName);
}

// The camera keeps x and y of the position it is given negated; queries truncate.
TEST_F(LifecycleGlTest, CameraQueriesReadTheStoredView) {
  answer(kScene, "position", 100.0f, 20.7f, 30.0f);
  answer(kScene, "rotation", 10.0f, -20.9f, 30.0f);
  const struct {
    const char* query;
    int32_t expected;
  } rows[] = {
      {"cCamPX", -100}, {"cCamPY", -20}, {"cCamPZ", 30}, {"cCamRX", -10}, {"cCamRY", -20}, {"cCamRZ", 30},
  };
  for (const auto& row : rows) EXPECT_EQ(answer(kStatus, row.query, 0.0f), row.expected) << row.query;
}

TEST_F(LifecycleGlTest, ObjectQueriesReadTheStoredTransform) {
  writeText("ship.obj", kTriangleObj);
  const int32_t ship = loadObject("ship");
  ASSERT_GE(ship, 0);
  EXPECT_EQ(answer(kStatus, "cObject", float(ship)), 0) << "new objects are inactive";
  answer(kObject, "active", float(ship), 1.0f);
  answer(kObject, "position", float(ship), 1.5f, -2.5f, 3.0f);
  answer(kObject, "rotation", float(ship), 0.0f, 45.0f, 90.0f);
  const struct {
    const char* query;
    int32_t expected;
  } rows[] = {
      {"cObject", 1}, {"cObjPX", 1}, {"cObjPY", -2}, {"cObjPZ", -3}, {"cObjRX", 0}, {"cObjRY", 45}, {"cObjRZ", -90},
  };
  for (const auto& row : rows) EXPECT_EQ(answer(kStatus, row.query, float(ship)), row.expected) << row.query;
  EXPECT_EQ(answer(kStatus, "cObjPZ", float(ship + 1)), 0) << "empty slot";

  EXPECT_EQ(answer(kDelete, "cObject", float(ship)), 1);
  objects.clear();
  EXPECT_EQ(objectAt(e, ship), nullptr);
  EXPECT_EQ(answer(kStatus, "cObject", float(ship)), 0);
}

// pointerState holds the last key until a button is pressed or released.
TEST_F(LifecycleGlTest, KeyStateFollowsRealInput) {
  pushKey(SDLK_UP);
  pumpMessages();
  EXPECT_EQ(answer(kStatus, "keystate", 38.0f), 1);
  EXPECT_EQ(answer(kStatus, "keystate", 40.0f), 0);
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
  pumpMessages();
  EXPECT_EQ(answer(kStatus, "keystate", 38.0f), 0);
  EXPECT_EQ(answer(kStatus, "keystate", -1.0f), 1);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10);
  pumpMessages();
  EXPECT_EQ(answer(kStatus, "keystate", 0.0f), 1);
}

// The picked object comes from the depth under the centre of the last drawn frame.
TEST_F(LifecycleGlTest, SelectionIsTheObjectUnderTheScreenCentre) {
  writeText("ship.obj", kTriangleObj);
  const int32_t ship = loadObject("ship");
  ASSERT_GE(ship, 0);
  answer(kObject, "active", float(ship), 1.0f);
  answer(kScene, "position", 0.0f, 0.0f, -60.0f);  // at z = 60, facing the triangle
  for (const float shipX : {0.0f, 40.0f}) {
    answer(kObject, "position", float(ship), shipX, 0.0f, 0.0f);
    glPushAttrib(GL_ALL_ATTRIB_BITS);  // the passes' GL state goes back for later tests
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    glPopClientAttrib();
    glPopAttrib();
    EXPECT_EQ(answer(kStatus, "selection", 0.0f), shipX == 0.0f ? ship : -1) << shipX;
  }
}

TEST_F(LifecycleGlTest, DeletingAbsentEntitiesAnswersOne) {
  const struct {
    const char* name;
    float x;
  } rows[] = {{"cRadio", 0.0f}, {"cObject", 7.0f}, {"cObject", 999.0f}, {"cLight", -3.0f}, {"cParticle", 2.0f}};
  for (const auto& row : rows) EXPECT_EQ(answer(kDelete, row.name, row.x), 1) << row.name << " " << row.x;
  int32_t result = 0;
  EXPECT_NE(run(kDelete, "cSpaceship", 0.0f, result), 0);
}

TEST_F(LifecycleGlTest, NewLightFollowsTheObjectGiven) {
  const int32_t light = answer(kNew, "cLight", 4.0f);
  ASSERT_GE(light, 0);
  EXPECT_EQ(lightAt(e, light)->object, 4);
  EXPECT_EQ(answer(kStatus, "cLight", float(light)), 0) << "a new light is off";
  answer(6, "active", float(light), 1.0f);
  EXPECT_EQ(answer(kStatus, "cLight", float(light)), 1);
  EXPECT_EQ(answer(kDelete, "cLight", float(light)), 1);
  EXPECT_EQ(answer(kStatus, "cLight", float(light)), 0);
}

}  // namespace
