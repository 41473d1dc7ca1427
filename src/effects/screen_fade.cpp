// Drawing and timing of the full-screen fade. The quad is drawn with identity matrices, so its
// corners are the corners of the viewport whatever the view; its clockwise winding matches the
// clockwise front face set here, so back-face culling keeps it.
#include "effects/screen_fade.h"

#include <GL/gl.h>

#include "core/ticks.h"
#include "render/screen_quad.h"

namespace {

void drawFadeQuad(const cEngine& engine) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glFrontFace(GL_CW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);

  pushClipSpaceMatrices();
  glColor4fv(engine.fadeColor);
  drawClipSpaceQuad();
  popClipSpaceMatrices();
}

// The quad just drawn kept the previous alpha; the fade ends once alpha leaves (0, 1).
void advanceFade(cEngine& engine) {
  if (!tickAfter(engine.nowTick, engine.fadeTick + kFadeStepTicks)) return;
  engine.fadeTick = engine.nowTick + kFadeStepTicks;
  float& alpha = engine.fadeColor[3];
  alpha += engine.fadeStep;
  if (alpha <= 0.0f || alpha >= 1.0f) engine.fadeActive = 0;
}

}  // namespace

void screenFade(cEngine& engine, float red, float green, float blue, float alpha, float step) {
  if (!engine.fadeActive) {
    engine.fadeActive = 1;
    engine.fadeColor[0] = red;
    engine.fadeColor[1] = green;
    engine.fadeColor[2] = blue;
    engine.fadeColor[3] = alpha;
    engine.fadeStep = step;
    // Due at the first drawn frame. A fixed 0 would do that only while the tick is below 2^31,
    // because ticks compare by the sign of their difference.
    engine.fadeTick = engine.nowTick - kFadeStepTicks - 1;
    return;
  }
  drawFadeQuad(engine);
  advanceFade(engine);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void drawScreenFade(cEngine& engine) {
  if (engine.fadeActive) screenFade(engine, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}
