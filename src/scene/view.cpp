// The view: projection, viewport and fog as the engine's fields describe them, and the camera's
// transform loaded for the whole window or one eye of side-by-side stereo. Start-up, resizing,
// scene commands, the frame and every effect that draws the scene again share these.
#include "scene/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>

#include "platform/platform.h"
#include "scene/camera.h"
#include "scene/frustum.h"

namespace {

// A view without area (a minimised window) has no aspect ratio: the last projection stays until
// the window has a size again.
bool viewHasArea(const cEngine& engine) { return engine.viewWidth > 0 && engine.viewHeight > 0; }

// aspect 0: the view's width over its height.
void loadPerspective(const cEngine& engine, float aspect) {
  // Returns before the division below, which would divide by a zero height.
  if (!viewHasArea(engine)) return;
  // Example: an 800 x 600 view gives an aspect of 1.333.
  if (aspect == 0.0f) aspect = float(engine.viewWidth) / float(engine.viewHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(engine.fov, aspect, engine.nearClip, engine.farClip);
  glMatrixMode(GL_MODELVIEW);
  // The modelview is left as identity; loadViewTransform rebuilds it before the view is used.
  glLoadIdentity();
}

// Because each later GL call applies nearer the vertex, vertices are turned by the eye angle
// first, then translated, then rotated about Z, Y and X, then scaled.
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
  // The matrix and viewport are read back so that the frustum planes extracted next match exactly
  // what was loaded.
  glGetFloatv(GL_MODELVIEW_MATRIX, engine.modelview);
  glGetIntegerv(GL_VIEWPORT, engine.viewport);
  extractFrustum(engine);
  engine.viewChanged = 0;
}

}  // namespace

void setProjection(cEngine& engine, float nearDistance, float farDistance, float fieldOfView) {
  // A field of view of 0 means 60 degrees, and a near distance below 1 is raised to 1 (0.1 becomes
  // 1); the far distance is kept as given.
  engine.fov = fieldOfView == 0.0f ? 60.0f : fieldOfView;
  engine.nearClip = nearDistance < 1.0f ? 1.0f : nearDistance;
  engine.farClip = farDistance;
  loadPerspective(engine, 0.0f);
  markViewChanged(engine);
}

void resizeView(cEngine& engine, int width, int height, float aspect) {
  if (!engine.glContext) return;
  makeContextCurrent(engine.deviceContext, engine.glContext);
  if (width >= 0 && height >= 0) {
    // The fields are int16_t, so a larger size is clamped; for example, 40000 becomes 32767.
    engine.viewWidth = int16_t(width > INT16_MAX ? INT16_MAX : width);
    engine.viewHeight = int16_t(height > INT16_MAX ? INT16_MAX : height);
  } else if (!engine.fullscreen) {
    int clientWidth = 0, clientHeight = 0;
    windowClientSize(engine.window, &clientWidth, &clientHeight);
    engine.viewWidth = int16_t(clientWidth);
    engine.viewHeight = int16_t(clientHeight);
  }
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
  // The orthographic projection maps one unit to one pixel, with (0,0) at the top-left corner;
  // with zero area, neither branch runs and the last projection stays.
  if (engine.orthoProjection && viewHasArea(engine)) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, engine.viewWidth, engine.viewHeight, 0, engine.nearClip, engine.farClip);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  } else if (!engine.orthoProjection) {
    loadPerspective(engine, aspect);
  }
  glGetIntegerv(GL_VIEWPORT, engine.viewport);
  markViewChanged(engine);
}

int applyFog(cEngine& engine) {
  setProjection(engine, engine.nearClip, engine.farClip, engine.fov);
  // Equal start and end distances switch fog off.
  if (engine.fogStart == engine.fogEnd) {
    engine.fogEnabled = 0;
    glDisable(GL_FOG);
  } else {
    engine.fogEnabled = 1;
    // The fog takes the clear colour, so fogged geometry fades into the background.
    const float fogColor[4] = {engine.clearColor[0], engine.clearColor[1], engine.clearColor[2], 0.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, engine.fogStart);
    glFogf(GL_FOG_END, engine.fogEnd);
    glFogf(GL_FOG_DENSITY, 0.035f);
    glFogfv(GL_FOG_COLOR, fogColor);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
  }
  // The clear alpha is forced to 0 here, so with fog on, setClearColor's alpha reaches GL as 0
  // while engine.clearColor[3] keeps the given value.
  glClearColor(engine.clearColor[0], engine.clearColor[1], engine.clearColor[2], 0.0f);
  glClearStencil(0);
  return 1;
}

void setFogColor(cEngine& engine, float red, float green, float blue) {
  setClearColor(engine, red, green, blue, 0.0f);
}

void setClearColor(cEngine& engine, float red, float green, float blue, float alpha) {
  engine.clearColor[0] = red;
  engine.clearColor[1] = green;
  engine.clearColor[2] = blue;
  engine.clearColor[3] = alpha;
  glDrawBuffer(GL_BACK);
  glClearColor(red, green, blue, alpha);
  // Re-running applyFog copies the new colour into the fog as well.
  if (engine.fogEnabled) applyFog(engine);
}

void setupMonoView(cEngine& engine) {
  const int viewport[4] = {0, 0, engine.viewWidth, engine.viewHeight};
  loadViewTransform(engine, viewport, engine.viewTranslate[0], 0.0f);
}

void setupFirstEyeView(cEngine& engine) {
  // Example: a width of 800 gives the viewport {400, 0, 400, height}.
  const int half = int(engine.viewWidth * 0.5f);
  const int viewport[4] = {half, 0, half, engine.viewHeight};
  // The two eyes mirror each other: this one moves by minus eyeSeparation and turns by minus
  // eyeAngle, and the second eye uses the plus signs.
  loadViewTransform(engine, viewport, engine.viewTranslate[0] - engine.eyeSeparation, -engine.eyeAngle);
}

void setupSecondEyeView(cEngine& engine) {
  const int half = int(engine.viewWidth * 0.5f);
  const int viewport[4] = {0, 0, half, engine.viewHeight};
  loadViewTransform(engine, viewport, engine.viewTranslate[0] + engine.eyeSeparation, engine.eyeAngle);
}
