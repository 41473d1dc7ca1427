// Input arrives as real SDL events through the platform's message pump.
#include <gtest/gtest.h>

#include "app/sdl_events.h"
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

}  // namespace
