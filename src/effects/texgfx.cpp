// Render-to-texture effects in the texgfx pool.
//
// Live views are drawn into a framebuffer object of the destination texture's size (colour,
// depth and stencil renderbuffers of its own) and copied into the texture from there. That is
// the picture a copy from the back buffer's lower-left corner gives, also where the texture is
// larger than the window, and the texture is never sampled while it is being drawn into (a
// mirror that sees itself shows its previous picture). Without framebuffer objects the view is
// drawn into the back buffer (before the frame clears it) and copied from there; a texture
// larger than the window is then first recreated at the largest square power of two that fits.
#include "effects/texgfx.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "core/hooks.h"
#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "core/ticks.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "render/textures.h"
#include "scene/camera.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

constexpr uint32_t kFirstStepDelay = 10;  // ms after creation before anything first happens

// Camera angles of the six cube faces, in GL_TEXTURE_CUBE_MAP_POSITIVE_X + i order.
constexpr float kCubeFaceAngles[6][3] = {
    {180.0f, -90.0f, 0.0f}, {180.0f, 90.0f, 0.0f}, {-90.0f, 0.0f, 0.0f},
    {90.0f, 0.0f, 0.0f},    {180.0f, 0.0f, 0.0f},  {180.0f, 180.0f, 0.0f},
};

// The object, group and surface the effect names, or null (logged once per naming).
struct cEffectSite {
  cObject* object = nullptr;
  cMeshGroup* group = nullptr;
  cSurface* surface = nullptr;
};

cEffectSite findSite(cTexgfx& effect) {
  cEffectSite site;
  cObject* object = heldObject(*effect.engine, effect.object, effect.objectSerial);
  if (object && effect.group >= 0 && effect.group < int(object->groups.size())) {
    cMeshGroup& group = object->groups[size_t(effect.group)];
    if (effect.surface >= 0 && effect.surface < int(group.surfaces.size())) {
      site = {object, &group, &group.surfaces[size_t(effect.surface)]};
    }
  }
  if (!site.surface && !effect.reportedMissing) {
    effect.reportedMissing = 1;
    logMessage("texgfx: object %d group %d surface %d names nothing (or the object was deleted); the effect does "
               "nothing", int(effect.object), int(effect.group), int(effect.surface));
  }
  return site;
}

// The surface field a target animates (the planar view draws into the same field).
TexIndex* targetField(cSurface& surface, int32_t target) {
  switch (target) {
    case 1: return &surface.envTexture;
    case 2: return &surface.lightmapTexture;
    case 3: return &surface.bumpTexture;
    case 4: return &surface.normalMap;
    default: return &surface.baseTexture;
  }
}

bool validEntry(const cEngine& engine, int index) {
  return index > 0 && index < kTextureTableSize && engine.textures[index].used && engine.textures[index].glName;
}

// ---- off-screen target ----

void releaseFramebuffer(cTexgfx& effect) {
  if (effect.framebuffer && ext::glDeleteFramebuffers) ext::glDeleteFramebuffers(1, &effect.framebuffer);
  const GLuint buffers[2] = {effect.colourBuffer, effect.depthStencil};
  if (buffers[0] && ext::glDeleteRenderbuffers) ext::glDeleteRenderbuffers(2, buffers);
  effect.framebuffer = 0;
  effect.colourBuffer = 0;
  effect.depthStencil = 0;
  effect.framebufferSize[0] = effect.framebufferSize[1] = 0;
}

// Makes the effect's framebuffer of width x height, leaving the window's bound; false when
// framebuffers are missing or incomplete, and the view goes to the back buffer instead. A size
// that failed is not tried again (nor logged again) while the texture keeps it.
bool prepareTarget(cTexgfx& effect, int width, int height) {
  if (!ext::glGenFramebuffers) return false;
  if (effect.refusedSize[0] == width && effect.refusedSize[1] == height) return false;
  if (effect.framebufferSize[0] != width || effect.framebufferSize[1] != height) {
    releaseFramebuffer(effect);
    GLuint buffers[2] = {};
    ext::glGenRenderbuffers(2, buffers);
    effect.colourBuffer = buffers[0];
    effect.depthStencil = buffers[1];
    ext::glBindRenderbuffer(GL_RENDERBUFFER, effect.colourBuffer);
    ext::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, effect.depthStencil);
    ext::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, 0);
    ext::glGenFramebuffers(1, &effect.framebuffer);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, effect.framebuffer);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, effect.colourBuffer);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, effect.depthStencil);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, effect.depthStencil);
    effect.framebufferSize[0] = width;
    effect.framebufferSize[1] = height;
    const bool complete = ext::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      releaseFramebuffer(effect);
      effect.refusedSize[0] = width;
      effect.refusedSize[1] = height;
      logMessage("texgfx: no framebuffer of %d x %d; live views use the back buffer", width, height);
      return false;
    }
  }
  return true;
}

// Copies the lower-left width x height of what was drawn into `face` of texture `name`.
void copyIntoTexture(GLenum bindPoint, GLenum face, GLuint name, int width, int height) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(bindPoint, name);
  glCopyTexSubImage2D(face, 0, 0, 0, 0, 0, width, height);
}

// A live texture is written at level 0 only: sampled through mipmaps it would show its stale
// smaller levels (the image it was loaded with) wherever it appears small on screen. Live
// textures are therefore sampled from level 0 alone.
void sampleLevelZeroOnly(GLenum bindPoint, GLuint name) {
  glBindTexture(bindPoint, name);
  glTexParameteri(bindPoint, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(bindPoint, 0);
}

// ---- saved view ----

struct cSavedView {
  float translate[3];
  float rotate[3];
  int16_t width;
  int16_t height;
  float fov;
};

cSavedView saveView(const cEngine& engine) {
  cSavedView saved;
  std::memcpy(saved.translate, engine.viewTranslate, sizeof saved.translate);
  std::memcpy(saved.rotate, engine.viewRotate, sizeof saved.rotate);
  saved.width = engine.viewWidth;
  saved.height = engine.viewHeight;
  saved.fov = engine.fov;
  return saved;
}

void setMultisample(const cEngine& engine, bool on) {
  if (!engine.multisample) return;
  if (on) {
    glEnable(GL_MULTISAMPLE);
  } else {
    glDisable(GL_MULTISAMPLE);
  }
}

// Starts an off-screen view of width x height: multisampling off, every attribute pushed, then
// `framebuffer` bound (0: the view goes to the back buffer). Pushed while the window's
// framebuffer is bound, the draw and read buffers come back as the window's, valid for it.
void beginView(cEngine& engine, int width, int height, GLuint framebuffer) {
  setMultisample(engine, false);
  glPushAttrib(0xfffff);
  if (framebuffer) ext::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  engine.viewWidth = int16_t(width);
  engine.viewHeight = int16_t(height);
  resizeView(engine, width, height, 0.0f);
}

// Binds the window's framebuffer again, then puts the attributes, the camera, the drawing area,
// the projection and the viewport back.
void endView(cEngine& engine, const cSavedView& saved, bool offscreen) {
  if (offscreen) ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPopAttrib();
  forgetTrackedState();  // the pop changed GL behind the tracker
  std::memcpy(engine.viewTranslate, saved.translate, sizeof saved.translate);
  std::memcpy(engine.viewRotate, saved.rotate, sizeof saved.rotate);
  resizeView(engine, saved.width, saved.height, 0.0f);
  setProjection(engine, engine.nearClip, engine.farClip, saved.fov);
  glViewport(engine.viewport[0], engine.viewport[1], engine.viewport[2], engine.viewport[3]);
  setMultisample(engine, true);
  checkGlErrors("texgfx render");
}

bool readyToRender(cTexgfx& effect, const cEffectSite& site) {
  const cEngine& engine = *effect.engine;
  return site.surface && effect.active && effect.render && site.object->active && site.object->visible &&
         site.group->visible && !tickBefore(engine.nowTick, effect.nextRender);
}

int renderPlanar(cTexgfx& effect, const cEffectSite& site) {
  cEngine& engine = *effect.engine;
  const int destination =
      effect.target > kTargetIndexBase ? effect.target - kTargetIndexBase : *targetField(*site.surface, effect.target);
  if (!validEntry(engine, destination)) {
    if (!effect.reportedMissing) {
      effect.reportedMissing = 1;
      logMessage("texgfx: texture %d to render into does not exist; the view is not drawn", destination);
    }
    return 0;
  }
  effect.nextRender = engine.nowTick + uint32_t(effect.renderInterval);
  cTexture& texture = engine.textures[destination];
  const bool offscreen = prepareTarget(effect, texture.width, texture.height);
  if (!offscreen && (engine.viewWidth < texture.width || engine.viewHeight < texture.height)) {
    resetRenderTexture(engine, TexIndex(destination), false);
  }
  sampleLevelZeroOnly(GL_TEXTURE_2D, texture.glName);
  const cSavedView saved = saveView(engine);
  std::memcpy(engine.viewTranslate, effect.viewPosition, sizeof effect.viewPosition);
  std::memcpy(engine.viewRotate, effect.viewAngle, sizeof effect.viewAngle);
  const int width = texture.width, height = texture.height;
  beginView(engine, width, height, offscreen ? effect.framebuffer : 0);
  if (effect.viewFov != -1) setProjection(engine, engine.nearClip, engine.farClip, float(effect.viewFov));
  markViewChanged(engine);
  drawOffscreenScene(engine);
  copyIntoTexture(GL_TEXTURE_2D, GL_TEXTURE_2D, texture.glName, width, height);
  endView(engine, saved, offscreen);
  return 1;
}

int renderCubeMap(cTexgfx& effect, const cEffectSite& site) {
  cEngine& engine = *effect.engine;
  if (!engine.envMaps) return 0;
  cObject& object = *site.object;
  const int destination = object.cubeMap != 0 ? object.cubeMap : engine.envCubeMap;
  if (!validEntry(engine, destination)) {
    if (!effect.reportedMissing) {
      effect.reportedMissing = 1;
      logMessage("texgfx: object %d has no cube map to render into", int(effect.object));
    }
    return 0;
  }
  // resetRenderTexture forces linear filtering for its own upload and puts the settings back
  // as found; nothing else here uploads, so the filter settings are left alone.
  cTexture& texture = engine.textures[destination];
  const bool offscreen = prepareTarget(effect, texture.width, texture.height);
  if (!offscreen && (engine.viewWidth < texture.width || engine.viewHeight < texture.height)) {
    resetRenderTexture(engine, TexIndex(destination), true);
  }
  sampleLevelZeroOnly(GL_TEXTURE_CUBE_MAP, texture.glName);
  const cSavedView saved = saveView(engine);
  const int width = texture.width, height = texture.height;
  effect.nextRender = engine.nowTick + uint32_t(effect.renderInterval);
  beginView(engine, width, height, offscreen ? effect.framebuffer : 0);
  setProjection(engine, engine.nearClip, engine.farClip, 90.0f);
  const bool atObject = effect.viewPosition[0] == 0.0f && effect.viewPosition[1] == 0.0f && effect.viewPosition[2] == 0.0f;
  for (int face = 0; face < 6; ++face) {
    markViewChanged(engine);
    for (int axis = 0; axis < 3; ++axis) {
      engine.viewTranslate[axis] = atObject ? -object.position[axis] : saved.translate[axis] * effect.viewPosition[axis];
      engine.viewRotate[axis] = kCubeFaceAngles[face][axis];
    }
    const GLenum faceTarget = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
    const uint8_t objectActive = object.active;
    object.active = 0;  // not in its own reflection
    drawOffscreenScene(engine);
    object.active = objectActive;
    copyIntoTexture(GL_TEXTURE_CUBE_MAP, faceTarget, texture.glName, width, height);
  }
  endView(engine, saved, offscreen);
  return 1;
}

// ---- commands ----

using TexgfxCommand = void (*)(cTexgfx& effect, const cCommandValues& values);

void commandActive(cTexgfx& t, const cCommandValues& v) { t.active = toFlag(v.args[0]) ? 1 : 0; }
void nameObject(cTexgfx& t, int object) {
  t.object = object;
  t.objectSerial = creationSerialAt(*t.engine, object);
}
void commandDefineObject(cTexgfx& t, const cCommandValues& v) {
  nameObject(t, toInt(v.args[0]));
  t.group = toInt(v.args[1]);
  t.surface = toInt(v.args[2]);
  t.reportedMissing = 0;
}
void commandShift(cTexgfx& t, const cCommandValues& v) {
  t.shiftU = v.args[0];
  t.shiftV = v.args[1];
  t.shiftInterval = toInt16(v.args[2]);
  t.shift = 1;
}
void commandSize(cTexgfx&, const cCommandValues&) {}
void commandAddTexture(cTexgfx& t, const cCommandValues& v) {
  if (t.textureCount >= kTexgfxListSize) return;
  t.textures[t.textureCount++] = toInt16(v.args[0]);
  t.animate = 1;
}
void commandChange(cTexgfx& t, const cCommandValues& v) {
  t.frameDelay = toInt16(v.args[0]);
  t.animate = 1;
}
void commandPosition(cTexgfx& t, const cCommandValues& v) {
  std::memcpy(t.viewPosition, v.args, sizeof t.viewPosition);
  t.render = 1;
}
void commandAngle(cTexgfx& t, const cCommandValues& v) {
  std::memcpy(t.viewAngle, v.args, sizeof t.viewAngle);
  t.render = 1;
}
void commandReflect(cTexgfx& t, const cCommandValues& v) {
  t.renderInterval = toInt16(v.args[0]);
  t.viewFov = toInt(v.args[2]);
  t.render = 1;
}
void commandTarget(cTexgfx& t, const cCommandValues& v) {
  t.target = toInt(v.args[0]);
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!extensions || !std::strstr(extensions, "GL_ARB_texture_cube_map")) t.target = 1;
}

const cCommandWord<TexgfxCommand> kTexgfxCommands[] = {
    {"active", commandActive}, {"defobj", commandDefineObject}, {"shift", commandShift},
    {"size", commandSize},     {"addtex", commandAddTexture},   {"change", commandChange},
    {"position", commandPosition}, {"angle", commandAngle},     {"reflect", commandReflect},
    {"target", commandTarget},
};

}  // namespace

void drawOffscreenScene(cEngine& engine) {
  setDepthWrite(true);  // glClear obeys the depth mask
  flushTrackedState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  setupMonoView(engine);
  engine.offscreenPass = 1;
  drawScenePasses(engine);
  engine.offscreenPass = 0;
}

int createTexgfx(cEngine& engine, int objectIndex) {
  const int position = firstFreePosition(engine, PoolKind::Texgfx);
  if (position < 0) return -1;
  cTexgfx* effect = new cTexgfx;
  effect->engine = &engine;
  nameObject(*effect, objectIndex & 0xff);
  effect->nextFrame = engine.nowTick + kFirstStepDelay;
  effect->nextShift = engine.nowTick + kFirstStepDelay;
  effect->nextRender = engine.nowTick + kFirstStepDelay;
  occupyPosition(engine, PoolKind::Texgfx, position, effect);
  return position;
}

int deleteTexgfx(cEngine& engine, int position) {
  if (cTexgfx* effect = texgfxAt(engine, position)) {
    effect->active = 0;
    releaseFramebuffer(*effect);
    delete effect;
  }
  vacatePosition(engine, PoolKind::Texgfx, position);
  return 1;
}

void deleteAllTexgfx(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Texgfx).capacity; ++position) {
    if (texgfxAt(engine, position)) deleteTexgfx(engine, position);
  }
}

cTexgfx* texgfxAt(const cEngine& engine, int position) { return kindAt<cTexgfx>(engine, PoolKind::Texgfx, position); }

void updateTexgfx(cTexgfx& effect) {
  if (!effect.active || (!effect.animate && !effect.shift)) return;
  const cEffectSite site = findSite(effect);
  if (!site.surface || !site.object->active) return;
  const uint32_t now = effect.engine->nowTick;
  // An animation needs something to cycle through: with an empty list there is no frame to show.
  if (effect.animate && effect.textureCount > 0 && tickAfter(now, effect.nextFrame)) {
    if (effect.frameIndex >= effect.textureCount) effect.frameIndex = 0;
    const TexIndex texture = effect.textures[effect.frameIndex];
    *targetField(*site.surface, effect.target) = texture;
    if (effect.target == 3) site.surface->bumpTexture2 = texture;
    if (++effect.frameIndex >= effect.textureCount) effect.frameIndex = 0;
    effect.nextFrame = now + uint32_t(effect.frameDelay);
  }
  if (effect.shift && tickAfter(now, effect.nextShift)) {
    cMeshGroup& group = *site.group;
    const size_t count = std::min(size_t(group.texCoordCount) * 2, group.texCoords.size());
    for (size_t i = 0; i + 1 < count; i += 2) {
      group.texCoords[i] += effect.shiftU;
      group.texCoords[i + 1] += effect.shiftV;
    }
    reuploadTexCoords(group);
    effect.nextShift = now + uint32_t(effect.shiftInterval);
  }
}

void decideTexgfxRender(cTexgfx& effect) {
  effect.renderDue = 0;
  if (!effect.active || !effect.render) return;
  effect.renderDue = readyToRender(effect, findSite(effect)) ? 1 : 0;
}

int renderTexgfx(cTexgfx& effect) {
  if (!effect.renderDue) return 0;
  effect.renderDue = 0;
  const cEffectSite site = findSite(effect);
  if (!site.surface) return 0;
  return effect.target == kTargetCubeMap ? renderCubeMap(effect, site) : renderPlanar(effect, site);
}

int texgfxCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<TexgfxCommand>* row = findCommandWord(kTexgfxCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cTexgfx*>(target.entity), values);
  return 0;
}

cCommandWordList texgfxCommandWords() { return commandWordList(kTexgfxCommands); }

void newTexgfx(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createTexgfx(engine, toInt(values.index));
}

void deleteTexgfxAt(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Texgfx, position)) deleteTexgfx(engine, position);
  result = 1;
}

void statusTexgfxActive(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cTexgfx* effect = texgfxAt(engine, toInt(values.index));
  result = effect && effect->active ? 1 : 0;
}
