// The skybox on the headless context: its commands through the dispatcher (the first value in
// the record's index), the six faces loaded by name, and what the opaque pass puts on screen as
// the camera turns and moves, read back with glReadPixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/frame_passes.h"
#include "commands/dispatcher.h"
#include "commands/gl_pixels.h"
#include "commands/lifecycle_commands.h"
#include "commands/script_runner.h"
#include "entities/skybox.h"
#include "render/textures.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

// Face colours in the loader's order: top, bottom, left, right, back, front.
const char* const kFaceSuffixes[6] = {"_top", "_bottom", "_left", "_right", "_back", "_front"};
// Each face has its own flat colour, in the same order as kFaceSuffixes and the enum, so one
// read-back pixel tells which face is in view.
const cPixel kFaceColours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                {255, 255, 0, 255}, {0, 255, 255, 255}, {200, 100, 50, 255}};
enum { kTop, kBottom, kLeft, kRight, kBack, kFront };

// The engine from glEngine() is shared across tests. SetUp saves the data path and view translate
// and rotate, and TearDown restores them after deleting the skybox and its face textures.
struct SkyboxGlTest : ::testing::Test {
  cEngine& e = glEngine();
  cScriptRunner runner;
  std::string dir;
  char savedDataPath[kPathSize];
  float savedTranslate[3] = {}, savedRotate[3] = {};
  TexIndex placeholder = -1;

  void SetUp() override {
    // Entry 0 means "no texture": hold it as the font does in a running engine, so that the
    // faces land on entries a user can tell from a failure.
    if (!e.textures[0].used) {
      const uint8_t pixel[3] = {};
      // placeholder stays -1 when entry 0 was already in use, so TearDown deletes entry 0 only
      // when this test made it.
      placeholder = createRenderTexture(e, pixel, 1, 1, GL_CLAMP_TO_EDGE);
      ASSERT_EQ(placeholder, 0);
    }
    runner.engine = &e;
    // Each test starts with no skybox, since kind 52 answers 0 while one exists.
    deleteSkybox(e);
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    std::memcpy(savedTranslate, e.viewTranslate, sizeof savedTranslate);
    std::memcpy(savedRotate, e.viewRotate, sizeof savedRotate);
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
    // The scratch directory is named after the test so no two tests share face files. The data
    // path points there so that "sky" loads these six PNGs.
    dir = scratchPath(std::string("skybox_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
    std::filesystem::create_directories(dir);
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
    for (int face = 0; face < 6; ++face) {
      const cPixel& c = kFaceColours[face];
      // The files are named sky_top.png through sky_front.png.
      ASSERT_TRUE(writeFlatPng(dir + "sky" + kFaceSuffixes[face] + ".png", uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)));
    }
  }
  void TearDown() override {
    deleteSkybox(e);
    for (const char* suffix : kFaceSuffixes) {
      const TexIndex index = findTexture(e, (std::string("sky") + suffix).c_str());
      if (index > 0) deleteTexture(e, index);
    }
    if (placeholder == 0) deleteTexture(e, 0);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    std::memcpy(e.viewTranslate, savedTranslate, sizeof savedTranslate);
    std::memcpy(e.viewRotate, savedRotate, sizeof savedRotate);
  }

  // Returns the dispatcher's status; the result goes to `result` when asked for.
  int dispatch(int kind, const char* name, float x = 0, float a1 = 0, float a2 = 0, int32_t* result = nullptr) {
    cCommandValues values;
    values.index = x;
    values.args[0] = a1;
    values.args[1] = a2;
    int32_t scratch = 0;
    // With no result pointer given, the result goes to a local and is dropped.
    return dispatchCommand(runner, kind, name, values, result ? *result : scratch);
  }
  int32_t resultOf(int kind, const char* name, float x = 0) {
    // The result is preset to -12345 so a result left unwritten shows in a failure.
    int32_t result = -12345;
    dispatch(kind, name, x, 0, 0, &result);
    return result;
  }

  void activeSkybox() {
    // As the lifecycle test shows, kind 52 creates the skybox, 51 deletes it and 53 answers its
    // active flag. Kind 7 carries the skybox's own words.
    ASSERT_EQ(resultOf(52, "cSkybox"), 1);
    ASSERT_EQ(dispatch(7, "sky"), 0);
    ASSERT_EQ(dispatch(7, "active", 1), 0);
  }

  // The middle of the window after an empty scene's opaque pass.
  cPixel drawnAt(int x, int y) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Depth is cleared too, so the depth test can read 1.0 wherever nothing wrote depth.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    return readBackPixel(x, y);
  }
  cPixel drawnMiddle() { return drawnAt(e.viewWidth / 2, e.viewHeight / 2); }
};

TEST_F(SkyboxGlTest, LifecycleAndCommandValues) {
  // Skybox commands with no skybox still answer 0.
  EXPECT_EQ(dispatch(7, "active", 1), 0) << "no skybox: ignored";
  EXPECT_EQ(resultOf(53, "cSkybox"), 0);
  EXPECT_EQ(resultOf(52, "cSkybox"), 1);
  EXPECT_EQ(resultOf(52, "cSkybox"), 0) << "only one skybox";
  cSkybox* skybox = skyboxOf(e);
  ASSERT_NE(skybox, nullptr);
  // The default half size is the far clip plane cut to an integer and halved.
  EXPECT_EQ(skybox->halfSize, int(e.farClip) / 2);
  EXPECT_EQ(skybox->active, 0);

  // 0.9 truncates to 0, so the skybox stays inactive.
  EXPECT_EQ(dispatch(7, "active", 0.9f), 0);
  EXPECT_EQ(skybox->active, 0);
  EXPECT_EQ(dispatch(7, "active", 1), 0);
  EXPECT_EQ(resultOf(53, "cSkybox"), 1);
  const struct {
    float value;
    int half;
  } sizes[] = {{7, 3}, {-7, -3}, {1000, 500}};
  for (const auto& row : sizes) {
    EXPECT_EQ(dispatch(7, "size", row.value), 0);
    EXPECT_EQ(skybox->halfSize, row.half) << row.value;
  }
  EXPECT_EQ(dispatch(7, "rotation", 10, 20, 30), 0);
  EXPECT_EQ(skybox->rotation[0], 10.0f);
  EXPECT_EQ(skybox->rotation[2], 30.0f);
  EXPECT_EQ(dispatch(7, "color", 1, 0, 0), 0);
  const float red[4] = {1, 0, 0, 1};
  EXPECT_TRUE(std::equal(red, red + 4, skybox->colour));

  EXPECT_EQ(dispatch(7, "sky"), 0);
  // The faces occupy six consecutive entries from textureBase, in loader order: top at the base,
  // front at base + 5.
  EXPECT_STREQ(e.textures[skybox->textureBase].name, "sky_top");
  EXPECT_STREQ(e.textures[skybox->textureBase + 5].name, "sky_front");
  // With no "nothere" files the word answers 1 and textureBase falls back to 0.
  EXPECT_EQ(dispatch(7, "nothere"), 1) << "faces that do not load leave the word unhandled";
  EXPECT_EQ(skybox->textureBase, 0);

  EXPECT_EQ(resultOf(51, "cSkybox"), 1);
  EXPECT_EQ(skyboxOf(e), nullptr);
  EXPECT_EQ(resultOf(53, "cSkybox"), 0);
  EXPECT_EQ(resultOf(52, "cSkybox"), 1);
  // Deleting all entities removes the skybox as well.
  deleteAllEntities();
  EXPECT_EQ(skyboxOf(e), nullptr);
}

TEST_F(SkyboxGlTest, TurnsWithTheCameraAndIgnoresItsPosition) {
  activeSkybox();
  // The unturned camera faces the front face. A turn of 90 degrees about y shows the right face,
  // 180 the back, and -90 about x the top.
  EXPECT_TRUE(nearPixel(drawnMiddle(), kFaceColours[kFront], 2, false)) << drawnMiddle();
  e.viewRotate[1] = 90.0f;
  EXPECT_TRUE(nearPixel(drawnMiddle(), kFaceColours[kRight], 2, false)) << drawnMiddle();
  e.viewRotate[1] = 180.0f;
  EXPECT_TRUE(nearPixel(drawnMiddle(), kFaceColours[kBack], 2, false)) << drawnMiddle();
  e.viewRotate[1] = 0.0f;
  e.viewRotate[0] = -90.0f;
  EXPECT_TRUE(nearPixel(drawnMiddle(), kFaceColours[kTop], 2, false)) << drawnMiddle();
  e.viewRotate[0] = 0.0f;

  // The same picture, pixel for pixel, from 1000 units away along each axis.
  const int points[][2] = {{5, 5}, {e.viewWidth / 3, e.viewHeight / 2}, {e.viewWidth - 3, e.viewHeight - 3}};
  cPixel before[3];
  for (int i = 0; i < 3; ++i) before[i] = drawnAt(points[i][0], points[i][1]);
  for (int axis = 0; axis < 3; ++axis) {
    e.viewTranslate[axis] = 1000.0f;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(nearPixel(drawnAt(points[i][0], points[i][1]), before[i], 0)) << axis << " " << i;
    }
    e.viewTranslate[axis] = 0.0f;
  }
}

TEST_F(SkyboxGlTest, TintAndExtraRotation) {
  activeSkybox();
  ASSERT_EQ(dispatch(7, "color", 0.5f, 1.0f, 0.0f), 0);
  // The front colour (200, 100, 50) times the tint (0.5, 1, 0) gives (100, 100, 0).
  EXPECT_TRUE(nearPixel(drawnMiddle(), cPixel{100, 100, 0, 255}, 2, false)) << drawnMiddle();
  ASSERT_EQ(dispatch(7, "color", 1, 1, 1), 0);
  // Turning the box -90 degrees shows the left face, where turning the camera 90 showed the right.
  ASSERT_EQ(dispatch(7, "rotation", 0, -90, 0), 0);  // the box turns instead of the camera
  EXPECT_TRUE(nearPixel(drawnMiddle(), kFaceColours[kLeft], 2, false)) << drawnMiddle();
}

TEST_F(SkyboxGlTest, NeverHidesObjectsDrawnAfterIt) {
  activeSkybox();
  // A half size of 2 puts the faces 2 units from the camera.
  ASSERT_EQ(dispatch(7, "size", 4), 0);  // far nearer than anything in the scene
  drawnMiddle();
  GLboolean depthTest = GL_FALSE, depthWrite = GL_FALSE;
  glGetBooleanv(GL_DEPTH_TEST, &depthTest);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  EXPECT_TRUE(depthTest && depthWrite) << "left on for the objects";
  float depth = 0.0f;
  glReadPixels(e.viewWidth / 2, e.viewHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  // Depth still holds the cleared 1.0 at the middle, although the skybox covered it.
  EXPECT_EQ(depth, 1.0f) << "the skybox wrote no depth";
}

TEST_F(SkyboxGlTest, AFaceSetNamedAgainIsTheRunLoadedBeforeAndShortHolesAreSkipped) {
  // A hole of two free entries below the free space: six faces do not fit there.
  const uint8_t pixel[3] = {};
  const TexIndex a = createRenderTexture(e, pixel, 1, 1, GL_CLAMP_TO_EDGE);
  const TexIndex b = createRenderTexture(e, pixel, 1, 1, GL_CLAMP_TO_EDGE);
  const TexIndex c = createRenderTexture(e, pixel, 1, 1, GL_CLAMP_TO_EDGE);
  // Three consecutive entries are made. Deleting the first two leaves a two-entry hole, too small
  // for six faces.
  ASSERT_TRUE(a > 0 && b == a + 1 && c == b + 1);
  deleteTexture(e, a);
  deleteTexture(e, b);
  auto usedEntries = [&] { return int(std::count_if(std::begin(e.textures), std::end(e.textures),
                                                    [](const cTexture& t) { return t.used != 0; })); };

  activeSkybox();
  const TexIndex base = skyboxOf(e)->textureBase;
  // The faces are expected above c, since six consecutive free entries are needed.
  EXPECT_GT(base, c);
  EXPECT_FALSE(e.textures[a].used || e.textures[b].used) << "the hole stays free";
  const int used = usedEntries();
  EXPECT_EQ(dispatch(7, "sky"), 0) << "named a second time";
  EXPECT_EQ(skyboxOf(e)->textureBase, base);
  ASSERT_EQ(resultOf(51, "cSkybox"), 1);
  ASSERT_EQ(resultOf(52, "cSkybox"), 1);
  EXPECT_EQ(dispatch(7, "sky"), 0) << "named by a new sky box";
  EXPECT_EQ(skyboxOf(e)->textureBase, base);
  // Naming "sky" again, even on a new skybox, reuses the same run and loads no extra entries.
  EXPECT_EQ(usedEntries(), used) << "nothing loaded twice";
  ASSERT_EQ(dispatch(7, "active", 1), 0);
  EXPECT_TRUE(nearPixel(drawnMiddle(), kFaceColours[kFront], 2, false)) << drawnMiddle();
  // Entry c is deleted here, since TearDown only removes the faces and the placeholder.
  deleteTexture(e, c);
}

}  // namespace
