// Deforms in the deform pool: creation and deletion, the per-pass step and the kind-9 commands.
//
// A step works on the object directly: the scale factors (each nonzero one grown by scaleSpeed
// first) multiply its vertices, so scaling compounds; the colour step is added to the first
// surface's diffuse colour and the result given to every surface; the spin and the offset are
// added to the rotation and position, with z negated as object commands store it. Steps follow
// the engine clock: a pass that comes late runs every step that fell due, and the object's mesh,
// colour and transform are updated once for all of them.
#include "entities/deform.h"

#include <algorithm>

#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "core/ticks.h"
#include "scene/object.h"

namespace {

// Steps due while the object is switched off are not made up for afterwards.
void holdSchedule(cDeform& deform) {
  const uint32_t now = deform.engine->nowTick;
  if (!tickBefore(now, deform.nextTick)) deform.nextTick = now + uint32_t(deform.interval);
}

cSurface* firstSurface(cObject& object) {
  if (object.groups.empty() || object.groups[0].surfaces.empty()) return nullptr;
  return &object.groups[0].surfaces[0];
}

// ---- commands ----

// Intervals below 1 ms would step on every pass whatever the clock says: refused.
void setInterval(cDeform& deform, const cCommandValues& v, const char* word, float value) {
  const int16_t interval = toInt16(value);
  if (interval < 1) {
    logMessage("deform %d: \"%s\" interval %d refused: it must be at least 1 ms", toInt(v.index), word, int(interval));
    return;
  }
  deform.interval = interval;
}

void nameObject(cDeform& deform, int object) {
  deform.object = int16_t(object);
  deform.objectSerial = creationSerialAt(*deform.engine, deform.object);
}

void commandActive(cDeform& deform, const cCommandValues& v) {
  const bool on = toFlag(v.args[0]);
  if (on && !deform.active) deform.nextTick = deform.engine->nowTick + uint32_t(deform.interval);
  deform.active = on ? 1 : 0;
}

// The interval is optional here: "object(o)" leaves A2 at 0, which keeps the interval.
void commandObject(cDeform& deform, const cCommandValues& v) {
  nameObject(deform, toInt16(v.args[0]));
  if (toInt16(v.args[1]) != 0) setInterval(deform, v, "object", v.args[1]);
}

void commandSpeed(cDeform& deform, const cCommandValues& v) { setInterval(deform, v, "speed", v.args[0]); }

void commandSpin(cDeform& deform, const cCommandValues& v) {
  std::copy(v.args, v.args + 3, deform.spin);
  deform.spinning = 1;
}

void commandPosition(cDeform& deform, const cCommandValues& v) {
  std::copy(v.args, v.args + 3, deform.move);
  deform.moving = 1;
}

void commandBlend(cDeform& deform, const cCommandValues& v) {
  std::copy(v.args, v.args + 4, deform.colourStep);
  deform.colouring = 1;
}

void commandScale(cDeform& deform, const cCommandValues& v) {
  std::copy(v.args, v.args + 3, deform.scale);
  deform.scaleSpeed = v.args[3];
  deform.scaling = 1;
}

const cCommandWord<cCheckedCommand<cDeform>> kDeformCommands[] = {
    {"active", {commandActive, 1}},     {"object", {commandObject, 2}}, {"speed", {commandSpeed, 1}},
    {"spin", {commandSpin, 3}},         {"position", {commandPosition, 3}}, {"blend", {commandBlend, 4}},
    {"scale", {commandScale, 4}},
};

}  // namespace

// ---- lifetime ----

cDeform* deformAt(const cEngine& engine, int position) { return kindAt<cDeform>(engine, PoolKind::Deform, position); }

int createDeform(cEngine& engine) {
  const int position = firstFreePosition(engine, PoolKind::Deform);
  if (position < 0) return -1;
  cDeform* deform = new cDeform;
  deform->engine = &engine;
  deform->nextTick = engine.nowTick + uint32_t(deform->interval);
  occupyPosition(engine, PoolKind::Deform, position, deform);
  return position;
}

int deleteDeform(cEngine& engine, int position) {
  if (cDeform* deform = deformAt(engine, position)) {
    deform->active = 0;
    delete deform;
  }
  vacatePosition(engine, PoolKind::Deform, position);
  return 1;
}

void deleteAllDeforms(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Deform).capacity; ++position) {
    if (deformAt(engine, position)) deleteDeform(engine, position);
  }
}

// ---- per pass ----

int stepDeform(cDeform& deform) {
  if (!deform.active) return 0;
  cObject* object = heldObject(*deform.engine, deform.object, deform.objectSerial);
  if (!object) {
    deform.active = 0;
    logMessage("deform of object %d: the object does not exist (or was deleted); the deform stops",
               int(deform.object));
    return 0;
  }
  if (!object->active) {
    holdSchedule(deform);
    return 0;
  }
  const uint32_t interval = uint32_t(std::max<int16_t>(deform.interval, 1));
  const uint32_t steps = takeDueSteps(deform.engine->nowTick, deform.nextTick, interval);
  if (steps == 0) return 0;

  float factors[3] = {1.0f, 1.0f, 1.0f};
  cSurface* surface = deform.colouring ? firstSurface(*object) : nullptr;
  for (uint32_t s = 0; s < steps; ++s) {
    if (deform.scaling) {
      for (int k = 0; k < 3; ++k) {
        if (deform.scale[k] != 0.0f) deform.scale[k] += deform.scaleSpeed;
        factors[k] *= deform.scale[k];
      }
    }
    if (surface) {
      for (int c = 0; c < 4; ++c) surface->diffuse[c] += deform.colourStep[c];
    }
    if (deform.spinning) {
      object->rotation[0] += deform.spin[0];
      object->rotation[1] += deform.spin[1];
      object->rotation[2] -= deform.spin[2];
    }
    if (deform.moving) {
      object->position[0] += deform.move[0];
      object->position[1] += deform.move[1];
      object->position[2] -= deform.move[2];
    }
    if (deform.morphing) stepMorph(deform);
  }
  // Factors of exactly 1 would rescale nothing but still recompute and upload the whole mesh.
  if (deform.scaling && (factors[0] != 1.0f || factors[1] != 1.0f || factors[2] != 1.0f)) {
    scaleMesh(*object, factors[0], factors[1], factors[2]);
  }
  if (surface) {
    const float rgba[4] = {surface->diffuse[0], surface->diffuse[1], surface->diffuse[2], surface->diffuse[3]};
    setDiffuse(*object, rgba[0], rgba[1], rgba[2]);
    setOpacity(*object, rgba[3]);
  }
  if (deform.spinning || deform.moving) {
    updateTransform(*object);
    object->updateFlag = 1;
  }
  if (deform.morphing) reuploadBuffers(*object, 0);
  return int(steps);
}

void stepMorph(cDeform& deform) {
  cObject* object = heldObject(*deform.engine, deform.object, deform.objectSerial);
  if (!object || object->groups.empty() || deform.frameCount <= 0) return;
  cMeshGroup& group = object->groups[0];
  const size_t floats = size_t(std::max(group.vertexCount, 0)) * 3;
  const size_t held = floats * size_t(deform.frameCount);
  if (floats == 0 || group.positions.size() < floats || deform.morphFrames.size() < held) return;
  const int last = std::clamp(deform.lastFrame, 0, deform.frameCount - 1);
  const int first = std::clamp(deform.firstFrame, 0, last);
  if (deform.currentFrame < first || deform.currentFrame > last) deform.currentFrame = first;
  const int next = deform.currentFrame + 1 > last ? first : deform.currentFrame + 1;
  const float* from = &deform.morphFrames[floats * size_t(deform.currentFrame)];
  const float* to = &deform.morphFrames[floats * size_t(next)];
  for (size_t i = 0; i < floats; ++i) group.positions[i] = from[i] + (to[i] - from[i]) * deform.morphT;
  deform.morphT += deform.morphSpeed;
  if (deform.morphT >= 1.0f) {
    deform.currentFrame += 1;
    deform.morphT = 0.0f;
    if (deform.currentFrame < first || deform.currentFrame > last) deform.currentFrame = first;
  }
}

// ---- commands ----

int deformCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  return runCheckedCommand(kDeformCommands, "deform", target, name, values, result);
}

cCommandWordList deformCommandWords() { return commandWordList(kDeformCommands); }

void newDeformCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createDeform(engine);
  if (result >= 0) nameObject(*deformAt(engine, result), toInt16(values.index));
}

void deleteDeformCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Deform, position)) deleteDeform(engine, position);
  result = 1;
}

void statusDeformCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cDeform* deform = deformAt(engine, toInt(values.index));
  result = deform && deform->active ? 1 : 0;
}
