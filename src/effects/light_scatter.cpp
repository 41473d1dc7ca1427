// The occlusion pre-pass and the additive composite of the light-scattering effect.
#include "effects/light_scatter.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include "core/log.h"
#include "core/pools.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "render/programs.h"
#include "scene/lights.h"
#include "scene/mesh_render.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

// Allocates a size x size RGBA texture with linear filtering and no initial data, then attaches it
// as colour 0 of a new framebuffer. If the framebuffer is incomplete, only a log line results and
// the framebuffer name is kept, so the pre-pass still binds it.
void createOcclusionTarget(cLightScatter& scatter) {
  glGenTextures(1, &scatter.occlusionTexture);
  glBindTexture(GL_TEXTURE_2D, scatter.occlusionTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, scatter.size, scatter.size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Without the framebuffer entry point, `framebuffer` stays 0, so scatterPrepass clears
  // lightFound and neither pass draws anything.
  if (!ext::glGenFramebuffers) return;
  ext::glGenFramebuffers(1, &scatter.framebuffer);
  ext::glBindFramebuffer(GL_FRAMEBUFFER, scatter.framebuffer);
  ext::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scatter.occlusionTexture, 0);
  if (ext::glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    logMessage("** GL_FRAMEBUFFER_COMPLETE_EXT failed, CANNOT use FBO **");
  }
  // Rebinds the window's framebuffer so that drawing after creation does not land in the occlusion
  // texture.
  ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void lookUpUniforms(cLightScatter& scatter) {
  // With no program or no entry point, every location keeps its -1 default, and GL ignores uniform
  // calls made at location -1.
  if (!scatter.program || !ext::glGetUniformLocationARB) return;
  const GLhandleARB program = scatter.program;
  scatter.lightPositionLocation = ext::glGetUniformLocationARB(program, "lightPositionOnScreen");
  scatter.exposureLocation = ext::glGetUniformLocationARB(program, "exposure");
  scatter.decayLocation = ext::glGetUniformLocationARB(program, "decay");
  scatter.densityLocation = ext::glGetUniformLocationARB(program, "density");
  scatter.weightLocation = ext::glGetUniformLocationARB(program, "weight");
  scatter.myTextureLocation = ext::glGetUniformLocationARB(program, "myTexture");
  scatter.firstPassLocation = ext::glGetUniformLocationARB(program, "firstPass");
  // Leaves no program current, so fixed-function drawing after creation is unaffected.
  ext::glUseProgramObjectARB(0);
}

void bindFramebuffer(const cLightScatter& scatter, GLuint name) {
  // Does nothing when no framebuffer was made; passing `name` 0 returns drawing to the window.
  if (scatter.framebuffer && ext::glBindFramebuffer) ext::glBindFramebuffer(GL_FRAMEBUFFER, name);
}

void drawObjectsBlack(cEngine& engine) {
  beginStateTracking();
  // Walks every position below objectCount and skips empty ones, all inside one state-tracking
  // bracket.
  for (int position = 0; position < engine.objectCount; ++position) {
    if (cObject* object = objectAt(engine, position)) drawObjectReduced(*object, -1, true);
  }
  endStateTracking();
}

// Projects light 0 through the current matrices and the viewport the view set-up stored.
void storeLightPosition(cLightScatter& scatter, const cLight& light, int view) {
  // Must run right after a view set-up, because it projects with whatever modelview and projection
  // are current. The window coordinates come from engine.viewport, not from the size x size
  // viewport used for drawing.
  const cEngine& engine = *scatter.engine;
  double modelview[16], projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  double windowX = 0.0, windowY = 0.0, windowZ = 0.0;
  gluProject(light.position[0], light.position[1], light.position[2], modelview, projection, engine.viewport,
             &windowX, &windowY, &windowZ);
  screenFraction(windowX, windowY, engine.viewport, engine.stereo != 0, engine.viewWidth, engine.viewHeight,
                 scatter.lightScreenX[view], scatter.lightScreenY[view]);
}

void setUniforms(const cLightScatter& scatter, int view) {
  // Expects the program to be current. The sampler is pointed at texture unit 0, the unit
  // scatterComposite binds the occlusion texture to.
  ext::glUniform1iARB(scatter.firstPassLocation, 0);
  ext::glUniform2fARB(scatter.lightPositionLocation, scatter.lightScreenX[view], scatter.lightScreenY[view]);
  ext::glUniform1fARB(scatter.exposureLocation, scatter.exposure);
  ext::glUniform1fARB(scatter.decayLocation, scatter.decay);
  ext::glUniform1fARB(scatter.densityLocation, scatter.density);
  ext::glUniform1fARB(scatter.weightLocation, scatter.weight);
  ext::glUniform1iARB(scatter.myTextureLocation, 0);
}

void drawViewQuad(const cLightScatter& scatter, int view, float width, float height) {
  if (scatter.program) {
    ext::glUseProgramObjectARB(scatter.program);
    setUniforms(scatter, view);
  }
  // Centres the quad on the origin to match scatterComposite's glOrtho: with width 800 and height
  // 600, the corners are (±400, ±300), and the texture coordinates spread the whole occlusion
  // texture over the viewport.
  const float x = width * 0.5f, y = height * 0.5f;
  // Sends pending tracked state before glBegin, since state cannot change between glBegin and
  // glEnd.
  flushTrackedState();
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-x, -y);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(x, -y);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(x, y);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-x, y);
  glEnd();
  // Unbinds the program so that later drawing uses fixed function again.
  if (scatter.program) ext::glUseProgramObjectARB(0);
}

}  // namespace

cLightScatter* createLightScatter(cEngine& engine) {
  // Only one instance may exist; a second call returns null and leaves the first in place.
  if (engine.slots[kScatterSlot]) return nullptr;
  cLightScatter* scatter = new cLightScatter;
  scatter->engine = &engine;
  createOcclusionTarget(*scatter);
  // The program must exist before lookUpUniforms, which reads its locations.
  scatter->program = buildLightScatterProgram(engine);
  lookUpUniforms(*scatter);
  engine.slots[kScatterSlot] = scatter;
  return scatter;
}

void deleteLightScatter(cEngine& engine) {
  cLightScatter* scatter = lightScatter(engine);
  if (!scatter) return;
  // The slot is emptied before anything is released. GL names are deleted only while a context
  // exists; the record itself is always freed.
  engine.slots[kScatterSlot] = nullptr;
  if (engine.glContext) {
    if (scatter->framebuffer && ext::glDeleteFramebuffers) ext::glDeleteFramebuffers(1, &scatter->framebuffer);
    if (scatter->occlusionTexture) glDeleteTextures(1, &scatter->occlusionTexture);
    if (scatter->program && ext::glDeleteProgram) ext::glDeleteProgram(scatter->program);
  }
  delete scatter;
}

cLightScatter* lightScatter(const cEngine& engine) { return singleInstance<cLightScatter>(engine, kScatterSlot); }

void screenFraction(double windowX, double windowY, const int viewport[4], bool stereo, int width, int height,
                    float& outX, float& outY) {
  // Stereo measures within the eye's viewport: with viewport {400, 0, 400, 600} and windowX 600,
  // outX = (600 - 400) / 400 = 0.5. Mono divides by the whole view, so windowX 400 with width 800
  // also gives 0.5.
  if (stereo) {
    outX = float((windowX - viewport[0]) / viewport[2]);
    outY = float((windowY - viewport[1]) / viewport[3]);
  } else {
    outX = float(windowX / width);
    outY = float(windowY / height);
  }
}

void scatterPrepass(cLightScatter& scatter) {
  cEngine& engine = *scatter.engine;
  const cLight* light = lightAt(engine, 0);
  // Without a light, a program, a render target or a view there is nothing to march towards,
  // nothing to march with or through, or nowhere to put it: pre-pass and composite draw nothing.
  scatter.lightFound = light && scatter.program && scatter.framebuffer && engine.viewWidth > 0 &&
                       engine.viewHeight > 0;
  if (!scatter.lightFound) return;
  const int size = scatter.size;
  bindFramebuffer(scatter, scatter.framebuffer);
  flushTrackedState();
  // Clears the occlusion target to whatever clear colour is current.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  setCapability(GL_DEPTH_TEST, false);
  glViewport(0, 0, size, size);
  if (!engine.stereo) {
    setupMonoView(engine);
    // The viewport is set again after each view set-up, so objects fill the whole texture whatever
    // viewport the set-up left behind.
    glViewport(0, 0, size, size);
    drawObjectsBlack(engine);
    storeLightPosition(scatter, *light, 0);
  } else {
    setupFirstEyeView(engine);
    glViewport(0, 0, size, size);
    drawObjectsBlack(engine);
    storeLightPosition(scatter, *light, 0);
    // The second eye draws over the same texture without clearing it, so both eyes' occluders end
    // up in one image; only the light positions are kept per view.
    setupSecondEyeView(engine);
    glViewport(0, 0, size, size);
    drawObjectsBlack(engine);
    storeLightPosition(scatter, *light, 1);
  }
  // Restores the full view, the window framebuffer and depth testing; depth testing is left on
  // whatever its state was before the pass.
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
  bindFramebuffer(scatter, 0);
  setCapability(GL_DEPTH_TEST, true);
}

void scatterComposite(cLightScatter& scatter) {
  // Draws only when enabled and the last pre-pass found a light, a program, a target and a view.
  if (!scatter.active || !scatter.lightFound) return;
  const cEngine& engine = *scatter.engine;
  const int width = engine.viewWidth, height = engine.viewHeight;
  const bool stereo = engine.stereo != 0;
  if (stereo) {
    // Only stereo changes the viewport further down, so only stereo saves and restores it.
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, width, height);
  }
  double savedModelview[16], savedProjection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, savedModelview);
  glGetDoublev(GL_PROJECTION_MATRIX, savedProjection);
  // Stereo halves with integer division first: a width of 801 gives 400, so each quad spans one
  // eye's half.
  const double orthoWidth = stereo ? double(width / 2) : double(width);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-orthoWidth / 2, orthoWidth / 2, -height / 2.0, height / 2.0, 0.0, 50000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  ext::glActiveTextureARB(GL_TEXTURE0);  // first: the flush may send unit 0's texture state
  flushTrackedState();
  glClear(GL_DEPTH_BUFFER_BIT);
  bindTexture2D(scatter.occlusionTexture);
  setCapability(GL_TEXTURE_2D, true);
  setCapability(GL_BLEND, true);
  // Additive blending: the program's output, scaled by its alpha, is added onto the finished
  // frame.
  setBlendFunction(GL_SRC_ALPHA, GL_ONE);
  if (!stereo) {
    drawViewQuad(scatter, 0, float(width), float(height));
  } else {
    const int half = int(width * 0.5f);
    // View 0 is drawn into the right half and view 1 into the left half.
    glViewport(half, 0, half, height);
    drawViewQuad(scatter, 0, width * 0.5f, float(height));
    glViewport(0, 0, half, height);
    drawViewQuad(scatter, 1, width * 0.5f, float(height));
  }

  // Restores both saved matrices and leaves GL in modelview mode.
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(savedProjection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(savedModelview);
  if (stereo) glPopAttrib();
}
