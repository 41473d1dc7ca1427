// Keyframers in the framer pool: keys, preparation, playback, the pose handed to the camera or an
// object, the path overlay and the kind-8 command table.
//
// How playback works: between keys i-1 and i the position and the angles follow cubic Hermite
// curves, p(s) = h00 P[i-1] + h01 P[i] + h10 T[i-1] + h11 T[i] with s the fraction of the way
// from key i-1's frame to key i's. Preparation sets the tangents: an inner key gets the tension-
// scaled difference of its two neighbours (Catmull-Rom), the first and the last key their own
// position, and the key before the last keeps what it had. The first preparation appends a copy
// of the last key one frame after it, so playback ends exactly on the last key the user gave.
// Frames are counted on the engine clock: frame k is due `interval` x k ms after playback
// started, and a pass that comes late jumps to the frame the clock has reached, so the path is
// flown at the same speed at any frame rate.
#include "entities/keyframer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "core/ticks.h"
#include "render/text.h"
#include "scene/camera.h"
#include "scene/object.h"

namespace {

constexpr float kLabelScale = 0.2f;  // world units per font pixel of the key labels
constexpr int kLabelSize = 48;

bool drivesCamera(const cFramer& framer) { return framer.target < 0; }

int16_t saturatedFrame(int64_t frame) { return int16_t(std::clamp<int64_t>(frame, INT16_MIN, INT16_MAX)); }

// Appends one key; the caller has checked the limit.
void appendKey(cFramer& framer, int step) {
  framer.totalFrames = framer.keyCount == 0 ? 0 : saturatedFrame(int64_t(framer.totalFrames) + step);
  cFramerKey key;
  key.keyFrame = framer.totalFrames;
  framer.keys.push_back(key);
  framer.keyCount = int16_t(framer.keys.size());
}

// Catmull-Rom tangents over one channel (positions or angles) of the key list.
void computeTangents(cFramer& framer, float (cFramerKey::*value)[3], float (cFramerKey::*tangent)[3], float tension) {
  std::vector<cFramerKey>& keys = framer.keys;
  const size_t last = keys.size() - 1;
  for (int k = 0; k < 3; ++k) {
    (keys[0].*tangent)[k] = (keys[0].*value)[k];
    for (size_t j = 1; j + 2 <= last; ++j) {
      (keys[j].*tangent)[k] = ((keys[j + 1].*value)[k] - (keys[j - 1].*value)[k]) * tension;
    }
    (keys[last].*tangent)[k] = (keys[last].*value)[k];
  }
}

// The pose of frame `frame` on the prepared key list.
void framePose(const cFramer& framer, int32_t frame, float position[3], float rotation[3]) {
  const std::vector<cFramerKey>& keys = framer.keys;
  // The first key at or after the frame ends the segment; keys whose frames were moved out of
  // order by "frames" cannot send the search past the list.
  int i = 1;
  while (i < framer.keyCount - 1 && keys[size_t(i)].keyFrame < frame) ++i;
  const cFramerKey& from = keys[size_t(i - 1)];
  const cFramerKey& to = keys[size_t(i)];
  const int span = to.keyFrame - from.keyFrame;
  // Two keys on the same frame (or out of order) have no span to divide: the later key holds.
  const float s = span > 0 ? float(frame - from.keyFrame) / float(span) : 1.0f;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 1.0f - 3.0f * s2 + 2.0f * s3;
  const float h01 = 3.0f * s2 - 2.0f * s3;
  const float h10 = s - 2.0f * s2 + s3;
  const float h11 = s3 - s2;
  for (int k = 0; k < 3; ++k) {
    position[k] = h00 * from.keyPos[k] + h01 * to.keyPos[k] + h10 * from.posTangent[k] + h11 * to.posTangent[k];
  }
  if (framer.freeAngle) return;
  for (int k = 0; k < 3; ++k) {
    rotation[k] = h00 * from.keyRot[k] + h01 * to.keyRot[k] + h10 * from.rotTangent[k] + h11 * to.rotTangent[k];
  }
}

// Logs the first of a run of dropped poses; a pose that lands clears the mark.
void reportDropped(cFramer& framer, const char* why) {
  if (framer.reported) return;
  framer.reported = 1;
  if (drivesCamera(framer)) {
    logMessage("keyframer of the camera: %s; its poses are dropped", why);
  } else {
    logMessage("keyframer of object %d: %s; its poses are dropped", int(framer.target), why);
  }
}

// ---- commands ----

int framerPosition(const cCommandValues& values) { return toInt(values.index); }

// The key a key-addressed command names, or null (logged) when the list has no such key.
cFramerKey* commandKey(cFramer& framer, const cCommandValues& values, const char* word) {
  const int key = toInt(values.args[0]);
  if (key >= 0 && key < framer.keyCount) return &framer.keys[size_t(key)];
  logMessage("keyframer %d: \"%s\" ignored: key %d does not exist (%d keys)", framerPosition(values), word, key,
             int(framer.keyCount));
  return nullptr;
}

void commandActive(cFramer& framer, const cCommandValues& v) {
  const bool on = toFlag(v.args[0]);
  if (on && !framer.active) framer.nextTick = framer.engine->nowTick;  // frames count from now
  framer.active = on ? 1 : 0;
}

void nameTarget(cFramer& framer, int target) {
  framer.target = target;
  framer.targetSerial = creationSerialAt(*framer.engine, target);
}

void commandObject(cFramer& framer, const cCommandValues& v) {
  nameTarget(framer, toInt(v.args[0]));
  framer.reported = 0;
}

void commandSpeed(cFramer& framer, const cCommandValues& v) {
  const int interval = toInt(v.args[0]);
  if (interval < 1) {
    logMessage("keyframer %d: \"speed\" %d refused: the interval must be at least 1 ms", framerPosition(v), interval);
    return;
  }
  framer.interval = interval;
}

void commandLoop(cFramer& framer, const cCommandValues& v) { framer.loop = v.args[0] != 0.0f ? 1 : 0; }

void commandStart(cFramer& framer, const cCommandValues&) {
  prepareFramer(framer);
  if (framer.keyCount >= 2) framer.nextTick = framer.engine->nowTick;
}

void commandTotal(cFramer& framer, const cCommandValues& v) { addKeys(framer, toInt(v.args[0]), toInt(v.args[1])); }
void commandAddKey(cFramer& framer, const cCommandValues& v) { addKey(framer, toInt(v.args[0])); }

void commandFrames(cFramer& framer, const cCommandValues& v) {
  if (cFramerKey* key = commandKey(framer, v, "frames")) key->keyFrame = toInt16(v.args[1]);
}

void commandPosition(cFramer& framer, const cCommandValues& v) {
  if (cFramerKey* key = commandKey(framer, v, "position")) std::copy(v.args + 1, v.args + 4, key->keyPos);
}

void commandRotation(cFramer& framer, const cCommandValues& v) {
  if (cFramerKey* key = commandKey(framer, v, "rotation")) std::copy(v.args + 1, v.args + 4, key->keyRot);
}

void commandTrimAngle(cFramer& framer, const cCommandValues& v) { framer.angleTension = v.args[0]; }
void commandTrimPos(cFramer& framer, const cCommandValues& v) { framer.posTension = v.args[0]; }
void commandFreeAngle(cFramer& framer, const cCommandValues& v) { framer.freeAngle = v.args[0] != 0.0f ? 1 : 0; }

// "total" catches "totalkeys" too, with the same effect.
const cCommandWord<cCheckedCommand<cFramer>> kFramerCommands[] = {
    {"active", {commandActive, 1}},       {"object", {commandObject, 1}},      {"speed", {commandSpeed, 1}},
    {"loop", {commandLoop, 1}},           {"start", {commandStart, 0}},        {"total", {commandTotal, 2}},
    {"totalkeys", {commandTotal, 2}},     {"addkey", {commandAddKey, 1}},      {"frames", {commandFrames, 2}},
    {"position", {commandPosition, 4}},   {"rotation", {commandRotation, 4}},  {"trimangle", {commandTrimAngle, 1}},
    {"trimpos", {commandTrimPos, 1}},     {"freeangle", {commandFreeAngle, 1}},
};

}  // namespace

// ---- lifetime ----

cFramer* framerAt(const cEngine& engine, int position) { return kindAt<cFramer>(engine, PoolKind::Framer, position); }

int createFramer(cEngine& engine) {
  const int position = firstFreePosition(engine, PoolKind::Framer);
  if (position < 0) return -1;
  cFramer* framer = new cFramer;
  framer->engine = &engine;
  framer->nextTick = engine.nowTick;
  occupyPosition(engine, PoolKind::Framer, position, framer);
  return position;
}

int deleteFramer(cEngine& engine, int position) {
  if (cFramer* framer = framerAt(engine, position)) {
    framer->active = 0;
    delete framer;
  }
  vacatePosition(engine, PoolKind::Framer, position);
  return 1;
}

void deleteAllFramers(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Framer).capacity; ++position) {
    if (framerAt(engine, position)) deleteFramer(engine, position);
  }
}

// ---- keys ----

bool addKey(cFramer& framer, int step) {
  if (framer.keyCount >= kFramerKeyLimit) {
    logMessage("keyframer: key not added: a keyframer holds at most %d keys", kFramerKeyLimit);
    return false;
  }
  appendKey(framer, step);
  return true;
}

void addKeys(cFramer& framer, int n, int step) {
  const int room = kFramerKeyLimit - framer.keyCount;
  if (n > room) {
    logMessage("keyframer: %d of %d keys not added: a keyframer holds at most %d keys", n - room, n, kFramerKeyLimit);
    n = room;
  }
  for (int k = 0; k < n; ++k) appendKey(framer, step);
}

void prepareFramer(cFramer& framer) {
  if (framer.keyCount < 2) return;
  if (!framer.prepared) {
    const cFramerKey last = framer.keys.back();
    appendKey(framer, 1);
    cFramerKey& closing = framer.keys.back();
    std::copy(last.keyPos, last.keyPos + 3, closing.keyPos);
    std::copy(last.keyRot, last.keyRot + 3, closing.keyRot);
  }
  computeTangents(framer, &cFramerKey::keyPos, &cFramerKey::posTangent, framer.posTension);
  computeTangents(framer, &cFramerKey::keyRot, &cFramerKey::rotTangent, framer.angleTension);
  framer.prepared = 1;
  framer.active = 1;
  framer.frame = 0;
}

// ---- playback ----

int stepFramer(cFramer& framer, float position[3], float rotation[3]) {
  if (!framer.active) return 0;
  const uint32_t interval = uint32_t(std::max<int32_t>(framer.interval, 1));
  const uint32_t steps = takeDueSteps(framer.engine->nowTick, framer.nextTick, interval);
  if (steps == 0) return 0;
  if (!framer.prepared) prepareFramer(framer);
  const int64_t total = framer.totalFrames;
  if (framer.keyCount < 2 || total <= 0) {  // nothing to play: stop, looping or not
    framer.active = 0;
    return 0;
  }
  int64_t frame = int64_t(framer.frame) + steps - 1;  // the frame the clock has reached
  if (frame >= total) {
    if (!framer.loop) {
      if (framer.frame >= total) {
        framer.active = 0;
        return 0;
      }
      frame = total - 1;  // the last key's frame; the next step stops
    } else {
      prepareFramer(framer);  // a new lap, with the tangents of the keys as they are now
      frame %= total;
    }
  }
  framer.frame = int32_t(frame + 1);
  framePose(framer, int32_t(frame), position, rotation);
  return 1;
}

void applyFramerPose(cFramer& framer, const float position[3], const float rotation[3]) {
  const bool turns = !framer.freeAngle;
  if (!allFinite(position, 3) || (turns && !allFinite(rotation, 3))) {
    reportDropped(framer, "the path gives a pose that is not a finite number");
    return;
  }
  cEngine& engine = *framer.engine;
  if (drivesCamera(framer)) {
    engine.viewTranslate[0] = -position[0];
    engine.viewTranslate[1] = -position[1];
    engine.viewTranslate[2] = position[2];
    if (turns) {
      engine.viewRotate[0] = -rotation[0];
      engine.viewRotate[1] = rotation[1];
      engine.viewRotate[2] = rotation[2];
    }
    markViewChanged(engine);
    framer.reported = 0;
    return;
  }
  cObject* object = heldObject(engine, framer.target, framer.targetSerial);
  if (!object) {
    reportDropped(framer, "the object does not exist (or was deleted)");
    return;
  }
  object->position[0] = position[0];
  object->position[1] = position[1];
  object->position[2] = -position[2];
  if (turns) {
    object->rotation[0] = rotation[0];
    object->rotation[1] = rotation[1];
    object->rotation[2] = -rotation[2];
  }
  updateTransform(*object);
  object->updateFlag = 1;
  framer.reported = 0;
}

// ---- overlay ----

void drawFramerPath(cFramer& framer) {
  if (framer.keys.empty()) return;
  const bool camera = drivesCamera(framer);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  if (camera) {
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
  } else {
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
  }
  glBegin(GL_LINE_STRIP);
  for (const cFramerKey& key : framer.keys) glVertex3f(key.keyPos[0], key.keyPos[1], -key.keyPos[2]);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  // The closing key sits on the last one; a second label there would print over the first.
  const int labelled = framer.prepared ? framer.keyCount - 1 : framer.keyCount;
  char label[kLabelSize];
  for (int k = 0; k < labelled; ++k) {
    const cFramerKey& key = framer.keys[size_t(k)];
    if (camera) {
      std::snprintf(label, sizeof label, "cam pos %d", k);
    } else {
      std::snprintf(label, sizeof label, "obj %d pos %d", int(framer.target), k);
    }
    // Text grows downward; the scene's y grows upward, so the label is flipped to read upright.
    drawText(*framer.engine, key.keyPos[0], key.keyPos[1], -key.keyPos[2], kLabelScale, -kLabelScale, label, 1.0f,
             1.0f, 1.0f, 1.0f);
  }
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}

// ---- commands ----

int framerCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  return runCheckedCommand(kFramerCommands, "keyframer", target, name, values, result);
}

cCommandWordList framerCommandWords() { return commandWordList(kFramerCommands); }

void newFramerCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createFramer(engine);
  if (result >= 0) nameTarget(*framerAt(engine, result), toInt(values.index));
}

void deleteFramerCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Framer, position)) deleteFramer(engine, position);
  result = 1;
}

void statusFramerCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cFramer* framer = framerAt(engine, toInt(values.index));
  result = framer && framer->active ? 1 : 0;
}
