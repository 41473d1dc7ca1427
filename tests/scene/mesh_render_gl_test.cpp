// The mesh passes on the headless context: what the full pass (opaque and transparent), the
// reduced pass, the bump and lightmap passes put on screen, read back with glReadPixels, and the
// GL state every pass leaves for the next one. Objects are built in code in the object pool so
// that the scene's own opaque pass draws them.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_passes.h"
#include "commands/gl_pixels.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "render/programs.h"
#include "render/textures.h"
#include "scene/camera.h"
#include "scene/geometry.h"
#include "scene/lights.h"
#include "scene/mesh_render.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/face_meshes.h"
#include "support/test_support.h"

namespace {


cPixel toPixel(const float rgb[3]) {
  auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return cPixel{channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255};
}

struct cSavedSettings {
  float viewTranslate[3], viewRotate[3];
  uint8_t lightMaps, normalMaps, bumpMaps, envMaps, arbPrograms;
  int32_t bumpOffsetProgram, envCubeMap;
  float fogStart, fogEnd, clearColor[4];
  char dataPath[kPathSize];
};

struct MeshRenderGlTest : ::testing::Test {
  cEngine& e = glEngine();
  cSavedSettings saved{};
  double savedModelview[16] = {};
  std::string dir;
  std::vector<int> slots;          // objects this test put in the pool
  std::vector<int> textures;       // texture entries this test created
  bool fogChanged = false;

  void SetUp() override {
    std::memcpy(saved.viewTranslate, e.viewTranslate, sizeof saved.viewTranslate);
    std::memcpy(saved.viewRotate, e.viewRotate, sizeof saved.viewRotate);
    saved.lightMaps = e.lightMaps;
    saved.normalMaps = e.normalMaps;
    saved.bumpMaps = e.bumpMaps;
    saved.envMaps = e.envMaps;
    saved.arbPrograms = e.arbPrograms;
    saved.bumpOffsetProgram = e.bumpOffsetProgram;
    saved.envCubeMap = e.envCubeMap;
    saved.fogStart = e.fogStart;
    saved.fogEnd = e.fogEnd;
    std::memcpy(saved.clearColor, e.clearColor, sizeof saved.clearColor);
    std::memcpy(saved.dataPath, e.dataPath, kPathSize);

    // One data directory per test: ctest runs the tests in parallel processes.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = scratchPath("mesh_render_" + test) + "/";
    std::filesystem::create_directories(dir);
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());

    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    deleteAllLights(e);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glGetDoublev(GL_MODELVIEW_MATRIX, savedModelview);
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
    startFromKnownState();
    // Entry 0 means "no texture"; without the font a stand-in must hold it.
    if (!e.textures[0].used) solidTexture(0, 0, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    for (int slot : slots) {
      // Programs the test lent to an object are not the object's to delete.
      if (cObject* object = objectAt(e, slot)) {
        if (object->vertexProgram == e.lightVectorProgram || object->vertexProgram == e.halfVectorProgram ||
            object->vertexProgram == e.bumpOffsetProgram) {
          object->vertexProgram = -1;
        }
      }
      deleteObject(e, slot);
    }
    deleteAllLights(e);
    for (int index : textures) deleteTexture(e, index);
    std::memcpy(e.viewTranslate, saved.viewTranslate, sizeof saved.viewTranslate);
    std::memcpy(e.viewRotate, saved.viewRotate, sizeof saved.viewRotate);
    e.lightMaps = saved.lightMaps;
    e.normalMaps = saved.normalMaps;
    e.bumpMaps = saved.bumpMaps;
    e.envMaps = saved.envMaps;
    e.arbPrograms = saved.arbPrograms;
    e.bumpOffsetProgram = saved.bumpOffsetProgram;
    e.envCubeMap = saved.envCubeMap;
    if (fogChanged) {
      e.fogStart = saved.fogStart;
      e.fogEnd = saved.fogEnd;
      std::memcpy(e.clearColor, saved.clearColor, sizeof saved.clearColor);
      applyFog(e);
    }
    std::memcpy(e.dataPath, saved.dataPath, kPathSize);
    glPopClientAttrib();
    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(savedModelview);
  }

  // The fixed-function state the engine starts with, whatever the tests before left: the passes
  // set most of it themselves and inherit the rest (materials included: a popped attribute
  // stack can leave the material out of step with the current colour).
  static void startFromKnownState() {
    static const float kAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    static const float kDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glDisable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kBlack);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kAmbient);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (GLenum cap : {GL_LIGHTING, GL_CULL_FACE, GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_STENCIL_TEST, GL_SCISSOR_TEST}) {
      glDisable(cap);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (GLenum unit : {GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
      ext::glActiveTextureARB(unit);
      ext::glClientActiveTextureARB(unit);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      for (GLenum cap : {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) {
        glDisable(cap);
      }
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (ext::glUseProgram) ext::glUseProgram(0);
  }

  // ---- building the scene ----

  TexIndex solidTexture(int r, int g, int b) {
    std::vector<uint8_t> pixels(4 * 4 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = uint8_t(r);
      pixels[i + 1] = uint8_t(g);
      pixels[i + 2] = uint8_t(b);
    }
    return patternTexture(pixels, 4);
  }
  // A side x side RGB texture, rows from t = 0 up.
  TexIndex patternTexture(const std::vector<uint8_t>& pixels, int side) {
    const TexIndex index = createRenderTexture(e, pixels.data(), side, side, GL_REPEAT);
    EXPECT_TRUE(e.textures[index].used);
    textures.push_back(index);
    return index;
  }

  // A pool object with the given mesh at `position` (engine coordinates), active, buffers made.
  cObject& newObject(const std::vector<std::vector<cFace>>& groups, float x, float y, float z) {
    const int slot = createObject(e, "absent");  // no such model: the object starts empty
    EXPECT_GE(slot, 0);
    slots.push_back(slot);
    cObject& object = *objectAt(e, slot);
    buildMesh(object, groups);
    object.position[0] = x;
    object.position[1] = y;
    object.position[2] = z;
    updateTransform(object);
    createBuffers(object);
    object.active = 1;
    return object;
  }
  cObject& newQuad(float half, float x, float y, float z) { return newObject({{facingCamera(half)}}, x, y, z); }

  static void setColour(cObject& object, float r, float g, float b, float a) {
    for (cMeshGroup& group : object.groups) {
      for (cSurface& surface : group.surfaces) {
        const float colour[4] = {r, g, b, a};
        std::copy(colour, colour + 4, surface.diffuse);
        std::copy(colour, colour + 4, surface.ambient);
      }
    }
  }
  static cSurface& surfaceOf(cObject& object) { return object.groups[0].surfaces[0]; }

  // Light 0, on, with no ambient or specular part, at (x, y, z, w) in engine coordinates.
  cLight& lightZero(float r, float g, float b, float x, float y, float z, float w) {
    const int slot = createLight(e);
    EXPECT_EQ(slot, 0);
    cLight& light = *lightAt(e, slot);
    setLightDiffuse(light, r, g, b);
    setLightAmbient(light, 0.0f, 0.0f, 0.0f);
    setLightSpecular(light, 0.0f, 0.0f, 0.0f);
    setLightPosition(light, x, y, -z, w);  // a free light takes command coordinates
    setLightActive(light, true);
    return light;
  }

  void enableFog(float start, float end, float r, float g, float b) {
    fogChanged = true;
    e.fogStart = start;
    e.fogEnd = end;
    e.clearColor[0] = r;
    e.clearColor[1] = g;
    e.clearColor[2] = b;
    applyFog(e);
  }

  std::string writeDataFile(const std::string& name, const std::string& text) {
    std::ofstream(dir + name, std::ios::binary) << text;
    return dir + name;
  }

  // ---- drawing and reading back ----

  // The scene's frame up to the opaque pass: clear, camera, every pool object in passes 0 and 1.
  void drawFrame(float r = 0.0f, float g = 0.0f, float b = 0.0f) {
    clearTo(r, g, b);
    setupMonoView(e);
    drawOpaquePass(e);
  }
  static void clearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // What the opaque pass sets up before drawing objects, for the tests that call passes alone.
  void beginPasses() {
    setupMonoView(e);
    updateLights(e);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
  }

  // The window pixel showing world point (x, y, z) through the current camera.
  static cPixel pixelOf(float x, float y, float z) {
    double modelview[16], projection[16], wx = 0, wy = 0, wz = 0;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz);
    return readBackPixel(int(wx), int(wy));
  }
  cPixel centre() const { return readBackPixel(e.viewWidth / 2, e.viewHeight / 2); }
  // A block of the frame, RGBA; the whole frame by default.
  std::vector<uint8_t> framePixels(int x = 0, int y = 0, int width = 0, int height = 0) const {
    if (width == 0) width = e.viewWidth;
    if (height == 0) height = e.viewHeight;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  std::vector<uint8_t> centrePixels() const { return framePixels(e.viewWidth / 2 - 16, e.viewHeight / 2 - 16, 32, 32); }
};

constexpr int kTolerance = 4;

#define EXPECT_PIXEL_NEAR(actual, expected)                                          \
  EXPECT_TRUE(nearPixel((actual), (expected), kTolerance, false))                    \
      << "got " << (actual) << ", expected " << (expected)

// ---- lighting and texture ----

TEST_F(MeshRenderGlTest, LitTexturedCubeShowsTheLightColourOnItsLitSideOnly) {
  // A cube turned 45 degrees shows two faces: its -x face on the left, its +z face on the right.
  // A directional light from -x reaches the left face at 45 degrees and misses the right one.
  // Colour material makes the white diffuse colour the ambient one too; the current colour is
  // already white, so nothing but the pass itself can put that material in place.
  const TexIndex texture = solidTexture(255, 255, 128);
  cObject& cube = newObject({cubeFaces(1.0f)}, 0.0f, 0.0f, -6.0f);
  cube.rotation[1] = 45.0f;
  updateTransform(cube);
  surfaceOf(cube).baseTexture = texture;
  std::fill(surfaceOf(cube).ambient, surfaceOf(cube).ambient + 3, 0.3f);
  lightZero(1.0f, 0.5f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f);

  struct cRow {
    uint8_t unlit;
    float left[3], right[3];  // colours before the texture multiplies them
  };
  const float c = std::sqrt(0.5f);
  const cRow rows[] = {
      // lit: the global ambient 0.2 everywhere, plus the light's colour times cos 45 on the left
      {0, {0.2f + c, 0.2f + 0.5f * c, 0.2f + c}, {0.2f, 0.2f, 0.2f}},
      // unlit: the diffuse colour on both faces
      {1, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
  };
  for (const cRow& row : rows) {
    SCOPED_TRACE(row.unlit ? "unlit" : "lit");
    cube.unlit = row.unlit;
    drawFrame();
    const float tex[3] = {1.0f, 1.0f, 128.0f / 255.0f};
    float left[3], right[3];
    for (int i = 0; i < 3; ++i) {
      left[i] = std::min(row.left[i], 1.0f) * tex[i];
      right[i] = std::min(row.right[i], 1.0f) * tex[i];
    }
    EXPECT_PIXEL_NEAR(pixelOf(-c, 0.0f, -6.0f + c), toPixel(left));
    EXPECT_PIXEL_NEAR(pixelOf(c, 0.0f, -6.0f + c), toPixel(right));
  }
}

TEST_F(MeshRenderGlTest, UnlitClearedWithoutLightsLeavesLightingAsItWas) {
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  quad.unlit = 0;
  beginPasses();
  for (bool before : {false, true}) {
    if (before) {
      glEnable(GL_LIGHTING);
    } else {
      glDisable(GL_LIGHTING);
    }
    EXPECT_EQ(drawObjectFull(quad, 0), 1);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, before);
  }
}

// ---- which pass draws which surface ----

TEST_F(MeshRenderGlTest, ZeroAlphaSurfaceIsSkippedByTheFullPassButDrawnByTheReducedPass) {
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  setColour(quad, 1.0f, 0.0f, 0.0f, 0.0f);
  surfaceOf(quad).baseTexture = solidTexture(255, 255, 255);
  const cPixel grey{128, 128, 128, 255};

  for (uint8_t transparent : {0, 1}) {  // neither the opaque nor the transparent pass draws it
    surfaceOf(quad).transparent = transparent;
    quad.transparent = transparent;
    drawFrame(128 / 255.0f, 128 / 255.0f, 128 / 255.0f);
    EXPECT_PIXEL_NEAR(centre(), grey) << "transparent " << int(transparent);
  }
  surfaceOf(quad).transparent = 0;  // the reduced pass would otherwise blend it away

  struct cRow {
    int layer;
    bool black;
    cPixel expected;
  };
  const cRow rows[] = {
      {-1, true, {0, 0, 0, 255}},    // silhouette in black
      {-1, false, {255, 0, 0, 255}}, // silhouette in its diffuse colour (blending is off)
      {0, false, {255, 0, 0, 255}},  // the base layer, textured white
  };
  for (const cRow& row : rows) {
    clearTo(0.5f, 0.5f, 0.5f);
    beginPasses();
    EXPECT_EQ(drawObjectReduced(quad, row.layer, row.black), 1);
    EXPECT_PIXEL_NEAR(centre(), row.expected) << "layer " << row.layer << " black " << row.black;
  }
}

TEST_F(MeshRenderGlTest, TransparentPassBlendsOverWhatIsBehind) {
  cObject& back = newQuad(3.0f, 0.0f, 0.0f, -12.0f);
  setColour(back, 0.0f, 0.0f, 1.0f, 1.0f);
  cObject& front = newQuad(1.0f, 0.0f, 0.0f, -8.0f);
  setColour(front, 1.0f, 0.0f, 0.0f, 1.0f);
  setOpacity(front, 0.5f);
  ASSERT_TRUE(front.transparent);

  drawFrame();
  EXPECT_PIXEL_NEAR(centre(), (cPixel{128, 0, 128, 255}));

  // Pass 0 leaves the transparent surface out; pass 1 draws only it.
  clearTo(0, 0, 0);
  beginPasses();
  EXPECT_EQ(drawObjectFull(back, 0), 1);
  EXPECT_EQ(drawObjectFull(front, 0), 1);
  EXPECT_PIXEL_NEAR(centre(), (cPixel{0, 0, 255, 255}));
  EXPECT_EQ(drawObjectFull(back, 1), 1);  // the opaque object has nothing for pass 1
  EXPECT_PIXEL_NEAR(centre(), (cPixel{0, 0, 255, 255}));
  EXPECT_EQ(drawObjectFull(front, 1), 1);
  EXPECT_PIXEL_NEAR(centre(), (cPixel{128, 0, 128, 255}));
}

TEST_F(MeshRenderGlTest, ObjectMarkedTransparentWithOnlyOpaqueSurfacesDrawsNothingInPassOne) {
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  quad.transparent = 1;
  clearTo(0, 0, 0);
  beginPasses();
  frustumTestObject(quad);
  EXPECT_EQ(drawObjectFull(quad, 1), 1);
  EXPECT_PIXEL_NEAR(centre(), (cPixel{0, 0, 0, 255}));
}

// ---- blend modes ----

struct cBlendRow {
  int mode;
  GLenum fullSource, fullDestination;
  GLenum reducedSource, reducedDestination;
};
const cBlendRow kBlendRows[] = {
    {-1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {2, GL_DST_COLOR, GL_SRC_COLOR, GL_DST_COLOR, GL_SRC_COLOR},
    {3, GL_DST_COLOR, GL_ONE, GL_DST_COLOR, GL_ONE},
    {4, GL_SRC_ALPHA, GL_DST_COLOR, GL_SRC_ALPHA, GL_DST_COLOR},
    {5, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE},
    {6, GL_ONE, GL_ONE, GL_ONE, GL_ONE},
    {7, GL_SRC_COLOR, GL_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {8, GL_DST_COLOR, GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {9, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {10, GL_SRC_COLOR, GL_ZERO, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {11, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {1000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
};

TEST(BlendFunctionTable, FullAndReducedColumns) {
  for (const cBlendRow& row : kBlendRows) {
    GLenum source = 0, destination = 0;
    blendFunctionFor(row.mode, false, source, destination);
    EXPECT_EQ(source, row.fullSource) << "full, mode " << row.mode;
    EXPECT_EQ(destination, row.fullDestination) << "full, mode " << row.mode;
    blendFunctionFor(row.mode, true, source, destination);
    EXPECT_EQ(source, row.reducedSource) << "reduced, mode " << row.mode;
    EXPECT_EQ(destination, row.reducedDestination) << "reduced, mode " << row.mode;
  }
}

// One factor of GL's blend equation, for colour channel `channel`.
float blendFactor(GLenum factor, const float source[4], const float destination[4], int channel) {
  switch (factor) {
    case GL_ZERO: return 0.0f;
    case GL_ONE: return 1.0f;
    case GL_SRC_COLOR: return source[channel];
    case GL_DST_COLOR: return destination[channel];
    case GL_SRC_ALPHA: return source[3];
    case GL_ONE_MINUS_SRC_ALPHA: return 1.0f - source[3];
    default: ADD_FAILURE() << "factor " << factor; return 0.0f;
  }
}

TEST_F(MeshRenderGlTest, GroupBlendModeBlendsOverTheSceneInBothPasses) {
  const float behind[4] = {0.2f, 0.6f, 0.8f, 1.0f};
  const float over[4] = {0.8f, 0.4f, 0.2f, 0.6f};
  const TexIndex white = solidTexture(255, 255, 255);
  cObject& back = newQuad(3.0f, 0.0f, 0.0f, -12.0f);
  setColour(back, behind[0], behind[1], behind[2], behind[3]);
  cObject& front = newQuad(1.0f, 0.0f, 0.0f, -8.0f);
  setColour(front, over[0], over[1], over[2], over[3]);  // an opaque surface: only the mode blends
  for (cObject* object : {&back, &front}) surfaceOf(*object).baseTexture = white;

  for (const cBlendRow& row : kBlendRows) {
    front.groups[0].blendMode = row.mode;
    for (bool reduced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mode " << row.mode << (reduced ? " reduced" : " full"));
      float expected[3];
      for (int i = 0; i < 3; ++i) {
        const GLenum s = reduced ? row.reducedSource : row.fullSource;
        const GLenum d = reduced ? row.reducedDestination : row.fullDestination;
        // Mode 0 on an opaque surface does not blend at all.
        expected[i] = row.mode == 0 ? over[i]
                                    : over[i] * blendFactor(s, over, behind, i) +
                                          behind[i] * blendFactor(d, over, behind, i);
      }
      if (reduced) {
        clearTo(0, 0, 0);
        beginPasses();
        drawObjectReduced(back, 0, false);
        drawObjectReduced(front, 0, false);
      } else {
        drawFrame();
      }
      EXPECT_PIXEL_NEAR(centre(), toPixel(expected));
    }
  }
}

// ---- fog, placement, culling ----

TEST_F(MeshRenderGlTest, FogTintsDistantObjectsTowardTheFogColour) {
  enableFog(10.0f, 100.0f, 0.0f, 0.5f, 1.0f);
  cObject& nearQuad = newQuad(1.0f, -3.0f, 0.0f, -8.0f);
  cObject& farQuad = newQuad(5.0f, 8.0f, 0.0f, -80.0f);
  for (cObject* object : {&nearQuad, &farQuad}) setColour(*object, 1.0f, 1.0f, 1.0f, 1.0f);

  // Linear fog keeps (end - distance) / (end - start) of the object's colour.
  const float kept = (100.0f - 80.0f) / 90.0f;
  const float fogged[3] = {kept, kept + (1.0f - kept) * 0.5f, 1.0f};
  const float white[3] = {1.0f, 1.0f, 1.0f};
  for (uint8_t fog : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "object fog " << int(fog));
    nearQuad.fog = fog;
    farQuad.fog = fog;
    drawFrame(0.0f, 0.5f, 1.0f);
    EXPECT_PIXEL_NEAR(pixelOf(-3.0f, 0.0f, -8.0f), toPixel(white));  // nearer than the fog start
    EXPECT_PIXEL_NEAR(pixelOf(8.0f, 0.0f, -80.0f), toPixel(fog ? fogged : white));
  }
}

TEST_F(MeshRenderGlTest, FixedModeDecidesWhatTheCameraMoves) {
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  setColour(quad, 0.0f, 1.0f, 0.0f, 1.0f);
  struct cRow {
    int16_t fixedMode;
    float translateX, turnY;
    bool atCentre;
  };
  const cRow rows[] = {
      {0, 0.0f, 0.0f, true},   {0, 3.0f, 0.0f, false}, {0, 0.0f, 20.0f, false},
      {1, 3.0f, 0.0f, true},   {1, 0.0f, 20.0f, false},  // follows the camera's place, not its turn
      {2, 3.0f, 0.0f, true},   {2, 0.0f, 20.0f, true},   // screen-fixed: ignores the camera
      {-3, 3.0f, 20.0f, true},
  };
  for (const cRow& row : rows) {
    quad.fixedMode = row.fixedMode;
    e.viewTranslate[0] = row.translateX;
    e.viewRotate[1] = row.turnY;
    markViewChanged(e);
    drawFrame();
    const cPixel expected = row.atCentre ? cPixel{0, 255, 0, 255} : cPixel{0, 0, 0, 255};
    EXPECT_PIXEL_NEAR(centre(), expected)
        << "fixedMode " << row.fixedMode << " translate " << row.translateX << " turn " << row.turnY;
  }
}

TEST_F(MeshRenderGlTest, FrustumTestCullsObjectsOutsideTheView) {
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  setColour(quad, 1.0f, 1.0f, 1.0f, 1.0f);
  struct cRow {
    const char* what;
    float x, z;
    uint8_t cullTest;
    uint16_t visible;
    int drawn;
  };
  const cRow rows[] = {
      {"in front", 0.0f, -10.0f, 1, 1, 1},
      {"behind the camera", 0.0f, 10.0f, 1, 0, 0},
      {"far to the side", 60.0f, -10.0f, 1, 0, 0},
      {"behind, test off", 0.0f, 10.0f, 0, 1, 1},
  };
  for (const cRow& row : rows) {
    SCOPED_TRACE(row.what);
    quad.position[0] = row.x;
    quad.position[2] = row.z;
    quad.cullTest = row.cullTest;
    quad.groups[0].visible = 7;  // a stale value the test must overwrite (or not read)
    updateTransform(quad);
    quad.updateFlag = 1;
    clearTo(0, 0, 0);
    beginPasses();
    const int32_t before = e.primitiveCount;
    EXPECT_EQ(drawObjectFull(quad, 0), row.drawn);
    EXPECT_EQ(quad.visible, row.visible);
    EXPECT_EQ(e.primitiveCount - before, row.drawn ? 2 : 0);
    if (row.visible) {
      EXPECT_EQ(quad.groups[0].visible, 1);
    }
    const bool onScreen = row.z < 0.0f && row.x == 0.0f;
    EXPECT_PIXEL_NEAR(centre(), onScreen ? (cPixel{255, 255, 255, 255}) : (cPixel{0, 0, 0, 255}));
  }
}

TEST_F(MeshRenderGlTest, GroupsOutsideTheViewAreSkippedInsideAVisibleObject) {
  std::vector<cFace> left{facingCamera(1.0f)}, away{facingCamera(1.0f)};
  for (auto& corner : away[0].corners) corner[0] += 80.0f;  // far to the right of the view
  cObject& object = newObject({left, away}, 0.0f, 0.0f, -10.0f);
  beginPasses();
  const int32_t before = e.primitiveCount;
  EXPECT_EQ(drawObjectFull(object, 0), 1);
  EXPECT_EQ(object.visible, 1);
  EXPECT_EQ(object.groups[0].visible, 1);
  EXPECT_EQ(object.groups[1].visible, 0);
  EXPECT_EQ(e.primitiveCount - before, 2);
}

// ---- material paths ----

TEST_F(MeshRenderGlTest, LightmapOnItsOwnUnitMultipliesOrAddsOntoTheBaseTexture) {
  const float base[3] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f};
  const float light[3] = {128 / 255.0f, 1.0f, 64 / 255.0f};
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  cSurface& surface = surfaceOf(quad);
  const TexIndex baseTexture = solidTexture(200, 100, 50);
  surface.lightmapTexture = solidTexture(128, 255, 64);

  struct cRow {
    const char* what;
    bool withBase;
    uint8_t modulate, lightMaps;
    float (*mix)(float base, float light);  // base 1 when there is no base texture
  };
  const cRow rows[] = {
      {"modulate", true, 1, 1, [](float b, float l) { return b * l; }},
      {"add", true, 0, 1, [](float b, float l) { return b + l; }},
      {"no base texture multiplies the colour", false, 0, 1, [](float b, float l) { return b * l; }},
      {"lightmaps off", true, 1, 0, [](float b, float) { return b; }},
  };
  for (const cRow& row : rows) {
    SCOPED_TRACE(row.what);
    surface.baseTexture = row.withBase ? baseTexture : 0;
    quad.lightmapModulate = row.modulate;
    e.lightMaps = row.lightMaps;
    drawFrame();
    float expected[3];
    for (int i = 0; i < 3; ++i) expected[i] = row.mix(row.withBase ? base[i] : 1.0f, light[i]);
    EXPECT_PIXEL_NEAR(centre(), toPixel(expected));
  }
}

TEST_F(MeshRenderGlTest, LightmapWithCornerCoordinatesIsItsOwnPassUnderTheBase) {
  // An 8 x 8 lightmap, lit only in its lower left quarter. Every corner looks up (1, 1, 0, 4):
  // divided by q that is (1/4, 1/4), the middle of the lit quarter, two texels from any edge
  // so that the driver's filter footprint stays inside it; undivided it would be the corner
  // where all four quarters meet.
  constexpr int kSide = 8;
  std::vector<uint8_t> lightmap(kSide * kSide * 3, 0);
  for (int y = 0; y < kSide / 2; ++y) {
    for (int x = 0; x < kSide / 2; ++x) {
      const uint8_t lit[3] = {64, 128, 255};
      std::copy(lit, lit + 3, lightmap.begin() + (y * kSide + x) * 3);
    }
  }
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  cSurface& surface = surfaceOf(quad);
  surface.baseTexture = solidTexture(200, 200, 200);
  surface.lightmapTexture = patternTexture(lightmap, kSide);
  surface.lightmapCoords.assign(size_t(surface.triangleCount) * 12, 0);
  for (size_t corner = 0; corner < surface.lightmapCoords.size() / 4; ++corner) {
    const int32_t coordinate[4] = {1, 1, 0, 4};
    std::copy(coordinate, coordinate + 4, surface.lightmapCoords.begin() + std::ptrdiff_t(corner * 4));
  }
  ASSERT_TRUE(meshIsConsistent(quad));

  // The base pass blends (DST_COLOR, SRC_COLOR) onto the lightmap: twice their product.
  const float base = 200 / 255.0f;
  const float withLightmap[3] = {2 * base * 64 / 255.0f, 2 * base * 128 / 255.0f, 2 * base};
  const float baseOnly[3] = {base, base, base};
  for (uint8_t lightMaps : {1, 0}) {
    e.lightMaps = lightMaps;
    drawFrame();
    EXPECT_PIXEL_NEAR(centre(), toPixel(lightMaps ? withLightmap : baseOnly)) << "lightMaps " << int(lightMaps);
  }
}

TEST_F(MeshRenderGlTest, SphereEnvironmentAddsOrMultipliesOntoTheBase) {
  const float base[3] = {100 / 255.0f, 100 / 255.0f, 100 / 255.0f};
  const float env[3] = {50 / 255.0f, 100 / 255.0f, 25 / 255.0f};
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  cSurface& surface = surfaceOf(quad);
  const TexIndex baseTexture = solidTexture(100, 100, 100);
  surface.envTexture = solidTexture(50, 100, 25);
  struct cRow {
    const char* what;
    bool withBase;
    uint8_t envAdd, envMaps;
    float (*mix)(float base, float env);  // base 1 when there is no base texture
  };
  const cRow rows[] = {
      {"added", true, 1, 1, [](float b, float m) { return b + m; }},
      {"multiplied", true, 0, 1, [](float b, float m) { return b * m; }},
      {"no base texture", false, 1, 1, [](float b, float m) { return b * m; }},
      {"environment maps off", true, 1, 0, [](float b, float) { return b; }},
  };
  for (const cRow& row : rows) {
    SCOPED_TRACE(row.what);
    surface.baseTexture = row.withBase ? baseTexture : 0;
    quad.envAdd = row.envAdd;
    e.envMaps = row.envMaps;
    drawFrame();
    float expected[3];
    for (int i = 0; i < 3; ++i) expected[i] = row.mix(row.withBase ? base[i] : 1.0f, env[i]);
    EXPECT_PIXEL_NEAR(centre(), toPixel(expected));
  }
}

TEST_F(MeshRenderGlTest, EmbossReliefFollowsTheBumpLevelOnBothPaths) {
  // Vertical stripes two texels wide: the height map holds h / 2, its companion (1 - h) / 2,
  // as a bump pair does. Unshifted they sum to 1/2 everywhere; shifted by one stripe toward the
  // light (far along +x) they sum to 1 on the high stripes and 0 on the low ones. The base pass
  // then doubles the product with the base colour.
  constexpr int kSide = 8;
  std::vector<uint8_t> high(kSide * kSide * 3), low(kSide * kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool raised = (x / 2) % 2 == 0;
      for (int c = 0; c < 3; ++c) {
        high[size_t((y * kSide + x) * 3 + c)] = raised ? 127 : 0;
        low[size_t((y * kSide + x) * 3 + c)] = raised ? 0 : 127;
      }
    }
  }
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  cSurface& surface = surfaceOf(quad);
  surface.baseTexture = solidTexture(100, 100, 100);
  surface.bumpTexture = patternTexture(high, kSide);
  surface.bumpTexture2 = patternTexture(low, kSide);
  lightZero(1.0f, 1.0f, 1.0f, 100.0f, 0.0f, -10.0f, 1.0f);
  const float base = 100 / 255.0f;
  const float flat[3] = {base, base, base};
  const float raised[3] = {2 * base, 2 * base, 2 * base};
  const float sunk[3] = {0.0f, 0.0f, 0.0f};

  const int32_t offsetProgram = saved.bumpOffsetProgram;
  for (bool immediate : {false, true}) {
    if (!immediate && (offsetProgram == -1 || !e.arbPrograms)) continue;
    e.bumpOffsetProgram = immediate ? -1 : offsetProgram;
    for (float level : {0.0f, 0.25f}) {
      SCOPED_TRACE(testing::Message() << (immediate ? "immediate" : "offset program") << ", level " << level);
      quad.bumpLevel = level;
      drawFrame();
      // Stripe middles: u = 1/8 (raised) and u = 3/8 (sunk), at x = 2u - 1.
      EXPECT_PIXEL_NEAR(pixelOf(-0.75f, 0.0f, -10.0f), toPixel(level == 0.0f ? flat : raised));
      EXPECT_PIXEL_NEAR(pixelOf(-0.25f, 0.0f, -10.0f), toPixel(level == 0.0f ? flat : sunk));
    }
  }
}

// Dot3 surfaces need the built-in light-vector program and normal maps.
bool dot3Available(const cEngine& e) {
  return e.normalMaps && e.arbPrograms && e.lightVectorProgram != -1 && e.halfVectorProgram != -1;
}

TEST_F(MeshRenderGlTest, Dot3SurfaceIsBrighterFacingTheLightThanFacingAway) {
  if (!dot3Available(e)) GTEST_SKIP() << "no dot3 normal maps on this context";
  cObject& quad = newQuad(2.0f, 0.0f, 0.0f, -6.0f);
  cSurface& surface = surfaceOf(quad);
  surface.normalMap = solidTexture(128, 128, 255);  // straight out of the surface
  surface.baseTexture = solidTexture(255, 255, 255);
  quad.hasNormalMaps = 1;
  computeTangents(quad, true);
  ASSERT_NE(quad.groups[0].bufTangents, 0u);
  cLight& light = lightZero(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, 1.0f);  // in front of the quad

  drawFrame();
  const cPixel facing = centre();
  setLightPosition(light, 0.0f, 0.0f, 11.0f, 1.0f);  // behind it
  drawFrame();
  const cPixel away = centre();
  EXPECT_GT(facing.r, 200) << facing;
  EXPECT_LT(away.r, 30) << away;

  setLightActive(light, false);  // without light 0 a dot3 surface draws nothing
  drawFrame(0.0f, 0.0f, 1.0f);
  EXPECT_PIXEL_NEAR(centre(), (cPixel{0, 0, 255, 255}));
}

TEST_F(MeshRenderGlTest, Dot3SpecularAddsWhatExceedsTheSpecularBias) {
  if (!dot3Available(e)) GTEST_SKIP() << "no dot3 normal maps on this context";
  // Light and eye both at the origin: the half vector runs along the quad's normal, so the
  // specular map's dot product is close to 1 and (1 - bias) x 4 is added to the background.
  cObject& quad = newQuad(0.5f, 0.0f, 0.0f, -10.0f);
  cSurface& surface = surfaceOf(quad);
  surface.specularMap = solidTexture(128, 128, 255);
  quad.hasNormalMaps = 1;
  computeTangents(quad, true);
  lightZero(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  const int background = 40;

  for (bool withBase : {true, false}) {
    surface.baseTexture = withBase ? solidTexture(255, 255, 255) : 0;
    int previous = 256;
    for (float bias : {0.5f, 0.75f, 0.9f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "bias " << bias << (withBase ? " with base" : " without base"));
      std::fill(quad.specularBias, quad.specularBias + 3, bias);
      drawFrame(background / 255.0f, background / 255.0f, background / 255.0f);
      const cPixel p = centre();
      const int added = p.r - background;
      const int expected = std::min(255 - background, int(std::lround((1.0f - bias) * 4.0f * 255.0f)));
      EXPECT_NEAR(added, expected, 12) << p;
      EXPECT_LE(p.r, previous);
      previous = p.r;
    }
  }
}

TEST_F(MeshRenderGlTest, Dot3SurfaceWithoutTangentBuffersDrawsNothing) {
  if (!dot3Available(e)) GTEST_SKIP() << "no dot3 normal maps on this context";
  // A model file may name a normal map yet carry no tangents; the pass must not read arrays
  // that were never made.
  cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
  surfaceOf(quad).normalMap = solidTexture(128, 128, 255);
  surfaceOf(quad).specularMap = solidTexture(128, 128, 255);
  ASSERT_EQ(quad.groups[0].bufTangents, 0u);
  lightZero(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  drawFrame(0.0f, 0.0f, 1.0f);
  EXPECT_PIXEL_NEAR(centre(), (cPixel{0, 0, 255, 255}));
}

TEST_F(MeshRenderGlTest, ObjectProgramsSeeLightZeroInModelSpace) {
  if (!e.arbPrograms) GTEST_SKIP() << "no ARB programs on this context";
  // The fragment program paints its local parameter 0: the light vector with the object's
  // rotation undone. Turned -90 degrees about y, model x is world z and model z is world -x.
  writeDataFile("paramcolour.fp", "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n");
  const int32_t program = loadArbProgram(e, "paramcolour");
  ASSERT_GE(program, 0);
  const cFace side{{{0, -1, 1}, {0, -1, -1}, {0, 1, -1}, {0, 1, 1}}, {1, 0, 0}};
  cObject& object = newObject({{side}}, 0.0f, 0.0f, -10.0f);
  object.rotation[1] = -90.0f;
  updateTransform(object);
  object.fragmentProgram = program;
  object.frontFace = kCullingOff;
  lightZero(1.0f, 1.0f, 1.0f, -0.5f, 0.25f, -9.25f, 1.0f);  // (-0.5, 0.25, 0.75) from the object

  drawFrame();
  const float expected[3] = {0.75f, 0.25f, 0.5f};
  EXPECT_PIXEL_NEAR(centre(), toPixel(expected));
}

TEST_F(MeshRenderGlTest, TrackedOpaquePassDrawsWhatObjectByObjectDrawingDraws) {
  // Neighbours share or differ in material, texture, shading and culling, so that state kept
  // from one object would show on the next if tracking skipped a change it must send.
  lightZero(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  const TexIndex texture = solidTexture(60, 120, 240);
  const float shiny[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<cObject*> row;
  for (int i = 0; i < 7; ++i) row.push_back(&newQuad(0.7f, -4.5f + 1.5f * float(i), 0.0f, -10.0f));
  setColour(*row[0], 0.9f, 0.1f, 0.1f, 1.0f);
  std::copy(shiny, shiny + 4, surfaceOf(*row[0]).specular);
  surfaceOf(*row[0]).shininess = 20.0f;
  setColour(*row[1], 0.9f, 0.1f, 0.1f, 1.0f);  // same diffuse, no highlight
  setColour(*row[2], 0.1f, 0.8f, 0.2f, 1.0f);
  row[2]->smooth = 0;
  surfaceOf(*row[3]).baseTexture = texture;
  row[3]->unlit = 1;
  setColour(*row[4], 0.1f, 0.8f, 0.2f, 1.0f);
  row[4]->frontFace = kCullingOff;
  surfaceOf(*row[5]).baseTexture = texture;
  setOpacity(*row[5], 0.5f);
  setColour(*row[6], 0.9f, 0.1f, 0.1f, 1.0f);
  for (cObject* object : row) object->unlit = object == row[3] ? 1 : 0;

  drawFrame(0.2f, 0.2f, 0.2f);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<uint8_t> tracked = framePixels();

  clearTo(0.2f, 0.2f, 0.2f);
  beginPasses();
  for (cObject* object : row) drawObjectFull(*object, 0);
  for (cObject* object : row) {
    if (object->transparent) drawObjectFull(*object, 1);
  }
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(framePixels() == tracked);
  // And the picture has the row in it: the red quad and the green one beside it.
  EXPECT_FALSE(nearPixel(pixelOf(-3.0f, 0.0f, -10.0f), pixelOf(-1.5f, 0.0f, -10.0f), kTolerance));
}

// ---- the state every pass leaves ----

struct cLeftState {
  GLint activeUnit, clientUnit, envMode, blendSource, blendDestination, depthMask, elementBuffer, program;
  bool texture2d, blend, alphaTest, vertexProgram, fragmentProgram, secondaryArray, unitOneCoords;
  bool otherUnitsClean;
  GLint modelviewDepth, textureDepth, attribDepth, matrixMode;
};

cLeftState readLeftState() {
  cLeftState s{};
  glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &s.clientUnit);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
  s.texture2d = glIsEnabled(GL_TEXTURE_2D);
  glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
  glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
  glGetIntegerv(GL_DEPTH_WRITEMASK, &s.depthMask);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.elementBuffer);
  glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
  glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
  s.blend = glIsEnabled(GL_BLEND);
  s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
  s.vertexProgram = glIsEnabled(GL_VERTEX_PROGRAM_ARB);
  s.fragmentProgram = glIsEnabled(GL_FRAGMENT_PROGRAM_ARB);
  s.secondaryArray = glIsEnabled(GL_SECONDARY_COLOR_ARRAY);
  s.otherUnitsClean = true;
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE2}) {
    ext::glActiveTextureARB(unit);
    ext::glClientActiveTextureARB(unit);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    for (GLenum cap : {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                       GL_TEXTURE_COORD_ARRAY}) {
      if (glIsEnabled(cap)) s.otherUnitsClean = false;
    }
    if (mode != GL_MODULATE) s.otherUnitsClean = false;
    if (unit == GL_TEXTURE2) glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &s.textureDepth);
  }
  ext::glActiveTextureARB(GLenum(s.activeUnit));
  ext::glClientActiveTextureARB(GLenum(s.clientUnit));
  return s;
}

TEST_F(MeshRenderGlTest, EveryPathLeavesTheAgreedStateAndNoError) {
  const TexIndex base = solidTexture(200, 200, 200);
  const TexIndex other = solidTexture(100, 150, 200);
  const TexIndex flatNormal = solidTexture(128, 128, 255);
  const TexIndex cube = solidTexture(0, 0, 0);
  ASSERT_TRUE(resetRenderTexture(e, cube, true));
  writeDataFile("flat.fp", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
  writeDataFile("flat.vert", "void main() { gl_Position = ftransform(); gl_FrontColor = gl_Color; }\n");
  writeDataFile("flat.frag", "void main() { gl_FragColor = gl_Color; }\n");
  const int32_t fragmentProgram = e.arbPrograms ? loadArbProgram(e, "flat") : -1;
  const int32_t glsl = e.arbPrograms ? loadGlslProgram(e, "flat") : -1;
  useGlslProgram(e, 0);
  lightZero(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

  struct cCase {
    const char* name;
    std::function<void(cObject&, cSurface&)> setup;
  };
  const cCase cases[] = {
      {"base texture", [&](cObject&, cSurface& s) { s.baseTexture = base; }},
      {"untextured, lit, flat", [&](cObject& o, cSurface&) { o.unlit = 0; o.smooth = 0; }},
      {"lightmap unit", [&](cObject&, cSurface& s) { s.baseTexture = base; s.lightmapTexture = other; }},
      {"lightmap pass",
       [&](cObject&, cSurface& s) {
         s.baseTexture = base;
         s.lightmapTexture = other;
         s.lightmapCoords.assign(size_t(s.triangleCount) * 12, 1);
       }},
      {"sphere environment", [&](cObject&, cSurface& s) { s.baseTexture = base; s.envTexture = other; }},
      {"cube environment",
       [&](cObject& o, cSurface& s) {
         s.baseTexture = base;
         s.envTexture = other;
         o.cubeMap = cube;
       }},
      {"everything on the standard path",
       [&](cObject& o, cSurface& s) {
         s.baseTexture = base;
         s.envTexture = other;
         s.lightmapTexture = other;
         o.cubeMap = cube;
         o.alphaTest = 1;
         o.depthWrite = 0;
         o.groups[0].blendMode = 6;
       }},
      {"emboss with the offset program", [&](cObject&, cSurface& s) {
         s.baseTexture = base;
         s.bumpTexture = other;
         s.bumpTexture2 = other;
       }},
      {"emboss in immediate mode", [&](cObject&, cSurface& s) {
         e.bumpOffsetProgram = -1;
         s.baseTexture = base;
         s.bumpTexture = other;
         s.bumpTexture2 = other;
       }},
      {"emboss and lightmap pass",
       [&](cObject&, cSurface& s) {
         s.bumpTexture = other;
         s.bumpTexture2 = other;
         s.lightmapTexture = other;
         s.lightmapCoords.assign(size_t(s.triangleCount) * 12, 1);
       }},
      {"dot3 diffuse and specular",
       [&](cObject& o, cSurface& s) {
         s.baseTexture = base;
         s.normalMap = flatNormal;
         s.specularMap = flatNormal;
         o.hasNormalMaps = 1;
         computeTangents(o, true);
       }},
      {"object programs",
       [&](cObject& o, cSurface& s) {
         s.baseTexture = base;
         o.vertexProgram = e.lightVectorProgram;
         o.fragmentProgram = fragmentProgram;
         o.glslProgram = glsl;
       }},
      {"transparent", [&](cObject& o, cSurface& s) {
         s.baseTexture = base;
         setOpacity(o, 0.5f);
         o.alphaTest = 1;
       }},
  };

  struct cPass {
    const char* name;
    int fullPass;  // -1 = the reduced pass
    std::function<int(cObject&)> draw;
  };
  const cPass passes[] = {
      {"full pass 0", 0, [](cObject& o) { return drawObjectFull(o, 0); }},
      {"full pass 1", 1, [](cObject& o) { return drawObjectFull(o, 1); }},
      {"reduced silhouette", -1, [](cObject& o) { return drawObjectReduced(o, -1, true); }},
      {"reduced base layer", -1, [](cObject& o) { return drawObjectReduced(o, 0, false); }},
      {"reduced lightmap layer", -1, [](cObject& o) { return drawObjectReduced(o, 2, false); }},
  };

  for (const cCase& c : cases) {
    e.bumpOffsetProgram = saved.bumpOffsetProgram;
    cObject& quad = newQuad(1.0f, 0.0f, 0.0f, -10.0f);
    c.setup(quad, surfaceOf(quad));
    clearTo(0, 0, 0);
    beginPasses();
    GLint modelviewDepth = 0, attribDepth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribDepth);
    for (const cPass& pass : passes) {
      std::vector<uint8_t> untrackedPixels;
      // The frame loop draws its objects with state tracking on: the same pixels, the same state left.
      for (const bool tracked : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << pass.name << (tracked ? ", tracked" : ""));
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        clearTo(0, 0, 0);
        const int32_t before = e.primitiveCount;
        if (tracked) beginStateTracking();
        EXPECT_EQ(pass.draw(quad), 1);
        if (tracked) endStateTracking();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<uint8_t> pixels = centrePixels();
        if (!tracked) untrackedPixels = pixels;
        EXPECT_TRUE(pixels == untrackedPixels);
        const bool reduced = pass.fullPass < 0;
        if (reduced || surfaceOf(quad).transparent == pass.fullPass) {
          EXPECT_GT(e.primitiveCount, before);
        }
        const cLeftState s = readLeftState();
        EXPECT_EQ(s.activeUnit, GL_TEXTURE0);
        EXPECT_EQ(s.clientUnit, GL_TEXTURE0);
        EXPECT_TRUE(s.texture2d);
        EXPECT_EQ(s.envMode, GL_MODULATE);
        EXPECT_EQ(s.blendSource, GL_SRC_ALPHA);
        EXPECT_EQ(s.blendDestination, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(s.blend, reduced);
        EXPECT_EQ(s.depthMask, GL_TRUE);
        EXPECT_FALSE(s.alphaTest);
        EXPECT_FALSE(s.vertexProgram);
        EXPECT_FALSE(s.fragmentProgram);
        EXPECT_EQ(s.program, 0);
        EXPECT_FALSE(s.secondaryArray);
        EXPECT_TRUE(s.otherUnitsClean);
        EXPECT_EQ(s.elementBuffer, 0);
        EXPECT_EQ(s.modelviewDepth, modelviewDepth);
        EXPECT_EQ(s.attribDepth, attribDepth);
        EXPECT_EQ(s.textureDepth, 1);
        EXPECT_EQ(s.matrixMode, GL_MODELVIEW);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));  // unit 0's array as the caller left it
      }
    }
  }
}

}  // namespace
