/*
 * Tests the window and GL set-up of the shared headless engine: its start-up state, extension
 * detection, projection and viewport on resize, fog and clear colour, the stereo split, and the
 * mono camera with its frustum. Each test takes the one engine from glEngine(). Tests that change
 * view settings hold a ViewSettingsGuard, so later tests start from the same values. The last test
 * needs no context and checks which renderer strings start without anisotropic filtering.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "app/window.h"
#include "render/gl_extensions.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

// Saves the settings a test changes and puts them back, since the engine is shared.
struct ViewSettingsGuard {
  cEngine& e;
  // Only the fields that copyView lists are read back from this copy; the rest of it stays
  // default-constructed.
  cEngine saved;
  explicit ViewSettingsGuard(cEngine& engine) : e(engine) {
    copyView(saved, e);
  }
  // Copying the fields back is not enough, because the GL state still holds the test's values.
  // resizeView with -1, -1 rebuilds the viewport and projection from the restored settings, and
  // applyFog sets fog on or off again from the restored range.
  ~ViewSettingsGuard() {
    copyView(e, saved);
    resizeView(e, -1, -1, 0.0f);
    applyFog(e);
  }
  static void copyView(cEngine& to, const cEngine& from) {
    to.fov = from.fov;
    to.nearClip = from.nearClip;
    to.farClip = from.farClip;
    to.fogStart = from.fogStart;
    to.fogEnd = from.fogEnd;
    to.orthoProjection = from.orthoProjection;
    to.stereo = from.stereo;
    to.viewWidth = from.viewWidth;
    to.viewHeight = from.viewHeight;
    for (int i = 0; i < 4; ++i) to.clearColor[i] = from.clearColor[i];
  }
};

// glGetDoublev fills 16 values in column-major order: 0 and 5 are the x and y scales, 10 is the
// depth term and 12 to 14 are the translation.
void readMatrix(GLenum which, double out[16]) { glGetDoublev(which, out); }

// Start-up values: a 1200 x 800 view with a matching viewport, fog off and the keyboard on. The GL
// state captured at start-up has clockwise front faces, a LEQUAL depth test, culling and
// normalisation on, and at least 8 stencil and 16 depth bits.
TEST(WindowGl, StartUpStateOfAHeadlessEngine) {
  cEngine& e = glEngine();
  EXPECT_EQ(e.running, 1);
  EXPECT_EQ(e.viewWidth, 1200);
  EXPECT_EQ(e.viewHeight, 800);
  EXPECT_EQ(e.viewport[2], 1200);
  EXPECT_EQ(e.viewport[3], 800);
  EXPECT_EQ(e.fogEnabled, 0);
  EXPECT_EQ(e.keyboardEnabled, 1);
  EXPECT_EQ(e.frameInterval, 0);
  EXPECT_NE(e.glContext, nullptr);
  const cStartupGlState& gl = startupGlState();
  EXPECT_FALSE(gl.fog);
  EXPECT_GE(gl.stencilBits, 8);
  EXPECT_GE(gl.depthBits, 16);
  EXPECT_EQ(gl.frontFace, GL_CW);
  EXPECT_EQ(gl.depthFunc, GL_LEQUAL);
  EXPECT_TRUE(gl.cullFace);
  EXPECT_TRUE(gl.normalize);
}

// On the software context every feature flag stays on except anisotropic filtering, whose level 2
// is still stored, and each listed extension entry point resolves.
TEST(WindowGl, MesaKeepsTheCapabilitiesOnAndResolvesEntryPoints) {
  cEngine& e = glEngine();
  EXPECT_EQ(e.arbPrograms, 1);
  EXPECT_EQ(e.normalMaps, 1);
  EXPECT_EQ(e.anisotropic, 0) << "llvmpipe starts with trilinear filtering";
  EXPECT_EQ(e.anisotropy, 2) << "kept for a later \"filter\" command";
  EXPECT_EQ(e.multisample, 1);
  EXPECT_NE(ext::glGenBuffersARB, nullptr);
  EXPECT_NE(ext::glActiveTextureARB, nullptr);
  EXPECT_NE(ext::glProgramStringARB, nullptr);
  EXPECT_NE(ext::glUniform2fARB, nullptr);
  EXPECT_NE(ext::glCheckFramebufferStatus, nullptr);
  EXPECT_NE(ext::glSecondaryColorPointerEXT, nullptr);
  EXPECT_NE(ext::wglSwapIntervalEXT, nullptr);
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE_ARB));
}

TEST(WindowGl, MissingExtensionsClearTheirFlags) {
  cEngine& e = glEngine();
  cEngine saved;
  saved.arbPrograms = e.arbPrograms;
  saved.normalMaps = e.normalMaps;
  saved.anisotropic = e.anisotropic;
  saved.anisotropy = e.anisotropy;
  saved.multisample = e.multisample;

  // The list has the vertex half of the ARB programs but not the fragment half, and it has no
  // anisotropic or multisample extension. So each dependent flag drops to 0, and multisampling is
  // switched off in GL as well.
  detectExtensionsFrom(e, "GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_texture_env_dot3 "
                          "GL_EXT_secondary_color GL_ARB_vertex_program");
  EXPECT_EQ(e.arbPrograms, 0);   // the fragment half is missing
  EXPECT_EQ(e.normalMaps, 0);    // needs programs
  EXPECT_EQ(e.anisotropic, 0);
  EXPECT_EQ(e.anisotropy, 0);
  EXPECT_EQ(e.multisample, 0);
  EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE_ARB));

  // Detecting again from the start values gives back what start-up found (and re-enables
  // multisampling), so the shared engine is left as it was.
  const cEngine start;
  // The default-constructed values are loaded first, so the zeros set above do not carry into the
  // second detection.
  e.arbPrograms = start.arbPrograms;
  e.normalMaps = start.normalMaps;
  e.anisotropic = start.anisotropic;
  e.anisotropy = start.anisotropy;
  e.multisample = start.multisample;
  detectExtensions(e);
  EXPECT_EQ(e.arbPrograms, saved.arbPrograms);
  EXPECT_EQ(e.normalMaps, saved.normalMaps);
  EXPECT_EQ(e.anisotropic, saved.anisotropic);
  EXPECT_EQ(e.anisotropy, saved.anisotropy);
  EXPECT_EQ(e.multisample, saved.multisample);
}

TEST(WindowGl, ProjectionClampsFieldOfViewAndNearDistance) {
  cEngine& e = glEngine();
  ViewSettingsGuard guard(e);
  // A field of view of 0 becomes 60 and a near distance of 0.2 is raised to 1.
  setProjection(e, 0.2f, 0.5f, 0.0f);
  EXPECT_EQ(e.fov, 60.0f);
  EXPECT_EQ(e.nearClip, 1.0f);
  EXPECT_EQ(e.farClip, 0.5f);  // a far distance below the near one is kept as given
  e.viewChanged = 0;
  // With near 2, far 500 and fov 90: m[5] = cot(45) = 1, m[0] = 1 / (1200 / 800) ≈ 0.667, and
  // m[10] = -(500 + 2) / (500 - 2) ≈ -1.008.
  setProjection(e, 2.0f, 500.0f, 90.0f);
  EXPECT_EQ(e.viewChanged, 1);
  double projection[16];
  readMatrix(GL_PROJECTION_MATRIX, projection);
  EXPECT_NEAR(projection[5], 1.0, 1e-6);               // cot(45 degrees)
  EXPECT_NEAR(projection[0], 800.0 / 1200.0, 1e-6);    // divided by the aspect
  EXPECT_NEAR(projection[10], -(500.0 + 2.0) / (500.0 - 2.0), 1e-6);
}

TEST(WindowGl, ResizeTakesExplicitSizesAndFallsBackToTheClientArea) {
  cEngine& e = glEngine();
  ViewSettingsGuard guard(e);
  resizeView(e, 640, 480, 0.0f);
  EXPECT_EQ(e.viewWidth, 640);
  EXPECT_EQ(e.viewport[3], 480);
  // When not in full screen, a negative size takes the client area, 1200 x 800.
  resizeView(e, -1, -1, 0.0f);
  EXPECT_EQ(e.viewWidth, 1200);
  EXPECT_EQ(e.viewHeight, 800);
  e.fullscreen = 1;  // in full screen a negative size keeps the stored one
  resizeView(e, 300, 200, 0.0f);
  resizeView(e, -1, -1, 0.0f);
  EXPECT_EQ(e.viewWidth, 300);
  e.fullscreen = 0;
}

// A minimised window reports a size of 0: the projection stays as it was (no division by a zero
// height), in both projection modes, and follows again once the window has a size.
TEST(WindowGl, AViewWithoutAreaKeepsTheLastProjection) {
  cEngine& e = glEngine();
  ViewSettingsGuard guard(e);
  const int sizes[][2] = {{1200, 0}, {0, 800}, {0, 0}};
  // The same three zero-area sizes are tried with the perspective projection and with the
  // orthographic one.
  for (uint8_t orthographic : {0, 1}) {
    e.orthoProjection = orthographic;
    resizeView(e, 1200, 800, 0.0f);
    double before[16], after[16];
    readMatrix(GL_PROJECTION_MATRIX, before);
    for (const auto& size : sizes) {
      resizeView(e, size[0], size[1], 0.0f);
      // Calling setProjection again shows that it also leaves the matrix alone while the view has
      // no area.
      if (!orthographic) setProjection(e, 2.0f, 500.0f, 90.0f);
      readMatrix(GL_PROJECTION_MATRIX, after);
      for (int i = 0; i < 16; ++i) ASSERT_EQ(after[i], before[i]) << size[0] << "x" << size[1] << " element " << i;
    }
  }
  e.orthoProjection = 0;
  // The fov of 90 set in the loop is still in place: 400 x 100 gives an aspect of 4, so m[0] = 1 /
  // 4.
  resizeView(e, 400, 100, 0.0f);
  double projection[16];
  readMatrix(GL_PROJECTION_MATRIX, projection);
  EXPECT_NEAR(projection[0], 100.0 / 400.0, 1e-6);  // fov 90: cot(45) over the new aspect
}

TEST(WindowGl, OrthographicProjectionIsInPixelsFromTheTopLeft) {
  cEngine& e = glEngine();
  ViewSettingsGuard guard(e);
  e.orthoProjection = 1;
  resizeView(e, -1, -1, 0.0f);
  double projection[16], modelview[16];
  readMatrix(GL_PROJECTION_MATRIX, projection);
  readMatrix(GL_MODELVIEW_MATRIX, modelview);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  double wx, wy, wz;
  // A depth of -2 keeps the point between the orthographic near and far planes. GL window y counts
  // up from the bottom, so pixel row 0 at the top becomes window y 800.
  gluProject(0, 0, -2, modelview, projection, viewport, &wx, &wy, &wz);
  EXPECT_NEAR(wx, 0, 1e-3);
  EXPECT_NEAR(wy, 800, 1e-3);  // pixel y 0 is the top row
  gluProject(1200, 800, -2, modelview, projection, viewport, &wx, &wy, &wz);
  EXPECT_NEAR(wx, 1200, 1e-3);
  EXPECT_NEAR(wy, 0, 1e-3);
}

TEST(WindowGl, EqualFogRangeTurnsFogOffAnyOtherTurnsItOn) {
  cEngine& e = glEngine();
  ViewSettingsGuard guard(e);
  // A start of 10 and an end of 100 differ, so applyFog turns on linear fog.
  e.fogStart = 10.0f;
  e.fogEnd = 100.0f;
  applyFog(e);
  EXPECT_EQ(e.fogEnabled, 1);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(mode, GL_LINEAR);
  e.fogStart = e.fogEnd = 1.0f;
  applyFog(e);
  EXPECT_EQ(e.fogEnabled, 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST(WindowGl, ClearColourDrivesFogColourAndTheClearedFrame) {
  cEngine& e = glEngine();
  ViewSettingsGuard guard(e);
  e.fogStart = 10.0f;
  e.fogEnd = 100.0f;
  applyFog(e);
  // With fog on, the clear RGB is also written as the fog colour; the fog alpha and the clear
  // alpha are both left at 0.
  setClearColor(e, 0.2f, 0.4f, 0.6f, 1.0f);
  float fogColor[4];
  glGetFloatv(GL_FOG_COLOR, fogColor);
  EXPECT_NEAR(fogColor[1], 0.4f, 1e-6);
  EXPECT_EQ(fogColor[3], 0.0f);
  float clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[3], 0.0f);  // fog set the clear alpha back to 0
  glClear(GL_COLOR_BUFFER_BIT);
  uint8_t pixel[4];
  glReadBuffer(GL_BACK);
  // The centre pixel reads 0.2 × 255 = 51, 0.4 × 255 = 102 and 0.6 × 255 = 153, allowing 1 for
  // rounding.
  glReadPixels(600, 400, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_NEAR(pixel[0], 51, 1);
  EXPECT_NEAR(pixel[1], 102, 1);
  EXPECT_NEAR(pixel[2], 153, 1);
}

TEST(WindowGl, StereoEyesDrawIntoTheRightThenTheLeftHalf) {
  cEngine& e = glEngine();
  ViewSettingsGuard guard(e);
  // An odd width of 1201 gives each eye 1201 / 2 = 600 pixels, so the odd last column is not
  // drawn. The first eye starts at x 600, the right half, and the second at x 0.
  resizeView(e, 1201, 800, 0.0f);
  setupFirstEyeView(e);
  EXPECT_EQ(e.viewport[0], 600);
  EXPECT_EQ(e.viewport[2], 600);
  setupSecondEyeView(e);
  EXPECT_EQ(e.viewport[0], 0);
  EXPECT_EQ(e.viewport[2], 600);
  // Setting up the eye views leaves viewChanged at 0.
  EXPECT_EQ(e.viewChanged, 0);
}

TEST(WindowGl, MonoViewAppliesScaleRotationThenTranslation) {
  cEngine& e = glEngine();
  ViewSettingsGuard guard(e);
  e.viewRotate[1] = 90.0f;
  e.viewTranslate[0] = 5.0f;
  setupMonoView(e);
  // Rotating 90 degrees about y maps the translated x axis onto -z.
  EXPECT_NEAR(e.modelview[12], 0.0f, 1e-5);
  EXPECT_NEAR(e.modelview[14], -5.0f, 1e-5);
  e.viewRotate[1] = 0.0f;
  e.viewTranslate[0] = 0.0f;
  setupMonoView(e);
  // Frustum: the camera looks down -z, so a point ahead is inside, one behind outside.
  const float ahead[3] = {0, 0, -10};
  const float behind[3] = {0, 0, 10};
  // Each plane takes four floats, so 20 to 23 is the sixth plane. For points on the z axis only
  // its z coefficient and its constant matter.
  EXPECT_GT(e.frustum[22] * ahead[2] + e.frustum[23], 0.0f);   // near plane
  EXPECT_LT(e.frustum[22] * behind[2] + e.frustum[23], 0.0f);
}

}  // namespace

namespace {

// Only the llvmpipe string counts as too costly for anisotropic filtering. A null renderer string
// counts as not costly, so filtering stays on.
TEST(WindowRenderer, OnlyTheSoftwareRasteriserStartsWithoutAnisotropy) {
  EXPECT_TRUE(anisotropyTooCostlyOn("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_FALSE(anisotropyTooCostlyOn("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(anisotropyTooCostlyOn("NVIDIA GeForce GTX 1060/PCIe/SSE2"));
  EXPECT_FALSE(anisotropyTooCostlyOn(nullptr));
}

}  // namespace
