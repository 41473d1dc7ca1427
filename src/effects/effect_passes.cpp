// Shared passes of the full-screen effects. Everything here draws with plain GL inside an
// cEffectScope: the frame's state tracker is flushed before and told to forget after.
#include "effects/effect_passes.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdint>

#include "core/log.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "render/textures.h"
#include "scene/view.h"

namespace {

GLuint glNameOf(const cEngine& engine, int texture) {
  return texture > 0 && texture < kTextureTableSize ? engine.textures[texture].glName : 0;
}

// One pass of the tap blur along one axis, drawn and copied back.
void blurAlong(const cEngine& engine, int texture, int taps, float step, bool alongX) {
  const cTexture& entry = engine.textures[texture];
  clearToBlack();
  glLoadIdentity();
  const float start = -float((taps - 1) / 2) * step;
  if (alongX) {
    glTranslatef(start, 0.0f, 0.0f);
  } else {
    glTranslatef(0.0f, start, 0.0f);
  }
  for (int i = 0; i < taps; ++i) {
    drawScreenQuad(1.0f, 1.0f);
    if (alongX) {
      glTranslatef(step, 0.0f, 0.0f);
    } else {
      glTranslatef(0.0f, step, 0.0f);
    }
  }
  copyIntoTexture(engine, texture, entry.width, entry.height);
}

// Index 0 means "none" to the effects: a target that would land in a free entry 0 (no font
// loaded) is given back, and the caller sees a full table.
int renderTextureNotZero(cEngine& engine, int width, int height, GLint wrap) {
  const bool zeroWasFree = !engine.textures[0].used;
  const int texture = createRenderTexture(engine, nullptr, width, height, wrap);
  if (texture == 0 && zeroWasFree && engine.textures[0].used) deleteTexture(engine, 0);
  return texture;
}

// The side a square target is made at: the views draw it in the window's lower-left corner, so
// a side larger than the window is made at what the window check of fitSquareTexture would make
// it again at (its smaller side as a power of two), before any image of the larger side exists.
int windowSquareSide(const cEngine& engine, int size, const char* who) {
  const int window = std::min(engine.viewWidth, engine.viewHeight);
  if (size <= window) return size;
  const int side = pow2Floor(window);
  logMessage("%s: size %d cut to %d for the %d x %d window", who, size, side, engine.viewWidth, engine.viewHeight);
  return side;
}

}  // namespace

int clampTaps(float value, const char* who) {
  const int taps = toInt(value);
  const int kept = std::clamp(taps, 0, kMaxBlurTaps);
  if (kept != taps) logMessage("%s: %d taps cut to %d (0 .. %d)", who, taps, kept, kMaxBlurTaps);
  return kept;
}

void clearToBlack() {
  GLfloat saved[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glClearColor(saved[0], saved[1], saved[2], saved[3]);
}

cEffectScope::cEffectScope(const cEngine& engine) : engine(engine) {
  if (ext::glActiveTextureARB) ext::glActiveTextureARB(GL_TEXTURE0);
  flushTrackedState();
  if (engine.multisample) glDisable(GL_MULTISAMPLE);
  // Screen quads are neither lit nor fogged nor cut by the scene's alpha test.
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glDepthMask(GL_TRUE);  // the effects' clears must reach the depth buffer
}

cEffectScope::~cEffectScope() {
  if (engine.multisample) glEnable(GL_MULTISAMPLE);
  forgetTrackedState();
  checkGlErrors("full-screen effect");
}

cStereoViewport::cStereoViewport(const cEngine& engine) : pushed(engine.stereo != 0) {
  if (!pushed) return;
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
}

cStereoViewport::~cStereoViewport() {
  if (pushed) glPopAttrib();
}

void renderViewsInto(cEngine& engine, int texture, void (*draw)(cEngine& engine), bool blackBackground) {
  const int width = engine.viewWidth, height = engine.viewHeight;
  const int tw = engine.textures[texture].width, th = engine.textures[texture].height;
  resizeView(engine, tw, th, float(width) / float(height));
  if (blackBackground) {
    clearToBlack();
  } else {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  forgetTrackedState();  // the scene's passes send their own state from here
  if (!engine.stereo) {
    setupMonoView(engine);
    draw(engine);
  } else {
    setupFirstEyeView(engine);
    draw(engine);
    setupSecondEyeView(engine);
    draw(engine);
  }
  flushTrackedState();
  glViewport(0, 0, tw, th);
  engine.viewWidth = int16_t(width);
  engine.viewHeight = int16_t(height);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glFrontFace(GL_CW);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  copyIntoTexture(engine, texture, tw, th);
}

void endTexturePass() {
  popClipSpaceMatrices();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void drawScreenQuad(float s, float t) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, t);
  glVertex2f(-1.0f, 1.0f);
  glTexCoord2f(s, t);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(s, 0.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-1.0f, -1.0f);
  glEnd();
}

void copyIntoTexture(const cEngine& engine, int texture, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, glNameOf(engine, texture));
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

void tapBlur(const cEngine& engine, int texture, int taps, int offset, float weight) {
  const cTexture& entry = engine.textures[texture];
  glViewport(0, 0, entry.width, entry.height);
  glBindTexture(GL_TEXTURE_2D, entry.glName);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glColor4f(1.0f, 1.0f, 1.0f, weight);
  // Clip space is two units wide, so this step moves each tap by offset / 2 texels.
  const float step = float(offset) / float(entry.width);
  blurAlong(engine, texture, taps, step, true);
  blurAlong(engine, texture, taps, step, false);
}

void brightPass(const cEngine& engine, int source, float s, float t, const float threshold[4]) {
  glPushAttrib(0xfffff);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, threshold);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
  glBindTexture(GL_TEXTURE_2D, glNameOf(engine, source));
  glDisable(GL_BLEND);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  drawScreenQuad(s, t);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glPopAttrib();
}

void compositeTexture(const cEngine& engine, int texture) {
  cStereoViewport viewport(engine);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  pushClipSpaceMatrices();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBindTexture(GL_TEXTURE_2D, glNameOf(engine, texture));
  drawScreenQuad(1.0f, 1.0f);
  popClipSpaceMatrices();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

bool createFrameTexture(cEngine& engine, int width, int height, GLint wrap, const char* who, int& texture) {
  int fittedWidth = width, fittedHeight = height;
  if (!fitTextureSize(fittedWidth) || !fitTextureSize(fittedHeight)) {
    logMessage("%s: a %d x %d window is larger than the largest texture; the effect is off", who, width, height);
    return false;
  }
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
  const int16_t savedLimit = engine.textureSizeLimit;
  const int32_t savedMode = engine.textureFilter;
  const uint8_t savedAnisotropic = engine.anisotropic, savedTrilinear = engine.trilinear;
  engine.textureSizeLimit = int16_t(maximum > INT16_MAX ? INT16_MAX : maximum);
  engine.textureFilter = 1;
  engine.anisotropic = 0;
  engine.trilinear = 0;
  // createRenderTexture zero-fills when it is given no pixels.
  texture = renderTextureNotZero(engine, fittedWidth, fittedHeight, wrap);
  engine.textureFilter = savedMode;
  engine.anisotropic = savedAnisotropic;
  engine.trilinear = savedTrilinear;
  engine.textureSizeLimit = savedLimit;
  return true;
}

int createSquareTexture(cEngine& engine, int size) {
  if (engine.textureSizeLimit > 0 && engine.textureSizeLimit < size) size = engine.textureSizeLimit;
  // A side from a command beyond what GL takes would only allocate a blank image GL refuses.
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
  if (maximum > 0 && size > maximum) size = maximum;
  if (size < 1) size = 1;
  return renderTextureNotZero(engine, size, size, GL_CLAMP);
}

bool textureExists(const cEngine& engine, int texture) {
  return texture > 0 && texture < kTextureTableSize && engine.textures[texture].used &&
         engine.textures[texture].glName != 0;
}

bool fitSquareTexture(cEngine& engine, int32_t& texture, int size, const char* who) {
  if (texture == 0) {
    texture = createSquareTexture(engine, windowSquareSide(engine, size, who));
    if (texture == 0) {
      logMessage("%s: the texture table is full; the effect is off", who);
      return false;
    }
  }
  // Checked after a fresh creation too: a first texture larger than the window would copy pixels
  // from outside the drawable.
  const cTexture& entry = engine.textures[texture];
  if (engine.viewWidth < entry.width || engine.viewHeight < entry.height) {
    resetRenderTexture(engine, TexIndex(texture), false);
  }
  return true;
}
