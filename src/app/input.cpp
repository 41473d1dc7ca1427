// Keys walk and turn the camera and flip settings; pointer drags look around or orbit; the
// wheel steps forward and back. A key press is also stored in pointerState, which ends a drag.
#include "app/input.h"

#include <GL/gl.h>

#include <cmath>

#include "app/camera.h"
#include "app/window.h"
#include "render/screenshot.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265359 / 180.0;

int16_t lowWord(uint32_t value) { return int16_t(value & 0xffff); }
int16_t highWord(uint32_t value) { return int16_t(value >> 16); }

void stepCamera(cEngine& engine, float direction) {
  const double s = engine.moveSpeed * direction;
  const double rx = engine.viewRotate[0] * kDegreesToRadians;
  const double ry = engine.viewRotate[1] * kDegreesToRadians;
  engine.viewTranslate[0] = float(engine.viewTranslate[0] - s * std::sin(ry) * std::cos(rx));
  engine.viewTranslate[2] = float(engine.viewTranslate[2] + s * std::cos(ry) * std::cos(rx));
  markViewChanged(engine);
  engine.viewTranslate[1] = float(engine.viewTranslate[1] + s * std::sin(rx));
  markViewChanged(engine);
}

// Movement and turning: the first binding that matches acts.
void handleMovementKey(cEngine& engine, int32_t key) {
  if (key == engine.keyForward) {
    stepCamera(engine, 1.0f);
  } else if (key == engine.keyBack) {
    stepCamera(engine, -1.0f);
  } else if (key == engine.keyTurnRight) {
    engine.viewRotate[1] += engine.turnSpeed;
    markViewChanged(engine);
  } else if (key == engine.keyTurnLeft) {
    engine.viewRotate[1] -= engine.turnSpeed;
    markViewChanged(engine);
  } else if (key == engine.keyScreenshot) {
    saveScreenshot(engine);
  }
}

// Toggles and stereo adjustments, tested after the movement group whatever it did.
void handleSettingKey(cEngine& engine, int32_t key) {
  if (key == engine.keyGeometry) {
    engine.geometryMode = engine.geometryMode + 1 > 4 ? 0 : engine.geometryMode + 1;
  } else if (key == engine.keyInfo) {
    engine.showInfo = !engine.showInfo;
  } else if (key == engine.keyStereo) {
    engine.stereo = !engine.stereo;
  } else if (key == engine.keyEyeAngleDown) {
    engine.eyeAngle -= 0.01f;
  } else if (key == engine.keyEyeAngleUp) {
    engine.eyeAngle += 0.01f;
  } else if (key == engine.keyEyeSeparationDown) {
    engine.eyeSeparation -= 0.05f;
  } else if (key == engine.keyEyeSeparationUp) {
    engine.eyeSeparation += 0.05f;
  }
}

}  // namespace

void handleKey(cEngine& engine, int32_t key) {
  if (key == engine.keyQuit) postCloseMessage();
  if (!engine.running || !engine.keyboardEnabled) return;
  handleMovementKey(engine, key);
  handleSettingKey(engine, key);
}

void handleDrag(cEngine& engine) {
  const int dx = engine.pointerX - engine.lastPointerX;
  const int dy = engine.pointerY - engine.lastPointerY;
  const float t = engine.turnSpeed;
  if (engine.focus == -2) {
    if (dx != 0) spinOrbit(engine, -dx * t, 0.0f);
    if (dy != 0) spinOrbit(engine, 0.0f, -dy * t);
  } else if (engine.focus == -1) {
    if (dy != 0) {
      engine.viewRotate[0] += dy * t;
      markViewChanged(engine);
    }
    if (dx != 0) {
      engine.viewRotate[1] += dx * t;
      markViewChanged(engine);
    }
  }
  engine.lastPointerX = engine.pointerX;
  engine.lastPointerY = engine.pointerY;
}

int windowProcedure(const cMessage& message) {
  cEngine* engine = gEngine;
  if (!engine || !engine->running) return 0;
  cEngine& e = *engine;
  switch (message.kind) {
    case MSG_SIZE:
      glFlush();
      resizeView(e, -1, -1, 0.0f);
      return 0;
    case MSG_CLOSE:
      e.running = 0;
      return 1;
    case MSG_KEYDOWN:
      handleKey(e, int32_t(message.wParam));
      e.pointerState = int32_t(message.wParam);
      return 0;
    case MSG_MOUSEMOVE:
      if (e.pointerState < 0) {
        e.pointerX = lowWord(message.lParam);
        e.pointerY = highWord(message.lParam);
        if (e.keyboardEnabled) handleDrag(e);
      }
      return 0;
    case MSG_LBUTTONDOWN:
    case MSG_RBUTTONDOWN:
      e.pointerX = lowWord(message.lParam);
      e.pointerY = highWord(message.lParam);
      e.pointerState = message.kind == MSG_LBUTTONDOWN ? -1 : -2;
      e.lastPointerX = e.pointerX;
      e.lastPointerY = e.pointerY;
      return 0;
    case MSG_LBUTTONUP:
    case MSG_RBUTTONUP:
      e.pointerState = 0;
      return 0;
    case MSG_MOUSEWHEEL:
      handleKey(e, (message.wParam >> 16) > 120 ? e.keyBack : e.keyForward);
      return 0;
    default:
      return 0;
  }
}
