// One pass of the loop either handles a window message or runs beginFrame; a pass whose frame
// is not due yet sleeps 10 ms instead of spinning. What each pass draws lives in frame_passes.
#include "app/main_loop.h"

#include <GL/gl.h>

#include "app/console.h"
#include "app/frame_passes.h"
#include "app/input.h"
#include "app/live_reload.h"
#include "app/overlays.h"
#include "commands/script_runner.h"
#include "core/engine_clock.h"
#include "core/progress_line.h"
#include "core/ticks.h"
#include "effects/screen_fade.h"
#include "physics/physics.h"
#include "platform/platform.h"
#include "render/frame_recorder.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "scene/object.h"
#include "scene/view.h"

cRunControl gRunControl;

namespace {

// The debug and fade overlays set their state with plain GL calls.
template <typename Draw>
void drawUntracked(Draw draw) {
  flushTrackedState();
  draw();
  forgetTrackedState();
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

cProgressLine gFrameProgress{"drawing"};

// True when the frame counts towards --frames (with a script: once it has started). A run that
// lasts as long as its script ends with the first frame drawn after the script's end.
bool countPresentedFrame(cEngine& engine) {
  const bool counts = !gRunControl.countFromScriptStart || scriptHasStarted(engine);
  if (counts) {
    gRunControl.countFromScriptStart = 0;
    gRunControl.framesPresented += 1;
    if (gRunControl.frameLimit > 0 && gRunControl.framesPresented >= gRunControl.frameLimit) engine.running = 0;
    if (gRunControl.showProgress) {
      tickProgressLine(gFrameProgress, gRunControl.framesPresented, gRunControl.frameLimit, tickCount() / 1000.0);
    }
  }
  if (gRunControl.untilScriptEnds && scriptHasEnded(engine)) engine.running = 0;
  return counts;
}

// The window's messages while a frame waits for a script that computes: closing the window or
// Escape still ends the program.
bool handleMessagesWhileWaiting() {
  cMessage message;
  while (gEngine && gEngine->running && pollMessage(&message)) windowProcedure(message);
  return gEngine && gEngine->running;
}

}  // namespace

bool handleMessagesWhileRecording() {
  cMessage message;
  bool stop = false;
  while (gEngine && pollMessage(&message)) {
    // Seen here too, not only by the window procedure: after the last frame it no longer acts.
    const bool quitKey = message.kind == MSG_KEYDOWN && int32_t(message.wParam) == gEngine->keyQuit;
    stop = stop || message.kind == MSG_CLOSE || quitKey;
    windowProcedure(message);
  }
  return !stop;
}

int runMainLoop() {
  gWhileWaitingForScript = handleMessagesWhileWaiting;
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
    // The frames that count are the ones recorded, so --frames N records N.
    if (countPresentedFrame(engine) && isRecording()) recordPresentedFrame(engine);
  }
  endProgressLine(gFrameProgress, gRunControl.framesPresented, gRunControl.frameLimit);
  return 0;
}

bool frameDue(const cEngine& engine) {
  return !tickBefore(engine.nowTick, engine.lastFrameTick + uint32_t(engine.frameInterval));
}

int beginFrame(cEngine& engine) {
  engine.nowTick = engineClockNow();
  engine.primitiveCount = 0;
  stepActiveRunner(engine);
  if (!engine.running || !engine.glContext) return 0;
  stepPhysics(engine);
  makeContextCurrent(engine.deviceContext, engine.glContext);
  stepLiveReload(engine);
  updateEntities(engine);
  // Under a fixed step the clock moves only when a frame is presented: every pass is a frame.
  if (gEngineClock.fixedStepMs <= 0 && !frameDue(engine)) {
    sleepMilliseconds(10);
    return 0;
  }
  walkHeldKeys(engine, engine.nowTick);
  // From here to the swap the frame's passes send GL only the state that changes.
  beginStateTracking();
  drawPrePasses(engine);
  glDrawBuffer(GL_BACK);
  flushTrackedState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  drawAfterClearPasses(engine);
  return 1;
}

void presentFrame(cEngine& engine) {
  drawFinalPasses(engine);
  if (engine.geometryMode != 0) drawUntracked([&] { drawGeometryOverlay(engine); });
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
  if (engine.fadeActive) drawUntracked([&] { drawScreenFade(engine); });
  if (engine.showInfo) drawUntracked([&] { drawOverlay2D(engine); });
  if (*liveReloadError() || *liveReloadProgramError()) drawUntracked([&] { drawLiveReloadError(engine); });
  if (gConsole.open) drawUntracked([&] { drawConsole(engine); });
  endStateTracking();  // the frame's span, opened by beginFrame
  checkGlErrors("frame");
  swapWindowBuffers(engine.deviceContext);
  // An offscreen (pbuffer) swap does not flush: without this, headless runs queue every
  // frame's drawing in the driver and grow without bound.
  glFlush();
  afterSwapPasses(engine);
  for (int i = 0; i < engine.objectCount; ++i) {
    if (cObject* object = objectAt(engine, i)) object->updateFlag = 0;
  }
  updateFrameStatistics(engine);
  updateFramePacing(engine);
  gEngineClock.frameNumber += 1;
}

void updateFrameStatistics(cEngine& engine) {
  engine.frameCounter += 1;
  if (tickAfter(engine.nowTick, engine.fpsTick + 1000)) {
    // At under one frame a second every frame closes a second, begun by the frame before.
    engine.slowFrameMs = engine.frameCounter <= 1 ? int32_t(engine.nowTick - engine.fpsTick) : 0;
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
