// The glow pre-pass draws into the lower-left of the back buffer before the frame's clear, at the
// glow texture's size with the window's aspect, and copies that back into the texture.
#include "effects/glow.h"

#include <GL/gl.h>

#include "core/log.h"
#include "core/pools.h"
#include "effects/effect_passes.h"
#include "render/gl_state.h"
#include "render/textures.h"
#include "scene/mesh_render.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

constexpr int kLightmapLayer = 2;

using GlowCommand = void (*)(cGlow& glow, const cCommandValues& values);

// Any nonzero first argument switches the glow on, but only when the record has an engine.
void commandActive(cGlow& glow, const cCommandValues& values) {
  glow.active = values.args[0] != 0.0f && glow.engine ? 1 : 0;
}

// Copies all four channels; only alpha is read later, as the weight of each blur tap.
void commandColor(cGlow& glow, const cCommandValues& values) {
  for (int i = 0; i < 4; ++i) glow.color[i] = values.args[i];
}

// findCommandWord looks names up here; glowCommandWords reports the words in this order.
const cCommandWord<GlowCommand> kGlowCommands[] = {
    {"active", commandActive},
    {"color", commandColor},
    {"settings", commandSettings<cGlow>},
    {"numelems", commandNumElems<cGlow>},
    {"offset", commandOffset<cGlow>},
};

// The draw callback of renderViewsInto, so it runs once per eye in stereo; positions where
// objectAt gives null are skipped.
void drawLightmaps(cEngine& engine) {
  beginStateTracking();
  for (int position = 0; position < engine.objectCount; ++position) {
    if (cObject* object = objectAt(engine, position)) drawObjectReduced(*object, kLightmapLayer, false);
  }
  endStateTracking();
}

}  // namespace

int createGlow(cEngine& engine) {
  if (engine.slots[kGlowSlot]) return 0;
  cGlow* glow = new cGlow;
  glow->engine = &engine;
  engine.slots[kGlowSlot] = glow;
  return 1;
}

// The texture is freed only while a GL context exists; the record is always freed. Returns 1 even
// when there is no glow.
int deleteGlow(cEngine& engine) {
  cGlow* glow = glowEffect(engine);
  if (!glow) return 1;
  glow->active = 0;
  // Skipped when texture is 0, which means none has been made yet.
  if (glow->texture != 0 && engine.glContext) deleteTexture(engine, glow->texture);
  engine.slots[kGlowSlot] = nullptr;
  delete glow;
  return 1;
}

cGlow* glowEffect(const cEngine& engine) { return singleInstance<cGlow>(engine, kGlowSlot); }

// Order matters: fit the square texture, draw the lightmaps into it, blur it at texture size, then
// resizeView gives the window its size back. A full texture table switches the glow off, so later
// frames do not try again.
void glowPrepass(cGlow& glow) {
  if (!glow.active || !glow.engine) return;
  cEngine& engine = *glow.engine;
  const int width = engine.viewWidth, height = engine.viewHeight;
  if (width <= 0 || height <= 0) return;  // minimised: no view to draw
  cEffectScope scope(engine);
  if (!fitSquareTexture(engine, glow.texture, glow.size, "glow")) {
    glow.active = 0;
    return;
  }
  const int tw = engine.textures[glow.texture].width, th = engine.textures[glow.texture].height;
  renderViewsInto(engine, glow.texture, drawLightmaps, true);
  pushClipSpaceMatrices();
  glViewport(0, 0, tw, th);
  glDisable(GL_DEPTH_TEST);
  tapBlur(engine, glow.texture, glow.numElems, glow.offset, glow.color[3]);
  endTexturePass();
  resizeView(engine, width, height, 0.0f);
}

void glowComposite(cGlow& glow) {
  if (!glow.active || !glow.engine || !textureExists(*glow.engine, glow.texture)) return;
  cEffectScope scope(*glow.engine);
  compositeTexture(*glow.engine, glow.texture);
  // The composite quad counts as two primitives.
  glow.engine->primitiveCount += 2;
}

// 0 when a word matched, 1 when none did; result is always 0.
int glowCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  return runEffectCommand(kGlowCommands, target, name, values, result);
}

cCommandWordList glowCommandWords() { return commandWordList(kGlowCommands); }
