// Both modes leave the blurred bright pass in the bloom texture, drawn in the lower-left of the
// back buffer and copied back. Windowed mode does it before the frame's clear from a second,
// small render of the scene. Full-screen mode copies each finished frame into a frame-sized
// texture and makes the next frame's bloom from it.
//
// The full-screen update runs at the start of the next frame, with the pre-passes, rather than
// right after the swap: it draws into the back buffer, and between frames the back buffer is
// what screenshots and --compare read as the presented frame. Nothing touches either texture in
// between, so the picture is the same one frame later.
#include "effects/bloom.h"

#include <GL/gl.h>

#include <cstring>

#include "core/hooks.h"
#include "core/log.h"
#include "core/pools.h"
#include "effects/effect_passes.h"
#include "render/gl_state.h"
#include "render/textures.h"
#include "scene/view.h"

namespace {

using BloomCommand = void (*)(cBloom& bloom, const cCommandValues& values);

void commandActive(cBloom& bloom, const cCommandValues& values) { setBloomActive(bloom, values.args[0] != 0.0f); }

void commandColor(cBloom& bloom, const cCommandValues& values) {
  for (int i = 0; i < 4; ++i) bloom.threshold[i] = values.args[i];
}

void commandFullscreen(cBloom& bloom, const cCommandValues& values) {
  bloom.fullscreen = values.args[0] != 0.0f ? 1 : 0;
}

const cCommandWord<BloomCommand> kBloomCommands[] = {
    {"active", commandActive},
    {"color", commandColor},
    {"fullscreen", commandFullscreen},
    {"settings", commandSettings<cBloom>},
    {"numelems", commandNumElems<cBloom>},
    {"offset", commandOffset<cBloom>},
};

bool hasExtension(const char* extensions, const char* name) {
  return extensions && std::strstr(extensions, name) != nullptr;
}

// Full-screen mode's textures: the frame texture holds the window, the bloom texture fits in it.
bool fitCaptureTextures(cBloom& bloom) {
  cEngine& engine = *bloom.engine;
  const int width = engine.viewWidth, height = engine.viewHeight;
  const bool haveBloom = textureExists(engine, bloom.bloomTexture);
  const bool haveFrame = textureExists(engine, bloom.frameTexture);
  const bool rebuild = !haveBloom || !haveFrame || engine.textures[bloom.frameTexture].width < width ||
                       engine.textures[bloom.frameTexture].height < height ||
                       engine.textures[bloom.bloomTexture].width > width ||
                       engine.textures[bloom.bloomTexture].height > height;
  if (!rebuild) return true;
  if (bloom.frameTexture != 0) deleteTexture(engine, bloom.frameTexture);
  bloom.frameTexture = 0;
  int frame = 0;
  if (!createFrameTexture(engine, width, height, GL_CLAMP, "bloom", frame)) return false;
  if (frame == 0) {
    logMessage("bloom: the texture table is full; the effect is off");
    return false;
  }
  bloom.frameTexture = frame;
  return fitSquareTexture(engine, bloom.bloomTexture, bloom.size, "bloom");
}

}  // namespace

int createBloom(cEngine& engine) {
  if (engine.slots[kBloomSlot]) return 0;
  cBloom* bloom = new cBloom;
  bloom->engine = &engine;
  engine.slots[kBloomSlot] = bloom;
  return 1;
}

int deleteBloom(cEngine& engine) {
  cBloom* bloom = bloomEffect(engine);
  if (!bloom) return 1;
  bloom->active = 0;
  if (engine.glContext) {
    if (bloom->bloomTexture != 0) deleteTexture(engine, bloom->bloomTexture);
    if (bloom->frameTexture != 0) deleteTexture(engine, bloom->frameTexture);
  }
  engine.slots[kBloomSlot] = nullptr;
  delete bloom;
  return 1;
}

cBloom* bloomEffect(const cEngine& engine) { return singleInstance<cBloom>(engine, kBloomSlot); }

void setBloomActive(cBloom& bloom, bool on) {
  bloom.active = 0;
  if (!on || !bloom.engine || !bloom.engine->glContext) return;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (hasExtension(extensions, "GL_ARB_multitexture") && hasExtension(extensions, "GL_ARB_texture_env_combine")) {
    bloom.active = 1;
  } else {
    logMessage("bloom: needs GL_ARB_multitexture and GL_ARB_texture_env_combine; the bloom stays off");
  }
}

void bloomPrepass(cBloom& bloom) {
  if (!bloom.active || !bloom.engine) return;
  cEngine& engine = *bloom.engine;
  const int width = engine.viewWidth, height = engine.viewHeight;
  if (width <= 0 || height <= 0) return;  // minimised: no view to draw
  cEffectScope scope(engine);
  glEnable(GL_TEXTURE_2D);
  if (!fitSquareTexture(engine, bloom.bloomTexture, bloom.size, "bloom")) {
    bloom.active = 0;
    return;
  }
  const int tw = engine.textures[bloom.bloomTexture].width, th = engine.textures[bloom.bloomTexture].height;
  renderViewsInto(engine, bloom.bloomTexture, drawScenePasses, false);
  pushClipSpaceMatrices();
  clearToBlack();
  brightPass(engine, bloom.bloomTexture, 1.0f, 1.0f, bloom.threshold);
  copyIntoTexture(engine, bloom.bloomTexture, tw, th);
  // The depth test stays on from the scene: every tap lies at the same depth and passes.
  tapBlur(engine, bloom.bloomTexture, bloom.numElems, bloom.offset, bloom.weight);
  endTexturePass();
  resizeView(engine, width, height, 0.0f);
}

void bloomComposite(cBloom& bloom) {
  if (!bloom.active || !bloom.engine || !textureExists(*bloom.engine, bloom.bloomTexture)) return;
  cEffectScope scope(*bloom.engine);
  compositeTexture(*bloom.engine, bloom.bloomTexture);
}

void bloomCapture(cBloom& bloom) {
  if (!bloom.active || !bloom.engine) return;
  cEngine& engine = *bloom.engine;
  const int width = engine.viewWidth, height = engine.viewHeight;
  if (width <= 0 || height <= 0) return;
  cEffectScope scope(engine);
  glEnable(GL_TEXTURE_2D);
  if (!fitCaptureTextures(bloom)) {
    bloom.active = 0;
    glViewport(0, 0, width, height);
    return;
  }
  // Only the window's part of the frame texture is ever sampled.
  glViewport(0, 0, width, height);
  copyIntoTexture(engine, bloom.frameTexture, width, height);
  compositeTexture(engine, bloom.bloomTexture);
}

void bloomUpdate(cBloom& bloom) {
  if (!bloom.active || !bloom.engine) return;
  cEngine& engine = *bloom.engine;
  if (!textureExists(engine, bloom.bloomTexture) || !textureExists(engine, bloom.frameTexture)) return;
  const cTexture& frame = engine.textures[bloom.frameTexture];
  const int tw = engine.textures[bloom.bloomTexture].width, th = engine.textures[bloom.bloomTexture].height;
  cEffectScope scope(engine);
  glEnable(GL_TEXTURE_2D);
  pushClipSpaceMatrices();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glViewport(0, 0, tw, th);
  clearToBlack();
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glFrontFace(GL_CW);
  brightPass(engine, bloom.frameTexture, float(engine.viewWidth) / float(frame.width),
             float(engine.viewHeight) / float(frame.height), bloom.threshold);
  copyIntoTexture(engine, bloom.bloomTexture, tw, th);
  tapBlur(engine, bloom.bloomTexture, bloom.numElems, bloom.offset, bloom.weight);
  endTexturePass();
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
}

int bloomCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  return runEffectCommand(kBloomCommands, target, name, values, result);
}

cCommandWordList bloomCommandWords() { return commandWordList(kBloomCommands); }
