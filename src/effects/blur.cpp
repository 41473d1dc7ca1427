// The blur's capture texture is frame-sized (each side the next power of two) and grows with the
// window; only its lower-left W x H holds the frame, which the background quad's texture
// coordinates select.
#include "effects/blur.h"

#include <GL/gl.h>

#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "effects/effect_passes.h"
#include "render/textures.h"

namespace {

using BlurCommand = void (*)(cBlur& blur, const cCommandValues& values);

// Any nonzero first argument switches it on, 0.5 included, but only when the record has an engine.
void commandActive(cBlur& blur, const cCommandValues& values) {
  blur.active = values.args[0] != 0.0f && blur.engine ? 1 : 0;
}

void commandColor(cBlur& blur, const cCommandValues& values) {
  for (int i = 0; i < 4; ++i) blur.color[i] = values.args[i];
}

// toInt truncates and saturates, so 2.9 gives 2 and NaN gives 0. Because blurCapture raises the
// counter before comparing it, 0, 1 or a negative interval all capture every frame.
void commandDuration(cBlur& blur, const cCommandValues& values) { blur.interval = toInt(values.args[0]); }

void commandScale(cBlur& blur, const cCommandValues& values) {
  blur.scaleX = values.args[0];
  blur.scaleY = values.args[1];
}

const cCommandWord<BlurCommand> kBlurCommands[] = {
    {"active", commandActive},
    {"color", commandColor},
    {"duration", commandDuration},
    {"scale", commandScale},
};

// Makes or enlarges the capture texture; false when the effect had to switch off.
bool fitCaptureTexture(cBlur& blur) {
  cEngine& engine = *blur.engine;
  const int width = engine.viewWidth, height = engine.viewHeight;
  // The current texture is kept while it covers the view, so shrinking the window never shrinks
  // it.
  if (blur.texture >= 0 && textureExists(engine, blur.texture) && engine.textures[blur.texture].width >= width &&
      engine.textures[blur.texture].height >= height) {
    return true;
  }
  // Index 0 is the table's "no texture" entry, so only a positive index is freed.
  if (blur.texture > 0) deleteTexture(engine, blur.texture);
  blur.texture = -1;  // the entry is free now: the background must not bind it
  int texture = 0;
  // A false return and a returned index of 0 (the logged full-table case) both switch the effect
  // off.
  if (!createFrameTexture(engine, width, height, GL_CLAMP_TO_EDGE, "blur", texture)) {
    blur.active = 0;
    return false;
  }
  if (texture == 0) {
    logMessage("blur: the texture table is full; the effect is off");
    blur.active = 0;
    return false;
  }
  blur.texture = texture;
  return true;
}

}  // namespace

int createBlur(cEngine& engine) {
  if (engine.slots[kBlurSlot]) return 0;
  cBlur* blur = new cBlur;
  blur->engine = &engine;
  engine.slots[kBlurSlot] = blur;
  return 1;
}

int deleteBlur(cEngine& engine) {
  cBlur* blur = blurEffect(engine);
  if (!blur) return 1;
  blur->active = 0;
  if (blur->texture >= 0 && engine.glContext) deleteTexture(engine, blur->texture);
  engine.slots[kBlurSlot] = nullptr;
  delete blur;
  return 1;
}

cBlur* blurEffect(const cEngine& engine) { return singleInstance<cBlur>(engine, kBlurSlot); }

void blurBackground(cBlur& blur) {
  // An index of -1 means nothing has been captured yet, so the first active frame draws no
  // background.
  if (!blur.active || blur.texture < 0 || !blur.engine) return;
  const cEngine& engine = *blur.engine;
  const cTexture& entry = engine.textures[blur.texture];
  if (!entry.used || entry.width <= 0 || entry.height <= 0) return;
  cEffectScope scope(engine);
  cStereoViewport viewport(engine);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  pushClipSpaceMatrices();
  glBindTexture(GL_TEXTURE_2D, entry.glName);
  glColor4fv(blur.color);
  // The frame fills only the lower-left viewWidth x viewHeight of the texture: 800 x 600 in 1024 x
  // 1024 gives s 0.78125 and t 0.5859375.
  const float s = float(engine.viewWidth) / float(entry.width);
  const float t = float(engine.viewHeight) / float(entry.height);
  // The corners run top-left, top-right, bottom-right, bottom-left, which is clockwise on screen
  // and matches glFrontFace(GL_CW) with culling on. Scales above 1 push the quad past the clip
  // edges and magnify the trail.
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, t);
  glVertex2f(-blur.scaleX, blur.scaleY);
  glTexCoord2f(s, t);
  glVertex2f(blur.scaleX, blur.scaleY);
  glTexCoord2f(s, 0.0f);
  glVertex2f(blur.scaleX, -blur.scaleY);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-blur.scaleX, -blur.scaleY);
  glEnd();
  popClipSpaceMatrices();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
}

void blurCapture(cBlur& blur) {
  if (!blur.active || !blur.engine) return;
  // Frames are counted even while the view is minimised, so the first frame after a restore
  // captures at once.
  blur.frameCounter += 1;
  if (blur.frameCounter < blur.interval) return;
  cEngine& engine = *blur.engine;
  if (engine.viewWidth <= 0 || engine.viewHeight <= 0) return;  // minimised: nothing to capture
  cEffectScope scope(engine);
  cStereoViewport viewport(engine);
  // A failed fit has already cleared `active`, so later frames skip the capture until the effect
  // is activated again.
  if (!fitCaptureTexture(blur)) return;
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  copyIntoTexture(engine, blur.texture, engine.viewWidth, engine.viewHeight);
  // The counter is reset only after a copy, so a frame that returned early retries on the next
  // one.
  blur.frameCounter = 0;
}

int blurCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  return runEffectCommand(kBlurCommands, target, name, values, result);
}

cCommandWordList blurCommandWords() { return commandWordList(kBlurCommands); }
