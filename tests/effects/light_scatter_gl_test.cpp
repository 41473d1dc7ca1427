// Light scattering on the real context: the march the program computes, shadows of objects in
// the rays, the missing light, and the light's screen position in mono and stereo.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "app/frame_passes.h"
#include "commands/gl_pixels.h"
#include "effects/light_scatter.h"
#include "render/gl_state.h"
#include "render/textures.h"
#include "scene/lights.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

struct LightScatterGlTest : ::testing::Test {
  cEngine& e = glEngine();
  cLightScatter* scatter = nullptr;
  char savedDataPath[kPathSize] = {};
  float savedTranslate[3] = {};

  void SetUp() override {
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    deleteAllLights(e);
    deleteLightScatter(e);
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    std::memcpy(savedTranslate, e.viewTranslate, sizeof savedTranslate);
    std::snprintf(e.dataPath, kPathSize, "%s/Data/", KALVERO_BINARY_DIR);
    scatter = createLightScatter(e);
    ASSERT_NE(scatter, nullptr);
    ASSERT_NE(scatter->program, 0u) << "GLSL is available on this driver";
    scatter->active = 1;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The camera at the origin looking down -z; the light straight ahead.
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    ASSERT_EQ(createLight(e), 0);
    setLightPosition(*lightAt(e, 0), 0.0f, 0.0f, 3000.0f, 1.0f);  // stored z -3000
  }

  void TearDown() override {
    glPopAttrib();
    deleteLightScatter(e);
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    deleteAllLights(e);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    std::memcpy(e.viewTranslate, savedTranslate, sizeof savedTranslate);
    e.stereo = 0;
    glClearColor(e.clearColor[0], e.clearColor[1], e.clearColor[2], e.clearColor[3]);
  }

  // The occlusion texture takes `occlusionClear`; the frame is black before the composite.
  // A frame drawn first leaves the state the pre-pass meets in the frame loop.
  // Pre-pass and composite run inside one tracked span, as in the frame loop.
  void renderScatter(float occlusionClear) {
    setupMonoView(e);
    drawOpaquePass(e);
    drawTransparentPass(e);
    beginStateTracking();
    glClearColor(occlusionClear, occlusionClear, occlusionClear, 1.0f);
    scatterPrepass(*scatter);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    flushTrackedState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setupMonoView(e);
    drawTransparentPass(e);  // leaves the state the composite meets in a frame
    scatterComposite(*scatter);
    endStateTracking();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
};

// Every one of the 100 samples adds texture * weight * decay^i; the sum times exposure is added
// with its own alpha as the blend factor.
TEST_F(LightScatterGlTest, MarchSumsDecayingWeightedSamples) {
  const struct {
    float decay, weight, exposure;
  } cases[] = {{1.0f, 1.0f, 0.005f}, {0.5f, 2.0f, 0.1f}, {0.9f, 1.0f, 0.05f}};
  for (const auto& c : cases) {
    scatter->decay = c.decay;
    scatter->weight = c.weight;
    scatter->exposure = c.exposure;
    renderScatter(0.5f);
    double samples = 1.0, factor = 1.0;
    for (int i = 0; i < 100; ++i, factor *= c.decay) samples += c.weight * factor;
    const double texel = 128.0 / 255.0;
    const double alpha = std::fmin(1.0, samples * c.exposure);
    const double expected = std::fmin(1.0, texel * samples * c.exposure) * alpha * 255.0;
    const cPixel p = readBackPixel(e.viewWidth / 2 + 37, e.viewHeight / 2 - 23);
    EXPECT_NEAR(p.r, expected, 2.0) << "decay " << c.decay << " weight " << c.weight;
    EXPECT_NEAR(p.b, expected, 2.0);
  }
}

TEST_F(LightScatterGlTest, ObjectsBetweenCameraAndLightCastDarkRays) {
  scatter->decay = 1.0f;
  scatter->weight = 1.0f;
  scatter->exposure = 0.005f;
  renderScatter(0.5f);
  const int x = e.viewWidth / 2 + 150, y = e.viewHeight / 2;
  const cPixel open = readBackPixel(x, y);

  cObject* cube = objectAt(e, createObject(e, "cube"));
  ASSERT_NE(cube, nullptr);
  ASSERT_FALSE(cube->groups.empty()) << "the generated cube model exists";
  cube->position[2] = -400.0f;  // 100 units wide, centred on the light's line
  updateTransform(*cube);
  cube->active = 1;
  renderScatter(0.5f);
  const cPixel shaded = readBackPixel(x, y);
  const cPixel centre = readBackPixel(e.viewWidth / 2, e.viewHeight / 2);
  EXPECT_LT(shaded.r, open.r - 5) << "the march from this pixel crosses the cube's silhouette";
  EXPECT_LT(centre.r, shaded.r) << "inside the silhouette every sample is black";
}

TEST_F(LightScatterGlTest, WithoutLightZeroNothingIsDrawn) {
  deleteLight(e, 0);
  renderScatter(0.5f);
  const cPixel p = readBackPixel(e.viewWidth / 2, e.viewHeight / 2);
  EXPECT_TRUE(nearPixel(p, cPixel{0, 0, 0, 255}, 0, false)) << p;
  scatter->active = 0;
  setLightPosition(*lightAt(e, createLight(e)), 0.0f, 0.0f, 3000.0f, 1.0f);
  renderScatter(0.5f);
  EXPECT_TRUE(nearPixel(readBackPixel(e.viewWidth / 2, e.viewHeight / 2), cPixel{0, 0, 0, 255}, 0, false))
      << "an inactive effect composites nothing";

  // A minimised window has no view to project the light into.
  scatter->active = 1;
  const int16_t width = e.viewWidth;
  e.viewWidth = 0;
  scatterPrepass(*scatter);
  e.viewWidth = width;
  EXPECT_EQ(scatter->lightFound, 0);
}

TEST_F(LightScatterGlTest, LightPositionIsAFractionOfItsView) {
  renderScatter(0.5f);
  EXPECT_NEAR(scatter->lightScreenX[0], 0.5f, 1e-3);
  EXPECT_NEAR(scatter->lightScreenY[0], 0.5f, 1e-3);

  // Off to the right and above the view: fractions beyond 1.
  setLightPosition(*lightAt(e, 0), 6000.0f, 6000.0f, 3000.0f, 1.0f);
  renderScatter(0.5f);
  EXPECT_GT(scatter->lightScreenX[0], 1.0f);
  EXPECT_GT(scatter->lightScreenY[0], 1.0f);

  // In stereo each half gets its own position, across its own half.
  setLightPosition(*lightAt(e, 0), 0.0f, 0.0f, 3000.0f, 1.0f);
  e.stereo = 1;
  renderScatter(0.5f);
  EXPECT_NE(scatter->lightScreenX[0], scatter->lightScreenX[1]);
  EXPECT_NEAR(scatter->lightScreenX[0], 0.5f, 0.1f);
  EXPECT_NEAR(scatter->lightScreenX[1], 0.5f, 0.1f);
}

TEST(LightScatterFraction, MonoUsesTheWholeViewStereoItsHalf) {
  const int mono[4] = {0, 0, 1200, 800};
  const int rightHalf[4] = {600, 0, 600, 800};
  const struct {
    double x, y;
    const int* viewport;
    bool stereo;
    float fx, fy;
  } cases[] = {
      {600, 400, mono, false, 0.5f, 0.5f},     {-120, 1200, mono, false, -0.1f, 1.5f},
      {900, 200, rightHalf, true, 0.5f, 0.25f}, {600, 0, rightHalf, true, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    float fx = 0, fy = 0;
    screenFraction(c.x, c.y, c.viewport, c.stereo, 1200, 800, fx, fy);
    EXPECT_FLOAT_EQ(fx, c.fx) << c.x;
    EXPECT_FLOAT_EQ(fy, c.fy) << c.y;
  }
}

}  // namespace
