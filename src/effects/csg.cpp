// CSG by stencil parity. For a visible surface of X, drawing Y's front faces in front of it with
// stencil increment and Y's back faces in front of it with decrement leaves an odd count exactly
// where that surface lies inside Y (for closed Y). The colour pass then draws X where the parity
// test passes (or fails) with the depth test off; it keeps the decrement, so every pixel it draws
// returns its count to even and the next pass starts from clean parity without a clear.
//
// Intersection: B's front surface inside A, then A's front surface inside B. Difference: B's back
// surface inside A (the wall of the hollow), then A's front surface outside B. Between the two,
// A's back faces are written into the depth buffer unconditionally so that A's front surface
// passes the depth test of the second pass wherever the first one left B's depth in front of it.
// Every operation starts from a cleared stencil buffer. The operands are meant to stand free:
// where one touches or cuts into the scene drawn before, part of its count is hidden behind that
// depth and the parity there is wrong.
#include "effects/csg.h"

#include <GL/gl.h>

#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "scene/mesh_render.h"
#include "scene/object.h"

namespace {

using CsgCommand = void (*)(cCSG& csg, const cCommandValues& values);

// The fields the passes change on an operand, saved before and put back after.
struct cOperandState {
  GLenum frontFace;
  uint8_t cullTest;
  uint8_t depthWrite;
};

cOperandState saveOperand(const cObject& object) { return {object.frontFace, object.cullTest, object.depthWrite}; }

void restoreOperand(cObject& object, const cOperandState& state) {
  object.frontFace = state.frontFace;
  object.cullTest = state.cullTest;
  object.depthWrite = state.depthWrite;
}

void drawWith(cObject& object, GLenum frontFace, bool depthWrite) {
  object.frontFace = frontFace;
  object.depthWrite = depthWrite ? 1 : 0;
  drawObjectFull(object, 0);
}

// Draws the visible surface of x (faces selected by xFace) where it lies inside y (stencilFunc
// GL_NOTEQUAL) or outside it (GL_EQUAL).
void stencilSurfacePass(cObject& x, cObject& y, GLenum xFace, GLenum stencilFunc) {
  glDepthFunc(GL_LESS);
  setCapability(GL_DEPTH_TEST, true);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  drawWith(x, xFace, true);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 0);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  drawWith(y, GL_CCW, false);
  glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
  drawWith(y, GL_CW, false);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(stencilFunc, 0, 1);
  setCapability(GL_DEPTH_TEST, false);
  y.depthWrite = 1;
  drawWith(x, xFace, true);
  glDisable(GL_STENCIL_TEST);
}

// Both operands, or null with one log line per activation when one of them is gone (a new object
// in its position is not it).
bool csgOperands(cCSG& csg, cObject*& a, cObject*& b) {
  a = heldObject(*csg.engine, csg.object1, csg.serial1);
  b = heldObject(*csg.engine, csg.object2, csg.serial2);
  if (a && b) return true;
  if (!csg.missingLogged) {
    logMessage("csg of objects %d and %d: an operand is missing, nothing is drawn", int(csg.object1),
               int(csg.object2));
    csg.missingLogged = 1;
  }
  return false;
}

// The whole surface of both faces is filled; the back mode is not tracked.
void fillBothSides() {
  setFrontPolygonMode(GL_FILL);
  glPolygonMode(GL_BACK, GL_FILL);
}

// ---- command handlers: A1..A3 are values.args[0..2] ----

void commandActive(cCSG& csg, const cCommandValues&) {
  if (csg.engine->stencilEffects) activateCsg(csg);
}

void nameOperand(const cEngine& engine, int32_t& object, uint32_t& serial, int position) {
  object = position;
  serial = creationSerialAt(engine, position);
}

void commandSettings(cCSG& csg, const cCommandValues& v) {
  csg.active = 0;
  nameOperand(*csg.engine, csg.object1, csg.serial1, toInt16(v.args[0]));
  nameOperand(*csg.engine, csg.object2, csg.serial2, toInt(v.args[1]));
  csg.opmode = toFlag(v.args[2]) ? 1 : 0;
}

void commandOpmode(cCSG& csg, const cCommandValues& v) { csg.opmode = toFlag(v.args[0]) ? 1 : 0; }
void commandObject1(cCSG& csg, const cCommandValues& v) {
  nameOperand(*csg.engine, csg.object1, csg.serial1, toInt(v.args[0]));
}
void commandObject2(cCSG& csg, const cCommandValues& v) {
  nameOperand(*csg.engine, csg.object2, csg.serial2, toInt(v.args[0]));
}

const cCommandWord<CsgCommand> kCsgCommands[] = {
    {"active", commandActive}, {"settings", commandSettings}, {"opmode", commandOpmode},
    {"object1", commandObject1}, {"object2", commandObject2},
};

}  // namespace

// ---- lifetime ----

cCSG* csgAt(const cEngine& engine, int position) { return kindAt<cCSG>(engine, PoolKind::Csg, position); }

int createCsg(cEngine& engine, int object1, int object2) {
  const int position = firstFreePosition(engine, PoolKind::Csg);
  if (position < 0) return -1;
  cCSG* csg = new cCSG;
  csg->engine = &engine;
  nameOperand(engine, csg->object1, csg->serial1, int16_t(object1));
  nameOperand(engine, csg->object2, csg->serial2, object2);
  occupyPosition(engine, PoolKind::Csg, position, csg);
  return position;
}

int deleteCsg(cEngine& engine, int position) {
  if (cCSG* csg = csgAt(engine, position)) {
    csg->active = 0;
    if (cObject* a = heldObject(engine, csg->object1, csg->serial1)) a->inCsg = 0;
    if (cObject* b = heldObject(engine, csg->object2, csg->serial2)) b->inCsg = 0;
    delete csg;
  }
  vacatePosition(engine, PoolKind::Csg, position);
  return 1;
}

void deleteAllCsgs(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Csg).capacity; ++position) {
    if (csgAt(engine, position)) deleteCsg(engine, position);
  }
}

bool activateCsg(cCSG& csg) {
  const cEngine& engine = *csg.engine;
  const auto inPool = [&](int32_t index) { return index >= 0 && index < engine.objectCount; };
  if (!inPool(csg.object1) || !inPool(csg.object2)) return false;
  cObject* a = nullptr;
  cObject* b = nullptr;
  if (!csgOperands(csg, a, b)) return false;
  // The passes draw with the frustum test switched off, but only an updated object is re-tested:
  // an operand that was never drawn still holds the "culled" of its construction.
  a->inCsg = b->inCsg = 1;
  a->updateFlag = b->updateFlag = 1;
  csg.missingLogged = 0;
  csg.active = 1;
  return true;
}

// ---- per frame ----

void drawCsg(cCSG& csg) {
  if (!csg.active) return;
  cObject* a = nullptr;
  cObject* b = nullptr;
  if (!csgOperands(csg, a, b)) return;
  // The parity must start even: the shadow volumes leave their counts behind, and an earlier
  // operation leaves odd counts wherever its operands met the scene's depth.
  glClear(GL_STENCIL_BUFFER_BIT);
  setFrontFace(GL_CCW);
  setCapability(GL_CULL_FACE, true);
  fillBothSides();
  setCulledFace(GL_BACK);

  const cOperandState savedA = saveOperand(*a);
  const cOperandState savedB = saveOperand(*b);
  a->cullTest = b->cullTest = 0;
  b->active = 1;
  const bool intersection = csg.opmode == 1;
  stencilSurfacePass(*b, *a, intersection ? GL_CCW : GL_CW, GL_NOTEQUAL);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  setCapability(GL_DEPTH_TEST, true);
  glDepthFunc(GL_ALWAYS);
  drawObjectFull(*a, 0);  // still clockwise from the pass above: A's back faces
  glDepthFunc(GL_LESS);
  stencilSurfacePass(*a, *b, GL_CCW, intersection ? GL_NOTEQUAL : GL_EQUAL);
  restoreOperand(*a, savedA);
  restoreOperand(*b, savedB);
  b->active = 0;

  glDepthFunc(GL_LEQUAL);
  setCapability(GL_DEPTH_TEST, true);
  setFrontFace(GL_CW);
  setCapability(GL_CULL_FACE, true);
  setFrontPolygonMode(GL_FILL);
  setCulledFace(GL_BACK);
}

void drawCsgOperations(cEngine& engine) {
  for (int i = 0; i < engine.csgCount; ++i) {
    if (cCSG* csg = csgAt(engine, i)) drawCsg(*csg);
  }
  checkGlErrors("csg");
}

// ---- commands ----

int csgCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<CsgCommand>* row = findCommandWord(kCsgCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cCSG*>(target.entity), values);
  return 0;
}

cCommandWordList csgCommandWords() { return commandWordList(kCsgCommands); }

void newCsg(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createCsg(engine, toInt(values.index), toInt(values.args[0]));
}

void deleteCsgAt(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Csg, position)) deleteCsg(engine, position);
  result = 1;
}

void statusCsgActive(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cCSG* csg = csgAt(engine, toInt(values.index));
  result = csg && csg->active ? 1 : 0;
}
