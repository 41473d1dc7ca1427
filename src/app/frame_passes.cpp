// The frame's passes. The main loop decides when a frame happens; this file decides what a frame
// draws and in which order. Each effect plugs its hook in at its fixed point here.
#include "app/frame_passes.h"

#include <GL/gl.h>

#include "bake/radiosity.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/glow.h"
#include "effects/light_scatter.h"
#include "effects/shadows.h"
#include "effects/texgfx.h"
#include "entities/deform.h"
#include "entities/flares.h"
#include "entities/fluid.h"
#include "entities/keyframer.h"
#include "entities/particles.h"
#include "entities/skybox.h"
#include "entities/water.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "scene/lights.h"
#include "scene/mesh_render.h"
#include "scene/object.h"

void updateEntities(cEngine& engine) {
  for (int i = 0; i < engine.framerCount; ++i) {
    cFramer* framer = framerAt(engine, i);
    if (!framer) continue;
    float position[3] = {};
    float rotation[3] = {};
    if (stepFramer(*framer, position, rotation)) applyFramerPose(*framer, position, rotation);
  }
  for (int i = 0; i < engine.waterCount; ++i) {
    if (cWater* water = waterAt(engine, i)) stepWater(*water);
  }
  for (int i = 0; i < engine.fluidCount; ++i) {
    if (cFluide* fluid = fluidAt(engine, i)) stepFluid(*fluid);
  }
  for (int i = 0; i < engine.texgfxCount; ++i) {
    if (cTexgfx* effect = texgfxAt(engine, i)) updateTexgfx(*effect);
  }
  for (int i = 0; i < engine.deformCount; ++i) {
    if (cDeform* deform = deformAt(engine, i)) stepDeform(*deform);
  }
}

void drawPrePasses(cEngine& engine) {
  cBloom* bloom = bloomEffect(engine);
  // The full-screen bloom's update of the last frame: see bloom.cpp for why it waits until now.
  if (bloom && bloom->fullscreen) bloomUpdate(*bloom);
  // Which live views render is decided from the visibility the last main pass left, before any
  // view overwrites it with its own.
  for (int i = 0; i < engine.texgfxCount; ++i) {
    if (cTexgfx* effect = texgfxAt(engine, i)) decideTexgfxRender(*effect);
  }
  for (int i = 0; i < engine.texgfxCount; ++i) {
    if (cTexgfx* effect = texgfxAt(engine, i)) renderTexgfx(*effect);
  }
  if (cLightScatter* scatter = lightScatter(engine)) scatterPrepass(*scatter);
  if (cGlow* glow = glowEffect(engine)) glowPrepass(*glow);
  if (bloom && !bloom->fullscreen) bloomPrepass(*bloom);
  // A running bake's sample views for this frame; the frame after them is drawn as usual.
  bakeFrameSlice(engine);
}

void drawAfterClearPasses(cEngine& engine) {
  if (cBlur* blur = blurEffect(engine)) blurBackground(*blur);
}

void drawOpaquePass(cEngine& engine) {
  updateLights(engine);
  if (cSkybox* skybox = skyboxOf(engine)) drawSkybox(*skybox);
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
  if (engine.stencilEffects) {
    drawShadows(engine);
    drawCsgOperations(engine);
  }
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

void drawFinalPasses(cEngine& engine) {
  if (cLightScatter* scatter = lightScatter(engine)) scatterComposite(*scatter);
  if (cGlow* glow = glowEffect(engine)) glowComposite(*glow);
  if (cBloom* bloom = bloomEffect(engine)) {
    if (bloom->fullscreen) {
      bloomCapture(*bloom);
    } else {
      bloomComposite(*bloom);
    }
  }
  if (cBlur* blur = blurEffect(engine)) blurCapture(*blur);
  drawBakeProgress(engine);
}

void afterSwapPasses(cEngine& engine) {
  // The full-screen bloom does not update here: its update draws into the back buffer, which must
  // hold the presented frame between frames, so it runs first among the next frame's pre-passes.
  endShadowFrame(engine);
}
