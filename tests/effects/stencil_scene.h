// A fixture for the stencil effects' GL tests: objects built in code in the real object pool, a
// known fixed-function start, frames drawn through the scene's own opaque pass with the stencil
// cleared as the frame loop clears it, and pixels read back where a world point shows.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/frame_passes.h"
#include "commands/gl_pixels.h"
#include "effects/shadows.h"
#include "scene/lights.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/box_meshes.h"
#include "support/test_support.h"

struct StencilSceneTest : ::testing::Test {
  cEngine& e = glEngine();
  float savedTranslate[3] = {}, savedRotate[3] = {};
  std::vector<int> objects;

  void SetUp() override {
    std::copy(e.viewTranslate, e.viewTranslate + 3, savedTranslate);
    std::copy(e.viewRotate, e.viewRotate + 3, savedRotate);
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    deleteAllLights(e);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
  }

  void TearDown() override {
    for (int slot : objects) deleteObject(e, slot);
    deleteAllLights(e);
    std::copy(savedTranslate, savedTranslate + 3, e.viewTranslate);
    std::copy(savedRotate, savedRotate + 3, e.viewRotate);
    glPopAttrib();
  }

  // An active pool object: the box lo..hi (model space, faces as selected) at `position`
  // (engine coordinates), in a flat unlit colour, buffers made.
  cObject& newBox(const float lo[3], const float hi[3], const float position[3], const float rgb[3],
                  unsigned faces = kAllBoxFaces) {
    const int slot = createObject(e, "absent");  // no such model: the object starts empty
    EXPECT_GE(slot, 0);
    objects.push_back(slot);
    cObject& object = *objectAt(e, slot);
    buildBoxMesh(object, lo, hi, faces);
    cSurface& surface = object.groups[0].surfaces[0];
    std::copy(rgb, rgb + 3, surface.diffuse);
    std::copy(rgb, rgb + 3, surface.ambient);
    std::copy(position, position + 3, object.position);
    updateTransform(object);
    createBuffers(object);
    object.active = 1;
    return object;
  }
  int slotOf(const cObject& object) const {
    for (int slot : objects) {
      if (objectAt(e, slot) == &object) return slot;
    }
    return -1;
  }

  // A light at (x, y, z) in engine coordinates.
  cLight& newLight(float x, float y, float z, bool on = true) {
    const int slot = createLight(e);
    EXPECT_GE(slot, 0);
    cLight& light = *lightAt(e, slot);
    setLightPosition(light, x, y, -z, 1.0f);  // a free light takes command coordinates
    setLightActive(light, on);
    return light;
  }

  // One frame of the scene as the loop draws it up to the opaque pass.
  void drawFrame(float grey = 0.0f) {
    glClearColor(grey, grey, grey, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    endShadowFrame(e);  // as after the swap
  }

  // The pixel showing world point (x, y, z) (engine coordinates) through the last frame's camera.
  cPixel pixelAt(float x, float y, float z) const {
    double modelview[16], projection[16], wx = 0, wy = 0, wz = 0;
    for (int i = 0; i < 16; ++i) modelview[i] = e.modelview[i];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    gluProject(x, y, z, modelview, projection, e.viewport, &wx, &wy, &wz);
    return readBackPixel(int(wx), int(wy));
  }

  static cPixel rgb(float r, float g, float b) {
    auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return cPixel{channel(r), channel(g), channel(b), 255};
  }
};

#define EXPECT_PIXEL(actual, expected)                                             \
  EXPECT_TRUE(nearPixel((actual), (expected), 3, false)) << "got " << (actual) << ", expected " << (expected)
