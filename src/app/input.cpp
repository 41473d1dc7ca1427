// Keys walk and turn the camera and flip settings; pointer drags look around or orbit; the
// wheel steps forward and back. A key press is also stored in pointerState, which ends a drag.
#include "app/input.h"

#include <GL/gl.h>

#include <cmath>

#include "app/console.h"
#include "commands/scene_commands.h"
#include "core/engine_clock.h"
#include "core/ticks.h"
#include "effects/light_scatter.h"
#include "render/screenshot.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/view.h"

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

// A step is checked against object boxes after it is made; the collision undoes the axes that
// would enter one.
void stepCameraWithCollision(cEngine& engine, float direction) {
  const float old[3] = {engine.viewTranslate[0], engine.viewTranslate[1], engine.viewTranslate[2]};
  stepCamera(engine, direction);
  if (engine.cameraCollision) collideCamera(engine, engine.viewTranslate, old);
}

// A press of a walking or turning key makes one step at once; held, the key goes on at
// kHeldStepsPerSecond from kHoldDelayMs after the press, measured on the engine clock, so the
// camera covers the same ground at any frame rate (the keyboard's own repeats are ignored).
constexpr double kHeldStepsPerSecond = 30.0;
constexpr uint32_t kHoldDelayMs = 250;

enum HeldKey { kHeldForward, kHeldBack, kHeldTurnRight, kHeldTurnLeft, kHeldKeyCount };

struct cHeldKeys {
  bool down[kHeldKeyCount] = {};
  uint32_t movedUpTo[kHeldKeyCount] = {};  // engine time the key's motion has been made up to
};
cHeldKeys gHeldKeys;

int heldKeyOf(const cEngine& engine, int32_t key) {
  if (key == engine.keyForward) return kHeldForward;
  if (key == engine.keyBack) return kHeldBack;
  if (key == engine.keyTurnRight) return kHeldTurnRight;
  if (key == engine.keyTurnLeft) return kHeldTurnLeft;
  return -1;
}

// `steps` steps (a fraction moves part of one) of the motion of held key `held`.
void moveByHeldKey(cEngine& engine, int held, float steps) {
  switch (held) {
    case kHeldForward:
      stepCameraWithCollision(engine, steps);
      break;
    case kHeldBack:
      stepCameraWithCollision(engine, -steps);
      break;
    case kHeldTurnRight:
      engine.viewRotate[1] += engine.turnSpeed * steps;
      markViewChanged(engine);
      break;
    case kHeldTurnLeft:
      engine.viewRotate[1] -= engine.turnSpeed * steps;
      markViewChanged(engine);
      break;
  }
}

// Movement and turning: the first binding that matches acts.
void handleMovementKey(cEngine& engine, int32_t key) {
  const int held = heldKeyOf(engine, key);
  if (held >= 0) {
    moveByHeldKey(engine, held, 1.0f);
  } else if (key == engine.keyScreenshot) {
    saveScreenshot(engine);
  }
}

void pressHeldKey(cEngine& engine, int32_t key) {
  const int held = heldKeyOf(engine, key);
  if (held < 0) return;
  const uint32_t now = engineClockNow();
  gHeldKeys.down[held] = true;
  gHeldKeys.movedUpTo[held] = now + kHoldDelayMs;
}

void releaseHeldKey(cEngine& engine, int32_t key) {
  const int held = heldKeyOf(engine, key);
  if (held >= 0) gHeldKeys.down[held] = false;
}

// Free look, then the object under the screen centre (when there is one), then the orbit, then
// free look again.
void cycleFocus(cEngine& engine) {
  if (engine.focus <= -2) {
    engine.focus = -1;
  } else if (engine.focus == -1) {
    const int picked = pickObject(engine);
    if (picked >= 0 && objectAt(engine, picked)) engine.focus = picked;
  } else {
    engine.focus = -2;
  }
}

// Wireframe and filled drawing swap through the scene command "draw", so the key and a script
// change the same state the same way.
void toggleDrawMode(cEngine& engine) {
  cCommandTarget target;
  target.engine = &engine;
  cCommandValues values;
  values.index = engine.drawMode == int32_t(GL_LINES) ? 1.0f : 0.0f;
  int32_t result = 0;
  sceneCommands(target, "draw", values, result);
}

// Toggles and stereo adjustments, tested after the movement group whatever it did.
void handleSettingKey(cEngine& engine, int32_t key) {
  if (key == engine.keyFocus) {
    cycleFocus(engine);
  } else if (key == engine.keyDrawMode) {
    toggleDrawMode(engine);
  } else if (key == engine.keyGeometry) {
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
  } else if (key == engine.keyHomeView) {
    returnToHomeView(engine);
  } else if (key == engine.keyLightScatter) {
    if (cLightScatter* scatter = lightScatter(engine)) scatter->active = !scatter->active;
  }
}

}  // namespace

void releaseAllHeldKeys() { gHeldKeys = cHeldKeys{}; }

void walkHeldKeys(cEngine& engine, uint32_t now) {
  if (!engine.running || !engine.keyboardEnabled) {
    // Keys held while input is off must not walk the whole time off in one step when it is back.
    releaseAllHeldKeys();
    return;
  }
  for (int held = 0; held < kHeldKeyCount; ++held) {
    if (!gHeldKeys.down[held] || tickBefore(now, gHeldKeys.movedUpTo[held])) continue;
    const uint32_t elapsed = now - gHeldKeys.movedUpTo[held];
    gHeldKeys.movedUpTo[held] = now;
    moveByHeldKey(engine, held, float(elapsed * kHeldStepsPerSecond / 1000.0));
  }
}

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
  } else if (cObject* object = objectAt(engine, engine.focus)) {
    // A focused object that was deleted is skipped; focus keeps its value.
    if (dx != 0 || dy != 0) {
      object->rotation[0] += dy * t;
      object->rotation[1] += dx * t;
      updateTransform(*object);
      object->updateFlag = 1;
    }
  }
  engine.lastPointerX = engine.pointerX;
  engine.lastPointerY = engine.pointerY;
}

int windowProcedure(const cMessage& message) {
  cEngine* engine = gEngine;
  if (!engine || !engine->running) return 0;
  cEngine& e = *engine;
  // The open console takes the keys (Escape closes it) and the text before anything else sees them.
  if (consoleHandleMessage(e, message)) return 0;
  switch (message.kind) {
    case MSG_SIZE:
      glFlush();
      resizeView(e, -1, -1, 0.0f);
      return 0;
    case MSG_CLOSE:
      e.running = 0;
      return 1;
    case MSG_KEYDOWN:
      if (message.lParam & kKeyWasDown) {
        // The keyboard repeating a held key: walking keys move with walkHeldKeys instead.
        if (heldKeyOf(e, int32_t(message.wParam)) < 0) handleKey(e, int32_t(message.wParam));
      } else {
        handleKey(e, int32_t(message.wParam));
        if (e.keyboardEnabled) pressHeldKey(e, int32_t(message.wParam));
      }
      e.pointerState = int32_t(message.wParam);
      return 0;
    case MSG_KEYUP:
      releaseHeldKey(e, int32_t(message.wParam));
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
