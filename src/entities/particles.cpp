// Particle systems in the particle pool: creation and deletion, the per-frame draw-and-advance
// passes, the settings the commands use and the kind-4 command table.
//
// How a frame runs a system: drawParticleSystem binds the texture, takes the billboard axes from
// the modelview (the camera's right and up as seen from the frame the particles live in) and runs
// one particlePass per emitter point: once for a free emitter, once per visible emit point of an
// object emitter, all over the same array. A pass walks the array in order: a live particle is
// advanced when the frame is an update step (nextUpdate reached) and drawn; a dead one is born at
// the current emitter point and shows from the next pass on. A fresh system ramps up: a pass may
// go at most rampStep particles past where the previous pass stopped, so the first births spread
// over the first frames instead of all leaving the emitter at once.
#include "entities/particles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "core/number.h"
#include "core/pools.h"
#include "core/ticks.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "scene/frustum.h"
#include "scene/mesh_render.h"
#include "scene/object.h"

namespace {

constexpr int kLastEmitEntry = kEmitPointCapacity - 1;

// rand() mod n. The commands never store an empty range (life below 1, a negative volume); a
// record written directly with one gets 0 instead of a division by zero.
int randomBelow(int n) { return n >= 1 ? std::rand() % n : 0; }

int elementCount(const cParticle& system) {
  return std::min<int>(system.total, int(system.particles.size()));
}

bool updateDue(const cParticle& system) { return !tickBefore(system.engine->nowTick, system.nextUpdate); }

// ---- births ----

// A casual system changes its own start colour at every birth: red, green, then blue.
void pickRandomStartColour(cParticle& system) {
  for (int c = 0; c < 3; ++c) system.rgb1[c] = float(std::rand() % 101) / 100.0f;
  system.rgb1[3] = 1.0f;
}

void startLife(cParticle& system, cParticleElement& particle) {
  particle.lifeLeft = randomBelow(system.life) + 1;
  if (system.casual) pickRandomStartColour(system);
}

// The colour runs from rgb1 to rgb2 over exactly lifeLeft update steps.
void startColour(const cParticle& system, cParticleElement& particle) {
  for (int c = 0; c < 4; ++c) {
    particle.colour[c] = system.rgb1[c];
    particle.colourStep[c] = (system.rgb2[c] - system.rgb1[c]) / float(particle.lifeLeft);
  }
  for (float& f : particle.force) f = 0.0f;
}

// A birth at the current emitter point: somewhere in the birth box (whole-unit steps), with a
// random velocity of up to `radius` per axis. In manual mode the particle only lives again.
void bearParticle(cParticle& system, cParticleElement& particle) {
  startLife(system, particle);
  if (system.single) return;
  startColour(system, particle);
  for (int k = 0; k < 3; ++k) {
    const int span = toInt(system.volume[k] + 1.0f);
    particle.pos[k] = float(randomBelow(span)) + system.position[k] - system.volume[k] * 0.5f;
  }
  for (int k = 0; k < 3; ++k) {
    particle.vel[k] = (float(std::rand() % 100) / 50.0f - 1.0f) * system.radius;
  }
}

void advanceParticle(const cParticle& system, cParticleElement& particle) {
  particle.lifeLeft -= system.dead;
  for (int k = 0; k < 3; ++k) {
    particle.pos[k] += particle.vel[k] + system.direct[k] + particle.force[k];
    particle.force[k] += system.accel[k];
  }
  for (int c = 0; c < 4; ++c) particle.colour[c] += particle.colourStep[c];
}

// ---- drawing ----

// Corners pos + (up - right), pos + (up + right), pos - (up - right), pos - (up + right): top
// left, top right, bottom right, bottom left, clockwise on screen as the pass's front faces are.
void drawBillboard(const cParticleElement& particle, const float upLeft[3], const float upRight[3]) {
  const float* p = particle.pos;
  glColor4fv(particle.colour);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(p[0] + upLeft[0], p[1] + upLeft[1], p[2] + upLeft[2]);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(p[0] + upRight[0], p[1] + upRight[1], p[2] + upRight[2]);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(p[0] - upLeft[0], p[1] - upLeft[1], p[2] - upLeft[2]);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(p[0] - upRight[0], p[1] - upRight[1], p[2] - upRight[2]);
}

// The camera's right and up axes in the current modelview's own frame, scaled by the size.
void billboardAxes(const cParticle& system, float right[3], float up[3]) {
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int k = 0; k < 3; ++k) {
    right[k] = system.size * m[k * 4];
    up[k] = system.size * m[k * 4 + 1];
  }
}

void drawFreeEmitter(cParticle& system) {
  glPushMatrix();
  glRotatef(system.rotation[0], 1.0f, 0.0f, 0.0f);
  glRotatef(system.rotation[1], 0.0f, 1.0f, 0.0f);
  glRotatef(system.rotation[2], 0.0f, 0.0f, 1.0f);
  float right[3], up[3];
  billboardAxes(system, right, up);
  particlePass(system, right, up);
  glPopMatrix();
}

// The model-space vertex an emit point names, or null when its group is culled this frame or
// the indices do not name a vertex of the object (its mesh may have changed since "add").
const float* emitVertex(const cObject& object, const cEmitPoint& point) {
  if (point.group < 0 || point.group >= int(object.groups.size())) return nullptr;
  const cMeshGroup& group = object.groups[size_t(point.group)];
  if (!group.visible) return nullptr;
  if (point.vertex < 0 || point.vertex >= group.vertexCount) return nullptr;
  if (size_t(point.vertex) * 3 + 3 > group.positions.size()) return nullptr;
  return &group.positions[size_t(point.vertex) * 3];
}

void toWorld(const float m[16], float point[3]) {
  const float x = point[0], y = point[1], z = point[2];
  for (int k = 0; k < 3; ++k) point[k] = m[k] * x + m[4 + k] * y + m[8 + k] * z + m[12 + k];
}

// One pass per emit point on a visible group; nothing at all while the object is culled,
// inactive or gone.
void drawObjectEmitter(cParticle& system) {
  const cObject* object = heldObject(*system.engine, system.object, system.objectSerial);
  if (!object || !object->visible || !object->active) return;
  if (!system.worldSpace) beginObjectTransform(*object);
  float right[3], up[3];
  billboardAxes(system, right, up);
  const int points = std::min<int>(system.emitCount, kEmitPointCapacity);
  for (int e = 0; e < points; ++e) {
    const float* vertex = emitVertex(*object, system.emitPoints[e]);
    if (!vertex) continue;
    for (int k = 0; k < 3; ++k) system.position[k] = vertex[k] + system.emitOffsets[e][k];
    if (system.worldSpace) toWorld(object->modelMatrix, system.position);
    particlePass(system, right, up);
  }
  if (!system.worldSpace) glPopMatrix();
}

// ---- command handlers: A1..A4 are values.args[0..3] ----

using ParticleCommand = void (*)(cParticle& system, const float* a);

void copy3(float (&to)[3], const float* from) {
  for (int k = 0; k < 3; ++k) to[k] = from[k];
}

void commandActive(cParticle& s, const float* a) { s.active = toFlag(a[0]) ? 1 : 0; }
void commandTotal(cParticle& s, const float* a) { setParticleTotal(s, toInt16(a[0])); }
void commandRgb1(cParticle& s, const float* a) { setStartColour(s, a[0], a[1], a[2], 1.0f); }
void commandRgb2(cParticle& s, const float* a) {
  for (int c = 0; c < 3; ++c) s.rgb2[c] = a[c];
  s.rgb2[3] = 1.0f;
}
void commandSize(cParticle& s, const float* a) { s.size = a[0]; }
// Only 0 and 1 are modes; other values leave the mode as it is.
void commandTest(cParticle& s, const float* a) {
  const int32_t mode = toInt(a[0]);
  if (mode == 0 || mode == 1) s.depthTest = mode;
}
void commandBlend(cParticle& s, const float* a) { s.blend = toFlag(a[0]) ? 1 : 0; }
void commandTexture(cParticle& s, const float* a) { s.texture = toInt16(a[0]); }
// Births draw 1..life steps: a life below 1 has no such range and is refused.
void commandLife(cParticle& s, const float* a) {
  const int16_t life = toInt16(a[0]);
  if (life >= 1) s.life = life;
}
void commandDead(cParticle& s, const float* a) { s.dead = a[0] != 0.0f ? 1 : 0; }
void commandDirect(cParticle& s, const float* a) { copy3(s.direct, a); }
void commandAccel(cParticle& s, const float* a) { copy3(s.accel, a); }
void commandRadius(cParticle& s, const float* a) { s.radius = a[0]; }
void commandSpeed(cParticle& s, const float* a) { s.speed = toInt16(a[0]); }
// Births pick an offset below int(volume + 1) per axis: any negative component (and NaN) would
// leave that range empty, so such a box is refused whole.
void commandVolume(cParticle& s, const float* a) {
  float box[3];
  for (int k = 0; k < 3; ++k) {
    box[k] = 2.0f * a[k];
    if (!(box[k] >= 0.0f)) return;
  }
  copy3(s.volume, box);
}
void commandCasual(cParticle& s, const float* a) { s.casual = a[0] != 0.0f ? 1 : 0; }
void commandSingle(cParticle& s, const float* a) { emitSingle(s, toInt(a[0]), a[1], a[2], a[3]); }
// 0 means world space: the argument says whether the particles stay in the object's frame.
void commandSpace(cParticle& s, const float* a) { s.worldSpace = a[0] == 0.0f ? 1 : 0; }
void commandAdd(cParticle& s, const float* a) {
  static const float kNoOffset[3] = {};
  addEmitPoint(s, toInt(a[0]), toInt16(a[1]), toInt16(a[2]), kNoOffset);
}
void commandOffset(cParticle& s, const float* a) { setEmitOffset(s, toInt(a[0]), a[1], a[2], a[3]); }
// Command coordinates point z into the screen; the engine stores it negated.
void commandPosition(cParticle& s, const float* a) {
  s.position[0] = a[0];
  s.position[1] = a[1];
  s.position[2] = -a[2];
}
void commandRotation(cParticle& s, const float* a) { copy3(s.rotation, a); }

// First contained word wins, so the order is part of the interface.
const cCommandWord<ParticleCommand> kParticleCommands[] = {
    {"active", commandActive},     {"total", commandTotal},   {"rgb1", commandRgb1},
    {"rgb2", commandRgb2},         {"size", commandSize},     {"test", commandTest},
    {"blend", commandBlend},       {"texture", commandTexture}, {"life", commandLife},
    {"dead", commandDead},         {"direct", commandDirect}, {"accel", commandAccel},
    {"radius", commandRadius},     {"speed", commandSpeed},   {"volume", commandVolume},
    {"casual", commandCasual},     {"single", commandSingle}, {"space", commandSpace},
    {"add", commandAdd},           {"offset", commandOffset}, {"position", commandPosition},
    {"rotation", commandRotation},
};

}  // namespace

// ---- lifetime ----

cParticle* particleAt(const cEngine& engine, int position) {
  return kindAt<cParticle>(engine, PoolKind::Particle, position);
}

int createParticle(cEngine& engine) {
  const int position = firstFreePosition(engine, PoolKind::Particle);
  if (position < 0) return -1;
  cParticle* system = new cParticle;
  system->engine = &engine;
  system->nextUpdate = engine.nowTick + 10;
  occupyPosition(engine, PoolKind::Particle, position, system);
  return position;
}

int deleteParticle(cEngine& engine, int position) {
  if (cParticle* system = particleAt(engine, position)) {
    system->active = 0;
    delete system;  // the particle array goes with the record
  }
  vacatePosition(engine, PoolKind::Particle, position);
  return 1;
}

void deleteAllParticles(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Particle).capacity; ++position) {
    if (particleAt(engine, position)) deleteParticle(engine, position);
  }
  engine.particleCount = 0;
}

// ---- per frame ----

int drawParticleSystem(cParticle& system) {
  if (!system.active) return 0;
  cEngine& engine = *system.engine;
  const bool freeEmitter = system.object == -1;
  // Without the depth test nothing hides a system behind the camera, so its point decides.
  if (freeEmitter && system.depthTest != 1 && !pointInFrustum(engine.frustum, system.position)) return 0;
  if (system.depthTest != 1) setCapability(GL_DEPTH_TEST, false);
  setCapability(GL_TEXTURE_2D, true);
  bindTexture2D(textureName(engine, system.texture));
  if (system.blend == 0) setBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  if (freeEmitter) {
    drawFreeEmitter(system);
  } else {
    drawObjectEmitter(system);
  }
  // Every pass of this frame has seen the same due state; the next step is `speed` ms away.
  if (updateDue(system)) system.nextUpdate = engine.nowTick + uint32_t(int32_t(system.speed));

  setBlendFunction(GL_SRC_ALPHA, GL_ONE);
  setDepthWrite(false);
  setCapability(GL_DEPTH_TEST, true);
  checkGlErrors("particle system");
  return system.total;
}

void particlePass(cParticle& system, const float right[3], const float up[3]) {
  float upLeft[3], upRight[3];
  for (int k = 0; k < 3; ++k) {
    upLeft[k] = up[k] - right[k];
    upRight[k] = up[k] + right[k];
  }
  const bool due = updateDue(system);
  const int count = elementCount(system);
  const int start = system.cursor;
  int drawn = 0;
  flushTrackedState();
  glBegin(GL_QUADS);
  for (int i = 0; i < count; ++i) {
    if (system.cursor < count && i - start > system.rampStep) break;  // still ramping up
    system.cursor = i + 1;
    cParticleElement& particle = system.particles[size_t(i)];
    if (particle.lifeLeft != 0) {
      if (due) advanceParticle(system, particle);
      drawBillboard(particle, upLeft, upRight);
      ++drawn;
    } else {
      bearParticle(system, particle);
    }
  }
  glEnd();
  forgetTrackedColour();  // each billboard gave its own colour
  system.engine->primitiveCount += 2 * drawn;
}

// ---- settings ----

void emitSingle(cParticle& system, int index, float dx, float dy, float dz) {
  if (index < 0 || index >= elementCount(system)) return;
  system.single = 1;
  cParticleElement& particle = system.particles[size_t(index)];
  const float offset[3] = {dx, dy, dz};
  for (int k = 0; k < 3; ++k) particle.pos[k] = system.position[k] + offset[k];
  startLife(system, particle);
  startColour(system, particle);
}

bool setParticleTotal(cParticle& system, int16_t n) {
  if (n < 0) return false;
  system.total = n;
  std::vector<cParticleElement>(size_t(n)).swap(system.particles);  // the old array is freed here
  return true;
}

void setStartColour(cParticle& system, float r, float g, float b, float a) {
  const float colour[4] = {r, g, b, a};
  std::copy(colour, colour + 4, system.rgb1);
  if (system.dead != 0) return;
  for (cParticleElement& particle : system.particles) std::copy(colour, colour + 4, particle.colour);
}

int addEmitPoint(cParticle& system, int32_t object, int16_t group, int16_t vertex, const float offset[3]) {
  if (system.emitCount + 1 >= kEmitPointCapacity) return 0;
  system.object = object;
  system.objectSerial = system.engine ? creationSerialAt(*system.engine, object) : 0;  // 0: the first one found
  system.emitPoints[system.emitCount] = cEmitPoint{group, vertex};
  for (int k = 0; k < 3; ++k) system.emitOffsets[system.emitCount][k] = offset[k];
  system.emitCount += 1;
  return system.emitCount;
}

bool setEmitOffset(cParticle& system, int entry, float x, float y, float z) {
  if (entry < 0 || entry > kLastEmitEntry) return false;
  const float offset[3] = {x, y, z};
  for (int k = 0; k < 3; ++k) system.emitOffsets[entry][k] = float(toInt16(offset[k]));
  return true;
}

// ---- commands ----

int particleCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                     int32_t& result) {
  result = 0;
  const cCommandWord<ParticleCommand>* row = findCommandWord(kParticleCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cParticle*>(target.entity), values.args);
  return 0;
}

cCommandWordList particleCommandWords() { return commandWordList(kParticleCommands); }

// ---- new, delete and status rows ----

void newParticleCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createParticle(engine);
  if (result >= 0) {
    cParticle& system = *particleAt(engine, result);
    system.object = toInt(values.index);
    system.objectSerial = creationSerialAt(engine, system.object);
  }
}

void deleteParticleCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Particle, position)) deleteParticle(engine, position);
  result = 1;
}

void statusParticleCommand(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cParticle* system = particleAt(engine, toInt(values.index));
  result = system && system->active ? 1 : 0;
}
