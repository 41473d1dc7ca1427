// Water and fluid surfaces on the headless context: a step sends the grid group's positions and
// normals into its existing buffers (and no other group's), a lit grid shows a ripple ring
// around a disturbance while the rest of it looks as flat as before, and a lit grid stays as
// bright once a surface moves it, whichever way its rows run.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/frame_passes.h"
#include "entities/fluid.h"
#include "entities/grid_fixture.h"
#include "entities/water.h"
#include "render/gl_extensions.h"
#include "scene/lights.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

using Floats = std::vector<float>;

Floats bufferContents(GLuint buffer, size_t floats) {
  Floats out(floats, -1.0f);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(floats * sizeof(float)), out.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return out;
}

GLint bufferSize(GLuint buffer) {
  GLint size = 0;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return size;
}

struct WaterGlTest : ::testing::Test {
  cEngine& e = glEngine();
  float savedTranslate[3] = {}, savedRotate[3] = {};
  std::vector<int> objects;

  void SetUp() override {
    std::memcpy(savedTranslate, e.viewTranslate, sizeof savedTranslate);
    std::memcpy(savedRotate, e.viewRotate, sizeof savedRotate);
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
    deleteAllLights(e);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
  }

  void TearDown() override {
    deleteAllWaters(e);
    deleteAllFluids(e);
    deleteAllLights(e);
    for (int slot : objects) deleteObject(e, slot);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    std::memcpy(e.viewTranslate, savedTranslate, sizeof savedTranslate);
    std::memcpy(e.viewRotate, savedRotate, sizeof savedRotate);
  }

  cObject& grid(int side, float spacing, int extraGroups = 0) {
    cObject& object = makeGridObject(e, side, spacing, extraGroups);
    objects.push_back(slotOf(e, object));
    createBuffers(object);
    return object;
  }

  // An active surface bound to group 0 of `object`; the water with no disturbance due.
  cWater& activeWaterOn(cObject& object) {
    cWater& water = *waterAt(e, createWater(e));
    EXPECT_TRUE(bindWaterGrid(water, slotOf(e, object), 0));
    water.active = 1;
    water.nextWave = e.nowTick + 100000;
    return water;
  }
  cFluide& activeFluidOn(cObject& object) {
    cFluide& fluid = *fluidAt(e, createFluid(e));
    EXPECT_TRUE(bindFluidGrid(fluid, slotOf(e, object), 0));
    fluid.active = 1;
    return fluid;
  }

  // Light 0, white and directional from (x, y, z) as a command gives it, without ambient or
  // specular; false when it cannot be made.
  bool whiteLightFrom(float x, float y, float z) {
    const int light = createLight(e);
    if (light != 0) return false;
    setLightDiffuse(*lightAt(e, light), 1.0f, 1.0f, 1.0f);
    setLightAmbient(*lightAt(e, light), 0.0f, 0.0f, 0.0f);
    setLightSpecular(*lightAt(e, light), 0.0f, 0.0f, 0.0f);
    setLightPosition(*lightAt(e, light), x, y, z, 0.0f);
    setLightActive(*lightAt(e, light), true);
    return true;
  }

  // The whole frame, RGB.
  std::vector<uint8_t> frame() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    std::vector<uint8_t> pixels(size_t(e.viewWidth) * size_t(e.viewHeight) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, e.viewWidth, e.viewHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // Window position of a world point under the view of the last frame.
  void project(float x, float y, float z, int& wx, int& wy) {
    double modelview[16], projection[16], px = 0, py = 0, pz = 0;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(x, y, z, modelview, projection, viewport, &px, &py, &pz);
    wx = int(px);
    wy = int(py);
  }

  // Largest channel difference between two frames inside a window-space square.
  int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int cx, int cy, int half) {
    int largest = 0;
    for (int y = std::max(0, cy - half); y < std::min(int(e.viewHeight), cy + half); ++y) {
      for (int x = std::max(0, cx - half); x < std::min(int(e.viewWidth), cx + half); ++x) {
        for (int k = 0; k < 3; ++k) {
          const size_t i = (size_t(y) * size_t(e.viewWidth) + size_t(x)) * 3 + size_t(k);
          largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        }
      }
    }
    return largest;
  }
};

TEST_F(WaterGlTest, StepSendsTheGridGroupIntoItsOwnBuffersOnly) {
  struct cKind {
    const char* name;
    bool water;
  };
  for (const cKind kind : {cKind{"water", true}, cKind{"fluid", false}}) {
    SCOPED_TRACE(kind.name);
    cObject& object = grid(8, 1.0f, 1);
    cMeshGroup& g = object.groups[0];
    cMeshGroup& other = object.groups[1];
    const GLuint positions = g.bufPositions, normals = g.bufNormals;
    const GLint size = bufferSize(positions);
    const Floats otherBefore = bufferContents(other.bufPositions, 9);
    other.positions.assign(9, 42.0f);  // changed on the CPU only: a step must not send it
    e.nowTick = 50000;
    if (kind.water) {
      cWater& water = activeWaterOn(object);
      setGridHeight(object, 8, 3, 4, 2.0f);
      water.nextStep = e.nowTick;
      ASSERT_EQ(stepWater(water), 1);
    } else {
      cFluide& fluid = activeFluidOn(object);
      ASSERT_TRUE(pokeFluid(fluid, 4, 3, 2.0f));
      fluid.nextStep = e.nowTick;
      ASSERT_EQ(stepFluid(fluid), 1);
    }
    ASSERT_NE(gridHeight(object, 8, 4, 4), 0.0f);  // the step moved the neighbour
    EXPECT_EQ(g.bufPositions, positions);
    EXPECT_EQ(g.bufNormals, normals);
    EXPECT_EQ(bufferSize(positions), size);
    EXPECT_EQ(bufferContents(positions, g.positions.size()), g.positions);
    EXPECT_EQ(bufferContents(normals, g.normals.size()), g.normals);
    EXPECT_EQ(bufferContents(other.bufPositions, 9), otherBefore);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(WaterGlTest, LitGridShowsARippleRingAroundTheDisturbanceAndStaysFlatElsewhere) {
  // A 41 x 41 grid one unit apart turned to face the camera (rows run up the screen), 40 units
  // in front of it; a directional light from the upper right front.
  constexpr int kSide = 41;
  cObject& object = grid(kSide, 1.0f);
  object.unlit = 0;
  object.rotation[0] = 90.0f;
  object.position[0] = -20.0f;
  object.position[1] = -20.0f;
  object.position[2] = -40.0f;
  updateTransform(object);
  ASSERT_TRUE(whiteLightFrom(1.0f, 1.0f, -1.0f));  // command z: towards the camera

  const std::vector<uint8_t> flat = frame();
  cWater& water = activeWaterOn(object);
  setGridHeight(object, kSide, 12, 12, 4.0f);  // lower left quarter
  for (int i = 0; i < 8; ++i) {
    water.nextStep = e.nowTick;
    ASSERT_EQ(stepWater(water), 1);
  }
  const std::vector<uint8_t> rippled = frame();
  int cx = 0, cy = 0, fx = 0, fy = 0;
  project(12.0f - 20.0f, 12.0f - 20.0f, -40.0f, cx, cy);
  project(32.0f - 20.0f, 32.0f - 20.0f, -40.0f, fx, fy);  // the far, upper right quarter
  const int cell = std::abs(fx - cx) / 20;                    // pixels per grid cell
  ASSERT_GT(cell, 4);
  EXPECT_GT(largestDifference(flat, rippled, cx, cy, 5 * cell), 40);
  EXPECT_LE(largestDifference(flat, rippled, fx, fy, 4 * cell), 2);
  // The flat grid is lit evenly: the same colour at the disturbance and far from it.
  const size_t at = (size_t(cy) * size_t(e.viewWidth) + size_t(cx)) * 3;
  const size_t far = (size_t(fy) * size_t(e.viewWidth) + size_t(fx)) * 3;
  EXPECT_NEAR(flat[at], flat[far], 2);
  EXPECT_GT(flat[far], 60);
}

TEST_F(WaterGlTest, LitGridKeepsItsBrightnessOnceASurfaceMovesItWhicheverWayItsRowsRun) {
  // A 32 x 32 grid ten units apart, centred on its object and turned to face the camera, 400
  // units in front of it, lit from the front; the mean brightness of the middle of the window,
  // which the grid covers, before binding and after a few steps of a water or a fluid.
  constexpr int kSide = 32;
  ASSERT_TRUE(whiteLightFrom(0.3f, 0.3f, -1.0f));  // command z: towards the camera

  auto meanOfMiddle = [&]() {
    const std::vector<uint8_t> pixels = frame();
    const int w = e.viewWidth, h = e.viewHeight;
    double sum = 0.0;
    int count = 0;
    for (int y = h * 3 / 8; y < h * 5 / 8; ++y) {
      for (int x = w * 3 / 8; x < w * 5 / 8; ++x) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
        sum += (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3.0;
        ++count;
      }
    }
    return sum / count;
  };

  struct cCase {
    const char* what;
    GridRows rows;
    bool water;
  };
  const cCase cases[] = {
      {"water, rows towards -z", GridRows::TowardsMinusZ, true},
      {"water, rows towards +z", GridRows::TowardsPlusZ, true},
      {"fluid, rows towards -z", GridRows::TowardsMinusZ, false},
      {"fluid, rows towards +z", GridRows::TowardsPlusZ, false},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.what);
    cObject& object = makeGridObject(e, kSide, 10.0f, 0, c.rows);
    objects.push_back(slotOf(e, object));
    const float middle = 10.0f * (kSide - 1) / 2.0f;
    for (size_t i = 0; i < object.groups[0].positions.size(); i += 3) {
      object.groups[0].positions[i] -= middle;
      object.groups[0].positions[i + 2] += c.rows == GridRows::TowardsMinusZ ? middle : -middle;
    }
    const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};  // below white, so lighting does not saturate
    std::copy(grey, grey + 4, object.groups[0].surfaces[0].diffuse);
    createBuffers(object);
    object.unlit = 0;
    object.rotation[0] = 90.0f;
    object.position[2] = -400.0f;
    updateTransform(object);

    const double before = meanOfMiddle();
    e.nowTick = 60000;
    if (c.water) {
      cWater& water = activeWaterOn(object);
      for (int i = 0; i < 4; ++i) {
        water.nextStep = e.nowTick;
        ASSERT_EQ(stepWater(water), 1);
      }
    } else {
      cFluide& fluid = activeFluidOn(object);
      for (int i = 0; i < 4; ++i) {
        fluid.nextStep = e.nowTick;
        ASSERT_EQ(stepFluid(fluid), 1);
      }
    }
    const double after = meanOfMiddle();
    std::printf("%s: mean brightness %.1f before binding, %.1f after four steps\n", c.what, before, after);
    EXPECT_GT(before, 120.0);
    EXPECT_NEAR(after, before, 4.0);
    deleteAllWaters(e);
    deleteAllFluids(e);
    object.active = 0;  // out of the next case's picture
  }
}

}  // namespace
