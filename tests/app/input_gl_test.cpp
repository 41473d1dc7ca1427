// Input arrives as real SDL events through the platform's message pump.
#include <gtest/gtest.h>

#include "app/sdl_events.h"
#include "commands/scene_commands.h"
#include "core/engine_clock.h"
#include "effects/light_scatter.h"
#include "scene/camera.h"
#include "support/test_support.h"

namespace {

struct InputGlTest : ::testing::Test {
  cEngine& e = glEngine();
  void SetUp() override {
    pumpMessages();
    for (float& v : e.viewTranslate) v = 0.0f;
    for (float& v : e.viewRotate) v = 0.0f;
    e.keyboardEnabled = 1;
    e.running = 1;
    e.focus = -1;
    e.pointerState = 0;
  }
  void TearDown() override {
    for (float& v : e.viewTranslate) v = 0.0f;
    for (float& v : e.viewRotate) v = 0.0f;
    e.keyboardEnabled = 1;
    e.running = 1;
    e.focus = -1;
    e.orbitYaw = 90.0f;
    e.orbitPitch = 0.0f;
  }
};

TEST_F(InputGlTest, ArrowKeysWalkAndTurn) {
  pushKey(SDLK_UP);
  pumpMessages();
  EXPECT_FLOAT_EQ(e.viewTranslate[2], 10.0f);
  EXPECT_FLOAT_EQ(e.viewTranslate[0], 0.0f);
  EXPECT_EQ(e.pointerState, 38);
  e.viewRotate[1] = 90.0f;
  pushKey(SDLK_UP);
  pumpMessages();
  EXPECT_NEAR(e.viewTranslate[0], -10.0f, 1e-4);
  pushKey(SDLK_RIGHT);
  pushKey(SDLK_LEFT);
  pushKey(SDLK_LEFT);
  pumpMessages();
  EXPECT_FLOAT_EQ(e.viewRotate[1], 89.0f);
}

TEST_F(InputGlTest, WheelStepsLikeTheArrowKeys) {
  pushWheel(1);
  pumpMessages();
  EXPECT_FLOAT_EQ(e.viewTranslate[2], 10.0f);
  pushWheel(-1);
  pushWheel(-1);
  pumpMessages();
  EXPECT_FLOAT_EQ(e.viewTranslate[2], -10.0f);
}

TEST_F(InputGlTest, DisabledKeyboardIgnoresKeysButEscapeStillCloses) {
  e.keyboardEnabled = 0;
  pushKey(SDLK_UP);
  pushKey(SDLK_f);
  pumpMessages();
  EXPECT_FLOAT_EQ(e.viewTranslate[2], 0.0f);
  EXPECT_EQ(e.showInfo, 0);
  // Escape's close is the very next message: the loop must not draw another frame first.
  pushKey(SDLK_ESCAPE);
  cMessage message;
  ASSERT_TRUE(pollMessage(&message));
  windowProcedure(message);
  ASSERT_TRUE(pollMessage(&message));
  EXPECT_EQ(message.kind, uint32_t(MSG_CLOSE));
  windowProcedure(message);
  EXPECT_EQ(e.running, 0);
}

TEST_F(InputGlTest, LeftDragLooksAroundAndAKeyEndsTheDrag) {
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  pushMotion(110, 95);
  pumpMessages();
  EXPECT_FLOAT_EQ(e.viewRotate[1], 10.0f);
  EXPECT_FLOAT_EQ(e.viewRotate[0], -5.0f);
  EXPECT_EQ(e.lastPointerX, 110);
  pushKey(SDLK_4);  // a key press replaces the button state
  pushMotion(200, 200);
  pumpMessages();
  EXPECT_FLOAT_EQ(e.viewRotate[1], 10.0f);
  EXPECT_EQ(e.pointerX, 110);
}

// Every key with a virtual-key code reaches the engine with it ("keystate" reads it back); a key
// without one is not passed on and leaves the last code in place.
TEST_F(InputGlTest, KeysArriveWithTheirVirtualKeyCodes) {
  const struct {
    SDL_Keycode key;
    int code;
  } rows[] = {
      {SDLK_F1, 112},       {SDLK_F12, 123},    {SDLK_F24, 135},      {SDLK_LSHIFT, 16},  {SDLK_RSHIFT, 16},
      {SDLK_LCTRL, 17},     {SDLK_RCTRL, 17},   {SDLK_LALT, 18},      {SDLK_KP_0, 96},    {SDLK_KP_9, 105},
      {SDLK_KP_MINUS, 109}, {SDLK_KP_ENTER, 13}, {SDLK_PAGEUP, 33},   {SDLK_HOME, 36},    {SDLK_DELETE, 46},
      {SDLK_INSERT, 45},    {SDLK_SEMICOLON, 186}, {SDLK_QUOTE, 222}, {SDLK_q, 81},       {SDLK_7, 55},
      {SDLK_RETURN, 13},    {SDLK_TAB, 9},      {SDLK_BACKSPACE, 8},  {SDLK_SPACE, 32},   {SDLK_UP, 38},
  };
  for (const auto& row : rows) {
    pushKey(row.key);
    pumpMessages();
    EXPECT_EQ(e.pointerState, row.code) << SDL_GetKeyName(row.key);
  }
  pushKey(SDLK_MODE);  // AltGr's mode switch has no virtual-key code
  EXPECT_EQ(pumpMessages(), 0);
  EXPECT_EQ(e.pointerState, 38);
}

TEST_F(InputGlTest, MotionWithoutAButtonIsNotStored) {
  pushMotion(300, 300);
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 20);
  pushMotion(50, 60);
  pumpMessages();
  EXPECT_EQ(e.pointerX, 10);
  EXPECT_EQ(e.pointerY, 20);
  EXPECT_EQ(e.pointerState, 0);
}

TEST_F(InputGlTest, OrbitDragCirclesTheOriginAtTheSameDistance) {
  e.focus = -2;
  e.viewTranslate[2] = -50.0f;
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
  pushMotion(190, 100);
  pumpMessages();
  EXPECT_NEAR(e.orbitDistance, 50.0f, 1e-3);
  EXPECT_NEAR(e.orbitYaw, 0.0f, 1e-4);
  EXPECT_NEAR(e.viewTranslate[0], 50.0f, 1e-3);
  EXPECT_NEAR(e.viewTranslate[2], 0.0f, 1e-3);
  EXPECT_NEAR(e.viewRotate[1], 90.0f, 1e-4);
}

TEST_F(InputGlTest, SettingKeysToggleAndStep) {
  const float angle = e.eyeAngle, separation = e.eyeSeparation;
  for (SDL_Keycode key : {SDLK_f, SDLK_s, SDLK_2, SDLK_2, SDLK_1, SDLK_3, SDLK_i, SDLK_i}) pushKey(key);
  pumpMessages();
  EXPECT_EQ(e.showInfo, 1);
  EXPECT_EQ(e.stereo, 1);
  EXPECT_NEAR(e.eyeAngle, angle + 0.01f, 1e-6);
  EXPECT_NEAR(e.eyeSeparation, separation - 0.05f, 1e-6);
  EXPECT_EQ(e.geometryMode, 2);
  for (SDL_Keycode key : {SDLK_i, SDLK_i, SDLK_i}) pushKey(key);
  pumpMessages();
  EXPECT_EQ(e.geometryMode, 0);  // wraps after 4
  e.showInfo = 0;
  e.stereo = 0;
  e.eyeAngle = angle;
  e.eyeSeparation = separation;
}

// A held walking key covers ground by engine time, not by frames or by the keyboard's repeats:
// 1.25 s after the press it has made the press's step plus 30 a second after the 250 ms delay,
// whether the frames came every 25 ms or once in the whole time; released, it stops.
TEST_F(InputGlTest, AHeldKeyWalksByTimeWhateverTheFrameRate) {
  gEngineClock.fixedStepMs = 20;  // engineClockNow() = frame x 20
  for (const uint32_t frameMs : {25u, 250u, 1250u}) {
    SCOPED_TRACE(frameMs);
    releaseAllHeldKeys();
    e.viewTranslate[2] = 0.0f;
    gEngineClock.frameNumber = 1000;
    const uint32_t pressed = engineClockNow();
    pushKey(SDLK_UP);
    pushKey(SDLK_UP, SDL_KEYDOWN, true);  // repeats move nothing by themselves
    pushKey(SDLK_UP, SDL_KEYDOWN, true);
    pumpMessages();
    EXPECT_FLOAT_EQ(e.viewTranslate[2], 10.0f);
    for (uint32_t t = frameMs; t <= 1250; t += frameMs) walkHeldKeys(e, pressed + t);
    EXPECT_NEAR(e.viewTranslate[2], 10.0f + 300.0f, 1e-3);
    pushKey(SDLK_UP, SDL_KEYUP);
    pumpMessages();
    walkHeldKeys(e, pressed + 5000);
    EXPECT_NEAR(e.viewTranslate[2], 310.0f, 1e-3);
  }
  gEngineClock.fixedStepMs = 0;
  gEngineClock.frameNumber = 0;
}

// Home puts the camera back where the scene's camera commands put it, after walking, turning
// and orbiting; L switches the light scattering off and on.
TEST_F(InputGlTest, HomeReturnsToTheScenesViewAndLTogglesTheScattering) {
  cCommandTarget target;
  target.engine = &e;
  int32_t result = 0;
  cCommandValues values;
  values.index = 5.0f;
  values.args[0] = 6.0f;
  values.args[1] = -70.0f;
  sceneCommands(target, "position", values, result);
  values.index = 10.0f;
  values.args[0] = 20.0f;
  values.args[1] = 0.0f;
  sceneCommands(target, "rotation", values, result);
  const cHomeView home = e.homeView;
  for (SDL_Keycode key : {SDLK_UP, SDLK_UP, SDLK_LEFT}) pushKey(key);
  pumpMessages();
  spinOrbit(e, 30.0f, 10.0f);
  pushKey(SDLK_HOME);
  pumpMessages();
  EXPECT_FLOAT_EQ(e.viewTranslate[0], -5.0f);
  EXPECT_FLOAT_EQ(e.viewTranslate[1], -6.0f);
  EXPECT_FLOAT_EQ(e.viewTranslate[2], -70.0f);
  EXPECT_FLOAT_EQ(e.viewRotate[0], -10.0f);
  EXPECT_FLOAT_EQ(e.viewRotate[1], 20.0f);
  EXPECT_FLOAT_EQ(e.orbitYaw, home.orbitYaw);
  EXPECT_FLOAT_EQ(e.orbitPitch, home.orbitPitch);

  cLightScatter* scatter = createLightScatter(e);
  ASSERT_NE(scatter, nullptr);
  scatter->active = 1;
  pushKey(SDLK_l);
  pumpMessages();
  EXPECT_EQ(scatter->active, 0);
  pushKey(SDLK_l);
  pumpMessages();
  EXPECT_EQ(scatter->active, 1);
  deleteLightScatter(e);
  e.homeView = cHomeView{};
}

}  // namespace
