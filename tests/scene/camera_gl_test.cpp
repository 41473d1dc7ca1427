// The camera through the real message path: walking and its collision with object boxes, the
// focus cycle that picks the object under the screen centre from a drawn frame, dragging a
// focused object, the wireframe key, the orbit and Escape with the keyboard switched off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/frame_passes.h"
#include "app/sdl_events.h"
#include "commands/gl_pixels.h"
#include "commands/scene_commands.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

// A cube from -10 to 10 on every axis, faces wound counter-clockwise seen from outside.
const char kBoxObj[] =
    "v -10 -10 10\nv 10 -10 10\nv 10 10 10\nv -10 10 10\n"
    "v -10 -10 -10\nv 10 -10 -10\nv 10 10 -10\nv -10 10 -10\n"
    "f 1 2 3\nf 1 3 4\nf 6 5 8\nf 6 8 7\nf 2 6 7\nf 2 7 3\n"
    "f 5 1 4\nf 5 4 8\nf 4 3 7\nf 4 7 8\nf 5 6 2\nf 5 2 1\n";

struct CameraGlTest : ::testing::Test {
  cEngine& e = glEngine();
  char savedDataPath[kPathSize] = {};
  float savedMoveSpeed = 0.0f;
  int box = -1;

  void SetUp() override {
    pumpMessages();
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    savedMoveSpeed = e.moveSpeed;
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string dir = scratchPath(std::string("camera_") + test) + "/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "box.obj") << kBoxObj;
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
    placeCamera(0.0f, 0.0f, 50.0f, 0.0f, 0.0f);
    e.keyboardEnabled = 1;
    e.running = 1;
    e.focus = -1;
    e.pointerState = 0;
    e.cameraCollision = 0;
  }

  void TearDown() override {
    pumpMessages();
    if (box >= 0) deleteObject(e, box);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    placeCamera(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    e.moveSpeed = savedMoveSpeed;
    e.keyboardEnabled = 1;
    e.running = 1;
    e.focus = -1;
    e.cameraCollision = 0;
    e.orbitYaw = 90.0f;
    e.orbitPitch = 0.0f;
    runScene("draw", 1.0f);
  }

  // World position and turn of the camera (viewTranslate holds the negated position).
  void placeCamera(float x, float y, float z, float pitch, float yaw) {
    e.viewTranslate[0] = -x;
    e.viewTranslate[1] = -y;
    e.viewTranslate[2] = -z;
    e.viewRotate[0] = pitch;
    e.viewRotate[1] = yaw;
    e.viewRotate[2] = 0.0f;
  }
  float cameraX() const { return -e.viewTranslate[0]; }
  float cameraZ() const { return -e.viewTranslate[2]; }

  void runScene(const char* word, float x) {
    cCommandTarget target;
    target.engine = &e;
    cCommandValues values;
    values.index = x;
    int32_t result = 0;
    ASSERT_EQ(sceneCommands(target, word, values, result), 0) << word;
  }

  // The white box, active, at (x, y, z).
  cObject& makeBox(float x, float y, float z) {
    box = createObject(e, "box");
    EXPECT_GE(box, 0);
    cObject& object = *objectAt(e, box);
    EXPECT_EQ(object.groupCount, 1);
    setDiffuse(object, 1.0f, 1.0f, 1.0f);
    setOpacity(object, 1.0f);
    object.position[0] = x;
    object.position[1] = y;
    object.position[2] = z;
    updateTransform(object);
    object.active = 1;
    return object;
  }

  // What the main loop draws before input is handled: colour and depth of the view, the
  // frustum test result of every flagged object. The GL state the passes change is put back
  // for the tests that run after these in the same process.
  void drawFrame() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glDrawBuffer(GL_BACK);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    glPopClientAttrib();
    glPopAttrib();
  }

  void press(SDL_Keycode key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      pushKey(key);
      pumpMessages();
      drawFrame();
    }
  }
};

// Steps follow the camera's turn: x -= s sin(ry) cos(rx), z += s cos(ry) cos(rx), y += s sin(rx).
TEST_F(CameraGlTest, ArrowAndWheelStepsFollowTheCameraTurn) {
  struct Case {
    float pitch, yaw;
    float dx, dy, dz;  // change of viewTranslate for one forward step of 10
  };
  const Case cases[] = {
      {0, 0, 0, 0, 10},      {0, 90, -10, 0, 0},      {0, 180, 0, 0, -10},
      {30, 0, 0, 5, 8.66025f}, {0, -90, 10, 0, 0},    {90, 45, 0, 10, 0},
  };
  e.moveSpeed = 10.0f;
  for (const Case& c : cases) {
    for (int direction : {1, -1}) {
      for (bool wheel : {false, true}) {
        placeCamera(0.0f, 0.0f, 0.0f, c.pitch, c.yaw);
        if (wheel) {
          pushWheel(direction);
        } else {
          pushKey(direction > 0 ? SDLK_UP : SDLK_DOWN);
        }
        pumpMessages();
        const std::string what = std::to_string(c.pitch) + "," + std::to_string(c.yaw) +
                                 (direction > 0 ? " forward" : " back") + (wheel ? " wheel" : " key");
        EXPECT_NEAR(e.viewTranslate[0], direction * c.dx, 1e-4) << what;
        EXPECT_NEAR(e.viewTranslate[1], direction * c.dy, 1e-4) << what;
        EXPECT_NEAR(e.viewTranslate[2], direction * c.dz, 1e-4) << what;
      }
    }
  }
}

TEST_F(CameraGlTest, FocusKeyCyclesObjectOrbitAndFreeLook) {
  makeBox(0.0f, 0.0f, 0.0f);
  drawFrame();
  ASSERT_EQ(objectAt(e, box)->visible, 1);
  press(SDLK_c);
  EXPECT_EQ(e.focus, box);
  press(SDLK_c);
  EXPECT_EQ(e.focus, -2);
  press(SDLK_c);
  EXPECT_EQ(e.focus, -1);
  e.focus = -7;  // any value below -2 also returns to free look
  press(SDLK_c);
  EXPECT_EQ(e.focus, -1);
}

// Only an active object whose grown box holds the point under the centre is picked; without
// one, free look stays (and never jumps to the orbit).
TEST_F(CameraGlTest, FocusKeyWithoutAnObjectUnderTheCentreKeepsFreeLook) {
  struct Case {
    const char* what;
    float x, z;
    bool active;
    int expected;  // 1: the box, -1: free look
  };
  const Case cases[] = {
      {"centred", 0.0f, 0.0f, true, 1},
      {"beside the centre", 14.0f, 0.0f, true, -1},
      {"behind the camera", 0.0f, 100.0f, true, -1},
      {"inactive", 0.0f, 0.0f, false, -1},
  };
  for (const Case& c : cases) {
    cObject& object = makeBox(c.x, 0.0f, c.z);
    object.active = c.active ? 1 : 0;
    drawFrame();
    e.focus = -1;
    press(SDLK_c);
    EXPECT_EQ(e.focus, c.expected == 1 ? box : -1) << c.what;
    press(SDLK_c);
    EXPECT_EQ(e.focus, c.expected == 1 ? -2 : -1) << c.what;
    deleteObject(e, box);
    box = -1;
  }
}

TEST_F(CameraGlTest, DraggingTheFocusedObjectTurnsItAndADeletedOneIsSkipped) {
  cObject& object = makeBox(0.0f, 0.0f, 0.0f);
  const int focused = box;
  e.focus = focused;
  object.updateFlag = 0;
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  pushMotion(110, 95);
  pumpMessages();
  EXPECT_FLOAT_EQ(object.rotation[0], -5.0f);  // dy * turnSpeed
  EXPECT_FLOAT_EQ(object.rotation[1], 10.0f);  // dx * turnSpeed
  EXPECT_EQ(object.updateFlag, 1);
  // The matrix was rebuilt: x by -5, then y by 10, leaves cos(10 degrees) in its first element.
  const double ry = 10.0 * 3.14159265359 / 180.0;
  EXPECT_NEAR(object.modelMatrix[0], std::cos(ry), 1e-5);
  EXPECT_FLOAT_EQ(e.viewRotate[0], 0.0f);  // the camera did not turn
  EXPECT_FLOAT_EQ(e.viewRotate[1], 0.0f);
  pushMotion(110, 90);  // vertical motion alone still turns it
  pumpMessages();
  EXPECT_FLOAT_EQ(object.rotation[0], -10.0f);
  EXPECT_FLOAT_EQ(object.rotation[1], 10.0f);

  deleteObject(e, box);
  box = -1;
  pushMotion(130, 80);
  pumpMessages();
  EXPECT_EQ(e.focus, focused);
  EXPECT_FLOAT_EQ(e.viewRotate[1], 0.0f);
  EXPECT_EQ(e.lastPointerX, 130);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 130, 80);
  pumpMessages();
}

// The centre pixel lies inside the front face but off both triangles' edges, so it is lit only
// while the box is drawn filled.
TEST_F(CameraGlTest, DrawModeKeySwapsWireframeAndFilled) {
  cObject& object = makeBox(3.0f, 0.0f, 0.0f);
  const int cx = e.viewWidth / 2, cy = e.viewHeight / 2;
  drawFrame();
  EXPECT_GT(readBackPixel(cx, cy).r, 200);
  press(SDLK_d);
  EXPECT_EQ(e.drawMode, 1);
  EXPECT_EQ(object.drawMode, GLenum(GL_LINES));
  EXPECT_EQ(readBackPixel(cx, cy).r, 0);
  press(SDLK_d);
  EXPECT_EQ(e.drawMode, 4);
  EXPECT_EQ(object.drawMode, GLenum(GL_TRIANGLES));
  EXPECT_GT(readBackPixel(cx, cy).r, 200);
}

// Straight on, the camera stops where the face grown by 1 begins (the face itself is allowed);
// without collision it walks through.
TEST_F(CameraGlTest, WalkingIntoABoxStopsAtTheGrownFace) {
  makeBox(0.0f, 0.0f, 0.0f);
  e.moveSpeed = 1.0f;
  for (int collide : {1, 0}) {
    placeCamera(0.0f, 0.0f, 50.0f, 0.0f, 0.0f);
    runScene("collide", float(collide));
    drawFrame();
    press(SDLK_UP, 60);
    EXPECT_FLOAT_EQ(cameraZ(), collide ? 11.0f : -10.0f) << collide;
    EXPECT_FLOAT_EQ(cameraX(), 0.0f);
  }
}

// At 45 degrees into the front face of a long wall (x from -50 to 50), the step across the face
// is undone and the step along it is kept.
TEST_F(CameraGlTest, WalkingDiagonallySlidesAlongTheWall) {
  scaleMesh(makeBox(0.0f, 0.0f, 0.0f), 5.0f, 1.0f, 1.0f);
  e.moveSpeed = 1.0f;
  runScene("collide", 1.0f);
  placeCamera(0.0f, 0.0f, 13.0f, 0.0f, 45.0f);
  drawFrame();
  const double step = std::sin(45.0 * 3.14159265359 / 180.0);
  press(SDLK_UP, 2);
  const float wallZ = cameraZ();
  EXPECT_NEAR(wallZ, 13.0 - 2 * step, 1e-4);
  for (int i = 3; i <= 30; ++i) {
    press(SDLK_UP);
    EXPECT_NEAR(cameraX(), i * step, 1e-4) << i;
    EXPECT_FLOAT_EQ(cameraZ(), wallZ) << i;
  }
  // Turned straight along the wall, nothing is undone.
  e.viewRotate[1] = 90.0f;
  press(SDLK_UP);
  EXPECT_NEAR(cameraX(), 30 * step + 1.0, 1e-4);
  EXPECT_FLOAT_EQ(cameraZ(), wallZ);
}

TEST_F(CameraGlTest, CollisionIgnoresHiddenBoxesAndReportsAHit) {
  cObject& object = makeBox(0.0f, 0.0f, 0.0f);
  drawFrame();
  float inside[3] = {0.0f, 0.0f, -5.0f};  // camera at z = 5
  const float outside[3] = {0.0f, 0.0f, -20.0f};
  EXPECT_EQ(collideCamera(e, inside, outside), 1);
  EXPECT_EQ(inside[2], -20.0f);
  for (int hidden = 0; hidden < 2; ++hidden) {
    float step[3] = {0.0f, 0.0f, -5.0f};
    if (hidden == 0) object.active = 0;
    if (hidden == 1) object.groups[0].visible = 0;
    EXPECT_EQ(collideCamera(e, step, outside), 0) << hidden;
    EXPECT_EQ(step[2], -5.0f);
    object.active = 1;
  }
}

TEST_F(CameraGlTest, OrbitAroundTheOriginFromTheOriginStaysThere) {
  placeCamera(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  e.focus = -2;
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100);
  pushMotion(130, 80);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 130, 80);
  pumpMessages();
  EXPECT_EQ(e.orbitDistance, 0.0f);
  for (float v : e.viewTranslate) EXPECT_EQ(std::fabs(v), 0.0f);
  EXPECT_FLOAT_EQ(e.orbitYaw, 60.0f);  // 90 - dx
  EXPECT_FLOAT_EQ(e.orbitPitch, 20.0f);  // -dy
  EXPECT_FLOAT_EQ(e.viewRotate[0], -20.0f);
  EXPECT_FLOAT_EQ(e.viewRotate[1], 30.0f);
  // From a distance of 50, "setspin" 0 0 puts the camera on the z axis facing the origin.
  placeCamera(0.0f, 30.0f, 40.0f, 0.0f, 0.0f);
  setOrbit(e, 0.0f, 0.0f);
  EXPECT_NEAR(cameraZ(), 50.0f, 1e-4);
  EXPECT_NEAR(cameraX(), 0.0f, 1e-4);
  EXPECT_FLOAT_EQ(e.viewRotate[1], 0.0f);
}

TEST_F(CameraGlTest, EscapeClosesEvenAfterTheKeyboardIsSwitchedOff) {
  runScene("keybd", 0.0f);
  EXPECT_EQ(e.keyboardEnabled, 0);
  pushKey(SDLK_UP);
  pushKey(SDLK_c);
  pumpMessages();
  EXPECT_FLOAT_EQ(cameraZ(), 50.0f);
  EXPECT_EQ(e.focus, -1);
  EXPECT_EQ(e.running, 1);
  pushKey(SDLK_ESCAPE);
  pumpMessages();
  EXPECT_EQ(e.running, 0);
}

}  // namespace
