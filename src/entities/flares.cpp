// Lens flares in the flare pool. A flare is a textured billboard at its point; its ghosts and
// glare are drawn afterwards in normalised device coordinates along the line from the flare
// through the screen centre (k = 1 at the flare, 0 at the centre, negative beyond it).
//
// Fading: in occlusion mode 2 the depth buffer is read at the projected point (one pixel), and
// every `fadeInterval` ms of wall clock the point's fade level moves one `fadeStep` towards
// visible (it stops once at 255 or above) or hidden (it stops at 0, where nothing is drawn).
// Off-screen passes (engine `offscreenPass`: render-to-texture and lightmap views) have no
// depth buffer worth reading, so mode 2 is drawn as mode 1 there and the ghosts are skipped.
#include "entities/flares.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

#include "core/engine_clock.h"
#include "core/number.h"
#include "core/pools.h"
#include "core/ticks.h"
#include "platform/platform.h"
#include "render/gl_state.h"
#include "render/screen_quad.h"
#include "scene/frustum.h"
#include "scene/mesh_render.h"
#include "scene/object.h"

namespace {

// ---- constants ----

constexpr int32_t kAlwaysDrawn = 0;
constexpr int32_t kDepthTested = 1;
constexpr int32_t kDepthRead = 2;
constexpr uint32_t kFirstStepDelay = 10;  // ms after creation before the first frame or fade step
constexpr float kGhostReach = 1.2f;       // ghost intensity falls to 0 at this distance from the centre
constexpr float kTwoPi = 6.2831855f;

// ---- ghost chains ----

constexpr int8_t kStoredRing = -1;  // draw with the flare's ringFlag as it is

struct cGhost {
  float k;             // place on the line: 1 at the flare, 0 at the screen centre
  float radius;        // in normalised coordinates, scaled by the intensity
  float rgb[3];        // ignored when flareColour is set
  bool flareColour;
  int8_t ring;         // kStoredRing, or the ringFlag written before drawing (and kept)
};

constexpr cGhost tinted(float k, float radius, float r, float g, float b, int8_t ring = kStoredRing) {
  return {k, radius, {r, g, b}, false, ring};
}
constexpr cGhost plain(float k, float radius, int8_t ring = kStoredRing) {
  return {k, radius, {0.0f, 0.0f, 0.0f}, true, ring};
}

constexpr cGhost kChain1[] = {
    tinted(0.6f, 0.3f, 1.0f, 0.3f, 0.3f),  tinted(0.3f, 0.6f, 0.8f, 0.8f, 0.3f),
    tinted(-0.1f, 0.4f, 0.3f, 1.0f, 0.3f), tinted(-0.4f, 0.2f, 0.3f, 0.8f, 0.8f),
    tinted(-0.7f, 0.5f, 0.3f, 0.3f, 1.0f), tinted(-0.9f, 0.5f, 0.8f, 0.3f, 0.8f),
    tinted(1.4f, 0.2f, 0.3f, 0.3f, 0.8f),  tinted(1.8f, 0.4f, 0.3f, 0.3f, 0.8f),
};
constexpr cGhost kChain2[] = {
    tinted(0.5f, 0.6f, 0.2f, 0.8f, 1.0f),  tinted(-0.1f, 0.3f, 0.2f, 0.8f, 1.0f),
    tinted(-0.5f, 0.3f, 0.2f, 0.8f, 1.0f), tinted(-0.9f, 0.6f, 0.2f, 0.8f, 1.0f),
    tinted(1.2f, 0.3f, 0.2f, 0.8f, 1.0f),  tinted(1.4f, 0.6f, 0.2f, 0.8f, 1.0f),
    tinted(0.7f, 0.3f, 1.0f, 1.0f, 0.5f),  tinted(-1.1f, 0.3f, 1.0f, 1.0f, 0.5f),
    tinted(-1.0f, 1.0f, 1.0f, 1.0f, 0.4f),
};
constexpr cGhost kChain3[] = {
    plain(-1.0f, 0.6f, 0), plain(-0.8f, 0.4f, 0), plain(-0.6f, 0.6f, 1), plain(0.4f, 0.6f, 0),
    plain(0.2f, 0.8f, 0),  plain(0.3f, 0.6f, 1),  plain(1.2f, 0.4f, 0),
};
constexpr cGhost kChain4[] = {
    plain(0.7f, 0.2f),  plain(0.4f, 0.4f),  plain(0.2f, 0.5f),  plain(-0.2f, 0.3f),
    plain(-0.6f, 0.4f), plain(-0.8f, 0.6f), plain(-1.2f, 0.3f),
};
constexpr cGhost kChain5[] = {
    tinted(-1.0f, 1.0f, 0.4f, 0.4f, 0.6f, 0),  tinted(-0.6f, 0.5f, 0.3f, 0.5f, 0.2f, 0),
    tinted(-0.3f, 0.4f, 0.0f, 0.0f, 1.0f, 1),  tinted(-0.25f, 0.2f, 0.3f, 0.5f, 0.2f, 0),
    tinted(0.0f, 0.4f, 0.7f, 0.5f, 0.2f, 0),   tinted(0.1f, 0.6f, 0.7f, 0.5f, 0.2f, 1),
    tinted(0.2f, 0.1f, 0.7f, 0.5f, 0.2f, 0),   tinted(0.5f, 0.2f, 0.7f, 0.5f, 0.2f, 0),
    tinted(0.7f, 0.1f, 0.2f, 0.5f, 0.7f, 0),   tinted(1.7f, 0.3f, 0.4f, 0.4f, 0.6f, 0),
};

// Lens type 0 is type 4's ghosts followed by type 1's.
struct cGhostChain {
  std::span<const cGhost> first;
  std::span<const cGhost> second;
};
const cGhostChain kLensTypes[] = {
    {kChain4, kChain1}, {kChain1, {}}, {kChain2, {}}, {kChain3, {}}, {kChain4, {}}, {kChain5, {}},
};

// ---- records ----

// The matrices a flare draw projects with, read once per draw (object flares include the
// object's transform).
struct cFlareView {
  double modelview[16] = {};
  double projection[16] = {};
  int viewport[4] = {};
};

// One rim step of a ghost disc as a rotation, so a disc costs no trigonometry per vertex.
struct cRimStep {
  double cosine = 1.0;
  double sine = 0.0;
};

// ---- helpers ----

using FlareCommand = void (*)(cFlare& flare, const cCommandValues& values);

void readFlareView(const cEngine& engine, cFlareView& view) {
  glGetDoublev(GL_MODELVIEW_MATRIX, view.modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, view.projection);
  std::copy(engine.viewport, engine.viewport + 4, view.viewport);
}

// Window coordinates of a point; false when it cannot be projected.
bool projectToWindow(const cFlareView& view, const float point[3], double window[3]) {
  return gluProject(point[0], point[1], point[2], view.modelview, view.projection, view.viewport, &window[0],
                    &window[1], &window[2]) == GL_TRUE;
}

// The point is visible when the depth stored at its pixel is not in front of it. A point that
// projects outside the viewport has no pixel of its own to read: it counts as hidden.
bool flareOcclusionTest(const cFlareView& view, const float point[3]) {
  double window[3];
  if (!projectToWindow(view, point, window)) return false;
  const int* v = view.viewport;
  const bool inside = window[0] >= v[0] && window[0] < double(v[0]) + v[2] && window[1] >= v[1] &&
                      window[1] < double(v[1]) + v[3];
  if (!inside) return false;  // also false for NaN
  float depth = 0.0f;
  glReadPixels(int(window[0]), int(window[1]), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth >= window[2];
}

// Rising stops once the level reaches full (a step may overshoot it: with step 25 the level
// rests at 275); falling stops at exactly 0 so that a hidden point is not drawn at all.
void stepFade(int16_t& level, int16_t step, bool visible) {
  if (visible) {
    if (level < kFlareFadeFull) level = int16_t(level + step);
  } else if (level > 0) {
    level = int16_t(std::max(0, level - step));
  }
}

// Decides once per draw whether a fade step is due: the first point that asks moves
// nextFadeTick on, and every later point of the same draw gets the same answer.
struct cFadeClock {
  uint32_t tick = 0;
  bool asked = false;
  bool due = false;
};

bool fadeStepDue(cFlare& flare, cFadeClock& clock) {
  if (!clock.asked) {
    clock.asked = true;
    clock.due = tickAfter(clock.tick, flare.nextFadeTick);
    if (clock.due) flare.nextFadeTick = clock.tick + uint32_t(int32_t(flare.fadeInterval));
  }
  return clock.due;
}

// The visibility factor of one flare point: 1 unless the flare fades by depth reads.
float pointVisibility(cFlare& flare, int pointIndex, const cFlareView& view, cFadeClock& clock) {
  if (flare.occlusion != kDepthRead) return 1.0f;
  // The depth read stalls the pipeline: only a due fade step needs its answer.
  if (fadeStepDue(flare, clock)) {
    stepFade(flare.fade[pointIndex], flare.fadeStep, flareOcclusionTest(view, flare.position));
  }
  return float(flare.fade[pointIndex]) / 255.0f;
}

void advanceTextureFrame(cFlare& flare, uint32_t nowTick) {
  if (flare.frameInterval == 0 || !tickAfter(nowTick, flare.nextFrameTick)) return;
  flare.currentFrame = int16_t(flare.currentFrame + 1);
  if (flare.currentFrame >= flare.textureCount) flare.currentFrame = 0;
  flare.nextFrameTick = nowTick + uint32_t(int32_t(flare.frameInterval));
}

void bindFrameTexture(const cFlare& flare) {
  const bool inList = flare.currentFrame >= 0 && flare.currentFrame < kFlareListSize;
  const TexIndex texture = inList ? flare.textures[flare.currentFrame] : TexIndex(0);
  bindTexture2D(textureName(*flare.engine, texture));
}

// Modes 0 and 2 draw over everything: mode 2 has already decided visibility by the depth read.
void applyDepthMode(const cFlare& flare) {
  setCapability(GL_DEPTH_TEST, flare.occlusion == kDepthTested);
}

// The billboard axes: the view's right and up directions in the current model space.
void billboardAxes(const cFlare& flare, const cFlareView& view, float right[3], float up[3]) {
  const double* m = view.modelview;
  for (int i = 0; i < 3; ++i) {
    right[i] = flare.size * float(m[i * 4]);
    up[i] = flare.size * float(m[i * 4 + 1]);
  }
}

void drawFlareQuad(const cFlare& flare, const float right[3], const float up[3]) {
  const float* p = flare.position;
  static const float kCorners[4][4] = {
      // texture s, t, then the signs of right and up
      {0.0f, 0.0f, -1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, -1.0f}, {0.0f, 1.0f, -1.0f, -1.0f}};
  flushTrackedState();
  glBegin(GL_QUADS);
  for (const float* c : kCorners) {
    glTexCoord2f(c[0], c[1]);
    glVertex3f(p[0] + c[2] * right[0] + c[3] * up[0], p[1] + c[2] * right[1] + c[3] * up[1],
               p[2] + c[2] * right[2] + c[3] * up[2]);
  }
  glEnd();
  flare.engine->primitiveCount += 2;
}

// A closed fan: rim vertex j sits at angle j * 2pi / segments, measured from +y towards +x, so
// the rim runs clockwise (front-facing here) while the radius is positive. A negative intensity
// mirrors the disc, which culling then removes.
void drawGhost(const cFlare& flare, const cRimStep& step, float nx, float ny, float k, float radius, const float rgb[3],
               float intensity) {
  const float cx = nx * k;
  const float cy = ny * k;
  const float alpha = intensity * 0.5f;
  const bool brightCentre = flare.ringFlag == 1;
  const float scaled = radius * intensity;
  flushTrackedState();
  glBegin(GL_TRIANGLE_FAN);
  if (brightCentre) {
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
  } else {
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
  }
  glVertex2f(cx, cy);
  if (brightCentre) {
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
  }
  double sine = 0.0;
  double cosine = 1.0;
  for (int j = 0; j <= flare.segments; ++j) {
    glVertex2f(float(sine) * scaled + cx, float(cosine) * scaled + cy);
    const double nextSine = sine * step.cosine + cosine * step.sine;
    cosine = cosine * step.cosine - sine * step.sine;
    sine = nextSine;
  }
  glEnd();
  forgetTrackedColour();  // centre and rim gave their own colours
}

void drawGhostChain(cFlare& flare, std::span<const cGhost> chain, float nx, float ny, float intensity) {
  const cRimStep step{std::cos(double(kTwoPi) / flare.segments), std::sin(double(kTwoPi) / flare.segments)};
  for (const cGhost& ghost : chain) {
    if (ghost.ring != kStoredRing) flare.ringFlag = uint8_t(ghost.ring);
    drawGhost(flare, step, nx, ny, ghost.k, ghost.radius, ghost.flareColour ? flare.colour : ghost.rgb, intensity);
  }
}

void drawGlare(const cFlare& flare, float intensity) {
  const float colour[4] = {flare.colour[0], flare.colour[1], flare.colour[2], flare.glare * intensity};
  setColour(colour);
  drawClipSpaceQuad();  // flushes first
}

// Glare and ghosts in normalised device coordinates, with the intensity falling off linearly
// with the flare's distance from the screen centre. Leaves the depth test and 2D texturing on,
// flat shading and the flare's frame texture bound.
void drawLensGhosts(cFlare& flare, const cFlareView& view) {
  if (flare.engine->offscreenPass) return;
  const int* v = view.viewport;
  double window[3];
  if (v[2] <= 0 || v[3] <= 0 || !projectToWindow(view, flare.position, window)) return;
  setFrontFace(GL_CW);
  setCapability(GL_DEPTH_TEST, false);
  setCapability(GL_TEXTURE_2D, false);
  setShadeModel(GL_SMOOTH);
  pushClipSpaceMatrices();

  const float nx = float((window[0] - v[0]) / v[2] * 2.0 - 1.0);
  const float ny = float((window[1] - v[1]) / v[3] * 2.0 - 1.0);
  const float intensity = (kGhostReach - std::sqrt(nx * nx + ny * ny)) * flare.colour[3] * flare.lens;
  if (flare.glare != 0.0f) drawGlare(flare, intensity);
  const bool hasChain = flare.lensType >= 0 && flare.lensType < int(std::size(kLensTypes));
  if (hasChain && flare.segments >= 1) {
    const cGhostChain& chain = kLensTypes[flare.lensType];
    drawGhostChain(flare, chain.first, nx, ny, intensity);
    drawGhostChain(flare, chain.second, nx, ny, intensity);
  }

  popClipSpaceMatrices();
  setShadeModel(GL_FLAT);
  setCapability(GL_DEPTH_TEST, true);
  setCapability(GL_TEXTURE_2D, true);
  bindFrameTexture(flare);
}

// One billboard (and its ghosts) at `position` with the given visibility factor.
void drawFlarePoint(cFlare& flare, const cFlareView& view, float visibility) {
  float right[3], up[3];
  billboardAxes(flare, view, right, up);
  flare.colour[3] = visibility;
  applyDepthMode(flare);  // the ghosts of an earlier point turned the depth test back on
  setColour(flare.colour);
  drawFlareQuad(flare, right, up);
  if (flare.lens != 0.0f) drawLensGhosts(flare, view);
}

void drawFreeFlare(cFlare& flare, cFadeClock& clock) {
  cFlareView view;
  readFlareView(*flare.engine, view);
  const float visibility = pointVisibility(flare, 0, view, clock);
  if (visibility == 0.0f) return;
  drawFlarePoint(flare, view, visibility);
}

// Where flare point i lies in the object's model space; false when its group is hidden or the
// point no longer names a vertex of the mesh (the model may have changed since "add").
bool flarePointPosition(const cFlare& flare, const cObject& object, int i, float out[3]) {
  const cFlarePoint& point = flare.emitPoints[i];
  if (point.group < 0 || size_t(point.group) >= object.groups.size()) return false;
  const cMeshGroup& group = object.groups[size_t(point.group)];
  if (!group.visible || point.vertex < 0 || point.vertex >= group.vertexCount) return false;
  const size_t first = size_t(point.vertex) * 3;
  if (first + 2 >= group.positions.size()) return false;
  for (int axis = 0; axis < 3; ++axis) out[axis] = group.positions[first + size_t(axis)] + flare.emitOffsets[i][axis];
  return true;
}

void drawObjectFlare(cFlare& flare, cFadeClock& clock) {
  const cObject* object = heldObject(*flare.engine, flare.object, flare.objectSerial);
  if (!object || !object->visible || !object->active) return;
  beginObjectTransform(*object);
  cFlareView view;
  readFlareView(*flare.engine, view);
  for (int i = 0; i < flare.emitCount && i < kFlareListSize; ++i) {
    if (!flarePointPosition(flare, *object, i, flare.position)) continue;
    const float visibility = pointVisibility(flare, i, view, clock);
    if (visibility == 0.0f) continue;
    drawFlarePoint(flare, view, visibility);
  }
  glPopMatrix();
}

// ---- command handlers: A1..A4 are values.args[0..3] ----

void commandActive(cFlare& flare, const cCommandValues& v) { flare.active = toFlag(v.args[0]) ? 1 : 0; }
void commandTest(cFlare& flare, const cCommandValues& v) { setFlareOcclusion(flare, toInt(v.args[0])); }
void commandSpeed(cFlare& flare, const cCommandValues& v) { setFlareFadeSpeed(flare, toInt(v.args[0])); }

void commandColor(cFlare& flare, const cCommandValues& v) { std::copy(v.args, v.args + 4, flare.colour); }
void commandSize(cFlare& flare, const cCommandValues& v) { flare.size = v.args[0]; }
void commandTexture(cFlare& flare, const cCommandValues& v) { addFlareTexture(flare, toInt16(v.args[0])); }
void commandChange(cFlare& flare, const cCommandValues& v) { flare.frameInterval = toInt16(v.args[0]); }

void commandPosition(cFlare& flare, const cCommandValues& v) {
  setFlarePosition(flare, v.args[0], v.args[1], v.args[2]);
}

void commandAdd(cFlare& flare, const cCommandValues& v) {
  addFlarePoint(flare, toInt(v.args[0]), toInt(v.args[1]), toInt(v.args[2]));
}

// The offsets are whole units: each is truncated to 16 bits before it is stored.
void commandOffset(cFlare& flare, const cCommandValues& v) {
  setFlarePointOffset(flare, toInt(v.args[0]), float(toInt16(v.args[1])), float(toInt16(v.args[2])),
                      float(toInt16(v.args[3])));
}

// The ring switch is any non-zero number here, 0.5 included.
void commandLens(cFlare& flare, const cCommandValues& v) {
  flare.lens = v.args[0];
  flare.glare = v.args[1];
  flare.segments = toInt16(v.args[2]);
  flare.ringFlag = v.args[3] != 0.0f ? 1 : 0;
}

void commandSet(cFlare& flare, const cCommandValues& v) { flare.lensType = toInt16(v.args[0]); }

// "offset" must precede "set", which it contains.
const cCommandWord<FlareCommand> kFlareCommands[] = {
    {"active", commandActive},     {"test", commandTest},   {"speed", commandSpeed},
    {"color", commandColor},       {"size", commandSize},   {"texture", commandTexture},
    {"change", commandChange},     {"position", commandPosition}, {"add", commandAdd},
    {"offset", commandOffset},     {"lens", commandLens},   {"set", commandSet},
};

}  // namespace

// ---- lifetime ----

cFlare* flareAt(const cEngine& engine, int position) { return kindAt<cFlare>(engine, PoolKind::Flare, position); }

int createFlare(cEngine& engine) {
  const int position = firstFreePosition(engine, PoolKind::Flare);
  if (position < 0) return -1;
  cFlare* flare = new cFlare;
  flare->engine = &engine;
  flare->nextFrameTick = engine.nowTick + kFirstStepDelay;
  flare->nextFadeTick = engine.nowTick + kFirstStepDelay;
  flare->occlusion = engine.flareDepthRead ? kDepthRead : kDepthTested;
  occupyPosition(engine, PoolKind::Flare, position, flare);
  return position;
}

int deleteFlare(cEngine& engine, int position) {
  if (cFlare* flare = flareAt(engine, position)) {
    flare->active = 0;
    delete flare;
  }
  vacatePosition(engine, PoolKind::Flare, position);
  return 1;
}

void deleteAllFlares(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Flare).capacity; ++position) {
    if (flareAt(engine, position)) deleteFlare(engine, position);
  }
}

// ---- settings ----

bool addFlareTexture(cFlare& flare, TexIndex texture) {
  if (flare.textureCount >= kFlareListSize) return false;
  flare.textures[flare.textureCount] = texture;
  flare.textureCount = int16_t(flare.textureCount + 1);
  flare.currentFrame = 0;
  return true;
}

void setFlareOcclusion(cFlare& flare, int mode) {
  if (mode >= kAlwaysDrawn && mode <= kDepthRead) flare.occlusion = mode;
  if (!flare.engine->flareDepthRead && flare.occlusion >= kDepthRead) flare.occlusion = kDepthTested;
}

bool setFlareFadeSpeed(cFlare& flare, int interval) {
  if (interval < 1) return false;
  flare.fadeInterval = int16_t(std::min(interval, 32767));
  flare.fadeStep = int16_t(kFlareFadeFull / flare.fadeInterval);
  return true;
}

void setFlarePosition(cFlare& flare, float x, float y, float z) {
  flare.position[0] = x;
  flare.position[1] = y;
  flare.position[2] = -z;
}

bool addFlarePoint(cFlare& flare, int object, int group, int vertex) {
  if (flare.emitCount >= kFlareListSize) return false;
  flare.object = object;
  flare.objectSerial = creationSerialAt(*flare.engine, object);
  cFlarePoint& point = flare.emitPoints[flare.emitCount];
  point.group = int16_t(std::clamp(group, -32768, 32767));
  point.vertex = int16_t(std::clamp(vertex, -32768, 32767));
  std::fill(flare.emitOffsets[flare.emitCount], flare.emitOffsets[flare.emitCount] + 3, 0.0f);
  flare.emitCount = int16_t(flare.emitCount + 1);
  return true;
}

bool setFlarePointOffset(cFlare& flare, int entry, float x, float y, float z) {
  if (entry < 0 || entry >= kFlareListSize) return false;
  flare.emitOffsets[entry][0] = x;
  flare.emitOffsets[entry][1] = y;
  flare.emitOffsets[entry][2] = z;
  return true;
}

// ---- per frame ----

int drawFlare(cFlare& flare) {
  if (!flare.active) return 0;
  cEngine& engine = *flare.engine;
  const bool freeFlare = flare.object < 0;
  if (freeFlare && flare.occlusion != kAlwaysDrawn && !pointInFrustum(engine.frustum, flare.position)) return 0;
  const int32_t storedOcclusion = flare.occlusion;
  if (engine.offscreenPass && flare.occlusion == kDepthRead) flare.occlusion = kDepthTested;
  advanceTextureFrame(flare, engine.nowTick);
  cFadeClock clock;
  clock.tick = engineClockNow();
  applyDepthMode(flare);
  bindFrameTexture(flare);
  if (freeFlare) {
    drawFreeFlare(flare, clock);
  } else {
    drawObjectFlare(flare, clock);
  }
  flare.occlusion = storedOcclusion;
  setCapability(GL_DEPTH_TEST, true);
  return 1;
}

// ---- commands ----

int flareCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<FlareCommand>* row = findCommandWord(kFlareCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cFlare*>(target.entity), values);
  return 0;
}

cCommandWordList flareCommandWords() { return commandWordList(kFlareCommands); }

void newFlare(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createFlare(engine);
  if (result >= 0) {
    cFlare& flare = *flareAt(engine, result);
    flare.object = toInt(values.index);
    flare.objectSerial = creationSerialAt(engine, flare.object);
  }
}

void deleteFlareAt(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Flare, position)) deleteFlare(engine, position);
  result = 1;
}

void statusFlareActive(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cFlare* flare = flareAt(engine, toInt(values.index));
  result = flare && flare->active ? 1 : 0;
}
