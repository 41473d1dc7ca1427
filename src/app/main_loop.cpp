// One pass of the loop either handles a window message or runs beginFrame; a pass whose frame
// is not due yet sleeps 10 ms instead of spinning. Later kinds plug their per-frame work into
// the passes below in the order the frame fixes.
#include "app/main_loop.h"

#include <GL/gl.h>

#include "app/input.h"
#include "app/overlays.h"
#include "app/screen_fade.h"
#include "app/ticks.h"
#include "commands/script_runner.h"
#include "entities/flares.h"
#include "entities/particles.h"
#include "physics/physics.h"
#include "platform/platform.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "render/light_scatter.h"
#include "scene/frustum.h"
#include "scene/lights.h"
#include "scene/mesh_render.h"
#include "scene/object.h"

cRunControl gRunControl;

namespace {

// The debug and fade overlays set their state with plain GL calls.
template <typename Draw>
void drawUntracked(Draw draw) {
  flushTrackedState();
  draw();
  forgetTrackedState();
}

void loadViewTransform(cEngine& engine, const int viewport[4], float translateX, float eyeTurn) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glScalef(engine.viewScale[0], engine.viewScale[1], engine.viewScale[2]);
  glRotatef(engine.viewRotate[0], 1.0f, 0.0f, 0.0f);
  glRotatef(engine.viewRotate[1], 0.0f, 1.0f, 0.0f);
  glRotatef(engine.viewRotate[2], 0.0f, 0.0f, 1.0f);
  glTranslatef(translateX, engine.viewTranslate[1], engine.viewTranslate[2]);
  if (eyeTurn != 0.0f) glRotatef(eyeTurn, 0.0f, 1.0f, 0.0f);
  glGetFloatv(GL_MODELVIEW_MATRIX, engine.modelview);
  glGetIntegerv(GL_VIEWPORT, engine.viewport);
  extractFrustum(engine);
  engine.viewChanged = 0;
}

void drawStereoFrame(cEngine& engine) {
  setupFirstEyeView(engine);
  drawOpaquePass(engine);
  drawTransparentPass(engine);
  setupSecondEyeView(engine);
  drawOpaquePass(engine);
  drawTransparentPass(engine);
  presentFrame(engine);
}

void drawMonoFrame(cEngine& engine) {
  setupMonoView(engine);
  drawOpaquePass(engine);
  drawTransparentPass(engine);
  presentFrame(engine);
}

void countPresentedFrame(cEngine& engine) {
  if (gRunControl.countFromScriptStart && !scriptHasStarted(engine)) return;
  gRunControl.countFromScriptStart = 0;
  gRunControl.framesPresented += 1;
  if (gRunControl.frameLimit > 0 && gRunControl.framesPresented >= gRunControl.frameLimit) {
    engine.running = 0;
  }
}

}  // namespace

int runMainLoop() {
  while (gEngine && gEngine->running) {
    cEngine& engine = *gEngine;
    cMessage message;
    if (pollMessage(&message)) {
      windowProcedure(message);
      continue;
    }
    if (!engine.stereo) glViewport(0, 0, engine.viewWidth, engine.viewHeight);
    if (!beginFrame(engine)) continue;
    if (engine.stereo) {
      drawStereoFrame(engine);
    } else {
      drawMonoFrame(engine);
    }
    countPresentedFrame(engine);
  }
  return 0;
}

bool frameDue(const cEngine& engine) {
  return !tickBefore(engine.nowTick, engine.lastFrameTick + uint32_t(engine.frameInterval));
}

int beginFrame(cEngine& engine) {
  engine.nowTick = tickCount();
  engine.primitiveCount = 0;
  stepActiveRunner(engine);
  if (!engine.running || !engine.glContext) return 0;
  stepPhysics(engine);
  makeContextCurrent(engine.deviceContext, engine.glContext);
  updateEntities(engine);
  if (!frameDue(engine)) {
    sleepMilliseconds(10);
    return 0;
  }
  // From here to the swap the frame's passes send GL only the state that changes.
  beginStateTracking();
  if (cLightScatter* scatter = lightScatter(engine)) scatterPrepass(*scatter);
  glDrawBuffer(GL_BACK);
  flushTrackedState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return 1;
}

void setupMonoView(cEngine& engine) {
  const int viewport[4] = {0, 0, engine.viewWidth, engine.viewHeight};
  loadViewTransform(engine, viewport, engine.viewTranslate[0], 0.0f);
}

void setupFirstEyeView(cEngine& engine) {
  const int half = int(engine.viewWidth * 0.5f);
  const int viewport[4] = {half, 0, half, engine.viewHeight};
  loadViewTransform(engine, viewport, engine.viewTranslate[0] - engine.eyeSeparation, -engine.eyeAngle);
}

void setupSecondEyeView(cEngine& engine) {
  const int half = int(engine.viewWidth * 0.5f);
  const int viewport[4] = {0, 0, half, engine.viewHeight};
  loadViewTransform(engine, viewport, engine.viewTranslate[0] + engine.eyeSeparation, engine.eyeAngle);
}

void updateEntities(cEngine&) {
  // Framers, water, fluid, texgfx and deform entities step here, in that order, as they land.
}

void drawOpaquePass(cEngine& engine) {
  updateLights(engine);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // Objects send only the state that changes between their draws.
  beginStateTracking();
  setCapability(GL_TEXTURE_2D, true);
  setCapability(GL_BLEND, false);
  for (int i = 0; i < engine.objectCount; ++i) {
    cObject* object = objectAt(engine, i);
    if (object && !object->inCsg) drawObjectFull(*object, 0);
  }
  // Shadow volumes and CSG operations draw here once they exist.
  for (int i = 0; i < engine.objectCount; ++i) {
    cObject* object = objectAt(engine, i);
    if (object && object->transparent) drawObjectFull(*object, 1);
  }
  endStateTracking();
  checkGlErrors("opaque pass");
}

void drawTransparentPass(cEngine& engine) {
  beginStateTracking();
  setCapability(GL_LIGHTING, false);
  setFrontFace(GL_CW);
  setCapability(GL_CULL_FACE, true);
  setCapability(GL_BLEND, true);
  setBlendFunction(GL_SRC_ALPHA, GL_ONE);
  setCapability(GL_FOG, false);
  setDepthWrite(false);
  setCapability(GL_DEPTH_TEST, true);
  if (engine.alphaCutoff != 0.0f) {
    setCapability(GL_ALPHA_TEST, true);
    glAlphaFunc(GL_GEQUAL, engine.alphaCutoff);
  }
  for (int i = 0; i < engine.flareCount; ++i) {
    if (cFlare* flare = flareAt(engine, i)) drawFlare(*flare);
  }
  for (int i = 0; i < engine.particleCount; ++i) {
    if (cParticle* system = particleAt(engine, i)) drawParticleSystem(*system);
  }
  setCapability(GL_ALPHA_TEST, false);
  setFrontFace(GL_CCW);
  setCapability(GL_CULL_FACE, true);
  setCapability(GL_BLEND, true);
  setDepthWrite(true);
  setBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  setCapability(GL_DEPTH_TEST, true);
  endStateTracking();
}

void presentFrame(cEngine& engine) {
  if (cLightScatter* scatter = lightScatter(engine)) scatterComposite(*scatter);
  if (engine.geometryMode != 0) drawUntracked([&] { drawGeometryOverlay(engine); });
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
  if (engine.fadeActive) drawUntracked([&] { drawScreenFade(engine); });
  if (engine.showInfo) drawUntracked([&] { drawOverlay2D(engine); });
  endStateTracking();  // the frame's span, opened by beginFrame
  checkGlErrors("frame");
  swapWindowBuffers(engine.deviceContext);
  // An offscreen (pbuffer) swap does not flush: without this, headless runs queue every
  // frame's drawing in the driver and grow without bound.
  glFlush();
  for (int i = 0; i < engine.objectCount; ++i) {
    if (cObject* object = objectAt(engine, i)) object->updateFlag = 0;
  }
  updateFrameStatistics(engine);
  updateFramePacing(engine);
}

void updateFrameStatistics(cEngine& engine) {
  engine.frameCounter += 1;
  if (tickAfter(engine.nowTick, engine.fpsTick + 1000)) {
    engine.fps = engine.frameCounter - 1;
    engine.frameCounter = 0;
    engine.fpsTick = engine.nowTick;
  }
}

void updateFramePacing(cEngine& engine) {
  if (engine.wantFps >= 100) {
    engine.frameInterval = 0;
    return;
  }
  const uint32_t elapsed = engine.nowTick - engine.lastFrameTick;
  // An elapsed time of 0 counts as a rate below the target.
  const int32_t measured = elapsed == 0 ? -1 : int32_t(1000.0f / float(elapsed));
  if (measured < engine.wantFps && engine.frameInterval > 0) engine.frameInterval -= 1;
  if (measured > engine.wantFps) engine.frameInterval += 1;
  engine.lastFrameTick = engine.nowTick;
}
