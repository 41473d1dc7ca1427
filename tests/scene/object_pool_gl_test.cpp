// Objects in the engine's pool with a real context: what deleting one leaves to the others, and
// that an object is drawn once it is switched on and wherever a fixed object sits.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/frame_passes.h"
#include "app/main_loop.h"
#include "commands/dispatcher.h"
#include "render/gl_extensions.h"
#include "render/textures.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/object.h"
#include "scene/object_commands.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

// A square of two triangles facing +z, 2 units wide.
constexpr char kSquareObj[] =
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";

using IsProgram = GLboolean(APIENTRY*)(GLuint);

struct ObjectPoolGlTest : ::testing::Test {
  cEngine& e = glEngine();
  std::string dir;
  char savedDataPath[kPathSize] = {};

  void SetUp() override {
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = scratchPath(std::string("object_pool_") + test) + "/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "square.obj") << kSquareObj;
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
    placeCamera(0.0f, 0.0f, 0.0f, 0.0f);
  }
  void TearDown() override {
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    deleteAllLights(e);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    placeCamera(0.0f, 0.0f, 0.0f, 0.0f);
  }

  void placeCamera(float x, float y, float z, float yaw) {
    e.viewTranslate[0] = -x;
    e.viewTranslate[1] = -y;
    e.viewTranslate[2] = -z;
    e.viewRotate[0] = e.viewRotate[2] = 0.0f;
    e.viewRotate[1] = yaw;
    markViewChanged(e);
  }

  int loadSquare(float x, float y, float z) {
    const int position = createObject(e, "square");
    cObject* object = objectAt(e, position);
    EXPECT_NE(object, nullptr);
    if (!object) return -1;
    object->position[0] = x;
    object->position[1] = y;
    object->position[2] = z;
    updateTransform(*object);
    object->updateFlag = 1;
    return position;
  }

  void send(int position, const char* word, float a1) {
    cCommandTarget target;
    target.engine = &e;
    target.entity = objectAt(e, position);
    cCommandValues values;
    values.args[0] = a1;
    int32_t result = 0;
    ASSERT_EQ(objectCommands(target, word, values, result), 0) << word;
  }

  // Primitives the opaque pass draws in one whole frame.
  int drawFrame() {
    e.primitiveCount = 0;
    setupMonoView(e);
    drawOpaquePass(e);
    const int drawn = e.primitiveCount;
    presentFrame(e);
    return drawn;
  }

  int usedTextures() const {
    int used = 0;
    for (const cTexture& t : e.textures) used += t.used;
    return used;
  }
};

TEST_F(ObjectPoolGlTest, AnObjectIsDrawnOnceSwitchedOnAndWhereverItIsFixed) {
  const int square = loadSquare(0.0f, 0.0f, -10.0f);
  ASSERT_GE(square, 0);
  cObject& object = *objectAt(e, square);

  // Frames drawn while it is off clear its flag; switching it on must still test it.
  EXPECT_EQ(drawFrame(), 0);
  EXPECT_EQ(drawFrame(), 0);
  send(square, "active", 1.0f);
  EXPECT_EQ(drawFrame(), 2) << "switched on after frames without it";

  // Fixed objects: drawn around the camera or in eye space, whatever the camera does.
  struct Case {
    const char* what;
    int16_t fixedMode;
    float cameraZ, cameraYaw;
  };
  const Case cases[] = {
      {"placed in the world, in view", 0, 0.0f, 0.0f},
      {"screen-fixed, camera turned away", 2, 0.0f, 180.0f},
      {"around the camera, camera far beyond its world box", 1, -5000.0f, 0.0f},
  };
  for (const Case& c : cases) {
    object.fixedMode = c.fixedMode;
    placeCamera(0.0f, 0.0f, c.cameraZ, c.cameraYaw);
    EXPECT_EQ(drawFrame(), 2) << c.what;
  }
  object.fixedMode = 0;
  placeCamera(0.0f, 0.0f, 0.0f, 180.0f);
  EXPECT_EQ(drawFrame(), 0) << "a world object behind the camera is still culled";
}

TEST_F(ObjectPoolGlTest, DeletingAnObjectLeavesOthersWhatTheyStillUse) {
  const auto isProgram = reinterpret_cast<IsProgram>(SDL_GL_GetProcAddress("glIsProgram"));
  ASSERT_NE(isProgram, nullptr);
  ASSERT_NE(ext::glCreateProgram, nullptr);
  const int first = loadSquare(0.0f, 0.0f, -10.0f), second = loadSquare(3.0f, 0.0f, -10.0f);
  ASSERT_GE(second, 0);

  // One loaded program given to both: it goes with the last of them.
  const GLuint program = ext::glCreateProgram();
  objectAt(e, first)->glslProgram = int32_t(program);
  objectAt(e, second)->glslProgram = int32_t(program);
  deleteObject(e, first);
  EXPECT_TRUE(isProgram(program)) << "still used by the second object";

  // A light following the deleted object stays put when another object takes its position.
  const int lamp = loadSquare(50.0f, 60.0f, -70.0f);
  const int light = createLight(e);
  ASSERT_GE(light, 0);
  attachLight(*lightAt(e, light), lamp);
  objectAt(e, lamp)->active = 1;
  drawFrame();
  updateLights(e);
  float before[4];
  std::memcpy(before, lightAt(e, light)->glPosition, sizeof before);
  deleteObject(e, lamp);
  const int successor = loadSquare(-300.0f, 50.0f, -900.0f);
  ASSERT_EQ(successor, lamp) << "the freed position is reused";
  objectAt(e, successor)->active = 1;
  drawFrame();
  updateLights(e);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lightAt(e, light)->glPosition[i], before[i]) << i;

  deleteObject(e, second);
  EXPECT_FALSE(isProgram(program)) << "the last user deleted it";
}

TEST_F(ObjectPoolGlTest, CubeMapsGoWithTheirObjectAndTheSceneKeepsOne) {
  // Every face of the object's and of the scene's cube map: one small PNG of the test corpus.
  const std::string png = std::string(KALVERO_SOURCE_DIR) + "/tests/fuzz/corpus/image_decode/rgb_2x2.png";
  for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"}) {
    for (const char* base : {"square_CUBEMAP", "CUBEMAP"}) {
      std::filesystem::copy_file(png, dir + base + face + ".png", std::filesystem::copy_options::overwrite_existing);
    }
  }
  // Entry 0 means "no texture"; start-up gives it to the font, which this engine has not loaded.
  const bool holdEntryZero = !e.textures[0].used;
  if (holdEntryZero) {
    loadTexture(e, "square_CUBEMAP_right", GL_REPEAT);
    ASSERT_TRUE(e.textures[0].used);
  }
  const int before = usedTextures();
  for (int round = 0; round < 3; ++round) {
    const int square = loadSquare(0.0f, 0.0f, -10.0f);
    ASSERT_GT(objectAt(e, square)->cubeMap, 0) << "the object's own cube map was found";
    EXPECT_EQ(usedTextures(), before + 1);
    deleteObject(e, square);
    EXPECT_EQ(usedTextures(), before) << "round " << round;
  }
  const int savedEnvironment = e.envCubeMap;
  for (int round = 0; round < 3; ++round) {
    ASSERT_GT(loadCubeMap(e, "CUBEMAP", true), 0);
    EXPECT_EQ(usedTextures(), before + 1) << "a new environment replaces the old, round " << round;
  }
  deleteTexture(e, e.envCubeMap);
  e.envCubeMap = savedEnvironment;
  if (holdEntryZero) deleteTexture(e, 0);
}

}  // namespace
