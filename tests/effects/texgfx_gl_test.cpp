// Render-to-texture effects on the headless context: the kind-2 commands and the new, delete and
// status rows, texture animation on the engine's clock, scrolling that reaches the screen, live
// planar views and cube maps read back from their textures and from the window with glReadPixels.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/frame_passes.h"
#include "commands/dispatcher.h"
#include "commands/gl_pixels.h"
#include "commands/script_runner.h"
#include "effects/texgfx.h"
#include "render/gl_extensions.h"
#include "render/textures.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/face_meshes.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kStartTick = 200000;
const cPixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

struct TexgfxGlTest : ::testing::Test {
  cEngine& e = glEngine();
  cScriptRunner runner;
  std::vector<int> objects;
  std::vector<int> textures;
  float savedTranslate[3] = {}, savedRotate[3] = {}, savedClear[4] = {};
  uint32_t savedTick = 0;

  void SetUp() override {
    runner.engine = &e;
    deleteAllTexgfx(e);
    std::memcpy(savedTranslate, e.viewTranslate, sizeof savedTranslate);
    std::memcpy(savedRotate, e.viewRotate, sizeof savedRotate);
    std::memcpy(savedClear, e.clearColor, sizeof savedClear);
    savedTick = e.nowTick;
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
    e.nowTick = kStartTick;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Entry 0 means "no texture"; without the font a stand-in must hold it.
    if (!e.textures[0].used) solidTexture(0, 0, 0);
  }

  void TearDown() override {
    deleteAllTexgfx(e);
    for (int slot : objects) deleteObject(e, slot);
    for (int index : textures) deleteTexture(e, index);
    glPopAttrib();
    std::memcpy(e.viewTranslate, savedTranslate, sizeof savedTranslate);
    std::memcpy(e.viewRotate, savedRotate, sizeof savedRotate);
    std::memcpy(e.clearColor, savedClear, sizeof savedClear);
    e.nowTick = savedTick;
  }

  TexIndex rgbTexture(int width, int height, const std::vector<uint8_t>& rgb) {
    const TexIndex index = createRenderTexture(e, rgb.data(), width, height, GL_REPEAT);
    EXPECT_GE(index, 0);
    textures.push_back(index);
    return index;
  }
  TexIndex solidTexture(uint8_t r, uint8_t g, uint8_t b, int size = 4) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < size * size; ++i) rgb.insert(rgb.end(), {r, g, b});
    return rgbTexture(size, size, rgb);
  }

  // An unlit object in the pool at (x, y, z): one group, one white surface over the faces,
  // carrying `texture`, its buffers made and switched on.
  cObject& object(const std::vector<cFace>& faces, float x, float y, float z, TexIndex texture) {
    const int slot = createObject(e, "absent");  // no such model: the object starts empty
    EXPECT_GE(slot, 0);
    objects.push_back(slot);
    cObject& o = *objectAt(e, slot);
    o.position[0] = x;
    o.position[1] = y;
    o.position[2] = z;
    buildMesh(o, {faces});
    o.groups[0].surfaces[0].baseTexture = texture;
    createBuffers(o);
    o.active = 1;
    return o;
  }

  // A cube of colour (r, g, b) behind the camera, where the mirrors' views look.
  cObject& cubeBehindCamera(float r, float g, float b) {
    cObject& cube = object(cubeFaces(50), 0, 0, 300, whiteTexture());
    setSurfaceColor(cube, 0, 0, r, g, b, 1);
    return cube;
  }
  // A mirror facing the camera at (x, 0, -50) with the next new effect on, its view turned round
  // and rendered every `interval` ms. Returns the mirror's 64 x 64 screen texture, black at first.
  TexIndex mirror(float x, int interval) {
    const TexIndex screen = solidTexture(0, 0, 0, 64);
    object({facingCamera(20)}, x, 0, -50, screen);
    const int position = newEffect(float(objects.back()));
    EXPECT_GE(position, 0);
    texgfxAt(e, position)->object = objects.back();
    dispatch(2, "angle", float(position), 0, 180, 0);
    dispatch(2, "reflect", float(position), float(interval), 0, -1);
    dispatch(2, "active", float(position), 1);
    return screen;
  }
  TexIndex whiteTexture() {
    if (whiteEntry < 0) whiteEntry = solidTexture(255, 255, 255);
    return whiteEntry;
  }
  TexIndex whiteEntry = -1;  // made on first use

  // Dispatches a record; the dispatcher's status comes back, the result into `result`.
  int dispatch(int kind, const char* name, float x, float a1 = 0, float a2 = 0, float a3 = 0,
               int32_t* result = nullptr) {
    cCommandValues values;
    values.index = x;
    values.args[0] = a1;
    values.args[1] = a2;
    values.args[2] = a3;
    int32_t scratch = 0;
    return dispatchCommand(runner, kind, name, values, result ? *result : scratch);
  }
  int32_t newEffect(float objectIndex) {
    int32_t result = -12345;
    EXPECT_EQ(dispatch(52, "cTexgfx", objectIndex, 0, 0, 0, &result), 0);
    return result;
  }

  // One frame of the window as the main loop draws it, the texgfx pre-pass included.
  void frame() {
    drawPrePasses(e);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    drawTransparentPass(e);
  }
  cPixel frameAt(int x, int y) {
    frame();
    return readBackPixel(x, y);
  }
  cPixel frameMiddle() { return frameAt(e.viewWidth / 2, e.viewHeight / 2); }

  // Texel (x, y) of a 2D texture, or of one face of a cube map.
  cPixel texel(TexIndex index, int x, int y, GLenum face = GL_TEXTURE_2D) {
    const cTexture& t = e.textures[index];
    std::vector<uint8_t> rgba(size_t(t.width) * t.height * 4);
    glBindTexture(face == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, t.glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(face, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const uint8_t* p = &rgba[(size_t(y) * t.width + x) * 4];
    return cPixel{p[0], p[1], p[2], 255};
  }
};

TEST_F(TexgfxGlTest, CommandsAndLifecycleRows) {
  EXPECT_EQ(newEffect(300), 0);
  cTexgfx& t = *texgfxAt(e, 0);
  EXPECT_EQ(t.object, 44) << "the index reduced to its low 8 bits";
  EXPECT_EQ(t.nextFrame, kStartTick + 10);
  int32_t status = -1;
  dispatch(53, "cTextgfx", 0, 0, 0, 0, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dispatch(2, "active", 0, 0.9f), 0);
  EXPECT_EQ(t.active, 0);
  EXPECT_EQ(dispatch(2, "active", 0, 1.0f), 0);
  EXPECT_EQ(t.active, 1);
  dispatch(53, "cTextgfx", 0, 0, 0, 0, &status);
  EXPECT_EQ(status, 1);

  EXPECT_EQ(dispatch(2, "defobj", 0, 7, 2, 3), 0);
  EXPECT_EQ(t.object, 7);
  EXPECT_EQ(t.group, 2);
  EXPECT_EQ(t.surface, 3);
  EXPECT_EQ(dispatch(2, "shift", 0, 0.25f, -0.5f, 40), 0);
  EXPECT_TRUE(t.shift);
  EXPECT_EQ(t.shiftU, 0.25f);
  EXPECT_EQ(t.shiftV, -0.5f);
  EXPECT_EQ(t.shiftInterval, 40);
  EXPECT_EQ(dispatch(2, "size", 0, 5), 0);
  EXPECT_FALSE(t.animate);
  EXPECT_EQ(dispatch(2, "addtex", 0, 9), 0);
  EXPECT_TRUE(t.animate);
  EXPECT_EQ(t.textureCount, 1);
  EXPECT_EQ(dispatch(2, "change", 0, 250), 0);
  EXPECT_EQ(t.frameDelay, 250);
  EXPECT_FALSE(t.render);
  EXPECT_EQ(dispatch(2, "position", 0, 1, 2, 3), 0);
  EXPECT_TRUE(t.render);
  EXPECT_EQ(t.viewPosition[2], 3.0f);
  EXPECT_EQ(dispatch(2, "angle", 0, 10, 20, 30), 0);
  EXPECT_EQ(t.viewAngle[1], 20.0f);
  EXPECT_EQ(dispatch(2, "reflect", 0, 70000, 99, 45), 0);
  EXPECT_EQ(t.renderInterval, 32767) << "taken as a 16-bit value, saturated";
  EXPECT_EQ(t.viewFov, 45);
  EXPECT_EQ(dispatch(2, "target", 0, 1005), 0);
  EXPECT_EQ(t.target, 1005) << "Mesa has cube maps";
  EXPECT_NE(dispatch(2, "zoom", 0, 1), 0) << "an unknown word is not handled";

  for (int i = 1; i < kTexgfxListSize; ++i) dispatch(2, "addtex", 0, float(i));
  EXPECT_EQ(t.textureCount, kTexgfxListSize);
  dispatch(2, "addtex", 0, 5);
  EXPECT_EQ(t.textureCount, kTexgfxListSize) << "a full list takes no more";

  int32_t result = 0;
  dispatch(51, "cTexgfx", 0, 0, 0, 0, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(texgfxAt(e, 0), nullptr);
  EXPECT_EQ(e.texgfxCount, 0);
  EXPECT_EQ(dispatch(2, "active", 0, 1), 0) << "an empty slot ignores its commands";
  for (int i = 0; i < kTexgfxListSize; ++i) ASSERT_EQ(createTexgfx(e, 0), i);
  EXPECT_EQ(newEffect(0), -1) << "pool full";
}

TEST_F(TexgfxGlTest, ThreeTexturesShowInTurnAtTheirDelayStartingWithTheFirst) {
  const TexIndex a = solidTexture(255, 0, 0), b = solidTexture(0, 255, 0), c = solidTexture(0, 0, 255);
  cObject& quad = object({facingCamera(10)}, 0, 0, -50, 0);
  const int position = newEffect(0);
  ASSERT_EQ(position, 0);
  cTexgfx& t = *texgfxAt(e, position);
  t.object = objects.back();
  for (TexIndex index : {a, b, c}) dispatch(2, "addtex", 0, index);
  dispatch(2, "change", 0, 100);
  dispatch(2, "active", 0, 1);
  const struct {
    uint32_t after;
    TexIndex shown;
  } steps[] = {{5, 0}, {10, 0}, {11, a}, {110, a}, {112, b}, {211, b}, {213, c}, {314, a}, {415, b}};
  TexIndex& field = quad.groups[0].surfaces[0].baseTexture;
  for (const auto& step : steps) {
    e.nowTick = kStartTick + step.after;
    updateEntities(e);
    EXPECT_EQ(field, step.shown) << "at +" << step.after << " ms";
  }
  EXPECT_TRUE(nearPixel(frameMiddle(), kGreen, 1, false)) << "b is on screen";

  // Target 3 writes both bump fields; an object switched off is left alone.
  t.target = 3;
  e.nowTick += 200;
  updateEntities(e);
  EXPECT_EQ(quad.groups[0].surfaces[0].bumpTexture, c);
  EXPECT_EQ(quad.groups[0].surfaces[0].bumpTexture2, c);
  quad.active = 0;
  e.nowTick += 200;
  updateEntities(e);
  EXPECT_EQ(quad.groups[0].surfaces[0].bumpTexture, c);
}

TEST_F(TexgfxGlTest, ScrollingMovesAStripedTextureByTheSetAmountPerStep) {
  // Left half red, right half green.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), {uint8_t(x < 4 ? 255 : 0), uint8_t(x < 4 ? 0 : 255), 0});
  }
  const TexIndex stripes = rgbTexture(8, 8, rgb);
  cObject& quad = object({facingCamera(20)}, 0, 0, -50, stripes);
  ASSERT_EQ(newEffect(float(objects.back())), 0);
  cTexgfx& t = *texgfxAt(e, 0);
  t.object = objects.back();
  dispatch(2, "shift", 0, 0.5f, 0.25f, 30);
  dispatch(2, "active", 0, 1);
  // u = 0.25 is at x = -10 on the quad, 50 units ahead under a vertical field of view of 60.
  ASSERT_EQ(e.fov, 60.0f);
  const int x = e.viewWidth / 2 - int(10.0f / (50.0f * 0.57735f) * 0.5f * float(e.viewHeight)), y = e.viewHeight / 2;
  EXPECT_TRUE(nearPixel(frameAt(x, y), kRed, 1, false)) << frameAt(x, y);
  e.nowTick = kStartTick + 11;
  updateEntities(e);
  const std::vector<float>& uv = quad.groups[0].texCoords;
  EXPECT_EQ(uv[2], 1.5f);
  EXPECT_EQ(uv[3], 0.25f);
  EXPECT_TRUE(nearPixel(frameAt(x, y), kGreen, 1, false)) << "the moved coordinates reached the GPU";
  e.nowTick = kStartTick + 40;
  updateEntities(e);
  EXPECT_EQ(uv[2], 1.5f) << "not before the interval";
  e.nowTick = kStartTick + 42;
  updateEntities(e);
  EXPECT_EQ(uv[2], 2.0f);
  EXPECT_TRUE(nearPixel(frameAt(x, y), kRed, 1, false));
}

TEST_F(TexgfxGlTest, PlanarViewShowsTheCubeItLooksAtAfterEachRenderInterval) {
  cObject& cube = cubeBehindCamera(1, 0, 0);
  const TexIndex screen = mirror(0, 100);

  EXPECT_TRUE(nearPixel(frameMiddle(), cPixel{0, 0, 0, 255}, 1, false)) << "not due before +10 ms";
  e.nowTick = kStartTick + 10;
  EXPECT_TRUE(nearPixel(frameMiddle(), kRed, 1, false)) << frameMiddle();
  EXPECT_TRUE(nearPixel(texel(screen, 32, 32), kRed, 1, false));
  EXPECT_TRUE(nearPixel(texel(screen, 0, 0), cPixel{0, 0, 0, 255}, 1, false)) << "the clear colour around it";
  // Only level 0 is drawn into, so smaller levels must not be sampled: seen small, the mirror
  // shows the new picture too.
  object({facingCamera(0.3f)}, 0, 0, -30, screen);
  EXPECT_TRUE(nearPixel(frameMiddle(), kRed, 1, false)) << "the mirror far away";
  deleteObject(e, objects.back());
  objects.pop_back();

  setSurfaceColor(cube, 0, 0, 0, 0, 1, 1);
  e.nowTick = kStartTick + 60;
  EXPECT_TRUE(nearPixel(frameMiddle(), kRed, 1, false)) << "the next render is due at +110";
  e.nowTick = kStartTick + 110;
  EXPECT_TRUE(nearPixel(frameMiddle(), kBlue, 1, false)) << frameMiddle();
  EXPECT_EQ(e.viewWidth, e.viewport[2]) << "the window's view is back";

  // Switched off, or the mirror off screen in the last frame: no render.
  setSurfaceColor(cube, 0, 0, 0, 1, 0, 1);
  texgfxAt(e, 0)->active = 0;
  e.nowTick = kStartTick + 300;
  EXPECT_TRUE(nearPixel(frameMiddle(), kBlue, 1, false));
  e.viewRotate[1] = 180.0f;  // the camera turns away from the mirror
  frame();
  texgfxAt(e, 0)->active = 1;
  e.nowTick = kStartTick + 500;
  frame();
  EXPECT_TRUE(nearPixel(texel(screen, 32, 32), kBlue, 1, false)) << "skipped while off screen";
  e.viewRotate[1] = 0.0f;
  frame();  // in view again from this frame on
  EXPECT_TRUE(nearPixel(frameMiddle(), kGreen, 1, false));
}

// A driver that makes no framebuffer of the texture's size: counts how often one is asked for.
int framebufferChecks = 0;
GLenum APIENTRY refuseFramebuffer(GLenum) {
  ++framebufferChecks;
  return GL_FRAMEBUFFER_UNSUPPORTED;
}

TEST_F(TexgfxGlTest, AFramebufferThatCannotBeMadeIsTriedOnceAndTheBackBufferServes) {
  cubeBehindCamera(1, 0, 0);
  const TexIndex screen = mirror(0, 10);
  const PFNGLCHECKFRAMEBUFFERSTATUSPROC driverCheck = ext::glCheckFramebufferStatus;
  ext::glCheckFramebufferStatus = refuseFramebuffer;
  framebufferChecks = 0;
  frame();  // finds the mirror in view
  for (uint32_t after = 10; after <= 50; after += 10) {
    e.nowTick = kStartTick + after;
    frame();
  }
  ext::glCheckFramebufferStatus = driverCheck;
  EXPECT_EQ(framebufferChecks, 1) << "one attempt for the texture's size";
  EXPECT_EQ(texgfxAt(e, 0)->framebuffer, 0u);
  EXPECT_TRUE(nearPixel(texel(screen, 32, 32), kRed, 1, false)) << texel(screen, 32, 32);
}

TEST_F(TexgfxGlTest, EachMirrorOnScreenRendersWhateverTheOtherMirrorsViewSees) {
  // Both mirrors are on screen; neither sees the other, whose view looks the other way.
  cubeBehindCamera(1, 0, 0);
  const TexIndex first = mirror(0, 10), second = mirror(30, 10);
  frame();  // finds the mirrors in view
  e.nowTick = kStartTick + 10;
  frame();
  EXPECT_TRUE(nearPixel(texel(first, 32, 32), kRed, 1, false)) << texel(first, 32, 32);
  EXPECT_TRUE(nearPixel(texel(second, 32, 32), kRed, 1, false)) << texel(second, 32, 32);
}

TEST_F(TexgfxGlTest, AViewThroughTheFramebufferLeavesTheWindowsBuffersAsTheyWere) {
  cubeBehindCamera(1, 0, 0);
  const TexIndex screen = mirror(0, 10);
  frame();  // finds the mirror in view
  GLint drawBefore = 0, readBefore = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &drawBefore);
  glGetIntegerv(GL_READ_BUFFER, &readBefore);
  while (glGetError() != GL_NO_ERROR) {
  }
  e.nowTick = kStartTick + 10;
  drawPrePasses(e);
  ASSERT_NE(texgfxAt(e, 0)->framebuffer, 0u) << "drawn through the effect's framebuffer";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLint drawAfter = 0, readAfter = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &drawAfter);
  glGetIntegerv(GL_READ_BUFFER, &readAfter);
  EXPECT_EQ(drawAfter, drawBefore);
  EXPECT_EQ(readAfter, readBefore);
  EXPECT_TRUE(nearPixel(texel(screen, 32, 32), kRed, 1, false)) << texel(screen, 32, 32);
}

TEST_F(TexgfxGlTest, TargetAboveThousandRendersIntoThatTextureIndex) {
  const TexIndex white = solidTexture(255, 255, 255);
  const TexIndex own = solidTexture(0, 0, 0, 16);
  while (e.textures[5].used == 0) solidTexture(0, 0, 0, 32);
  ASSERT_EQ(e.textures[5].width, 32);
  object({facingCamera(20)}, 0, 0, -50, own);
  const int mirror = objects.back();
  cObject& cube = object(cubeFaces(50), 0, 0, 300, white);
  setSurfaceColor(cube, 0, 0, 0, 1, 0, 1);
  ASSERT_EQ(newEffect(float(mirror)), 0);
  dispatch(2, "target", 0, 1005);
  dispatch(2, "angle", 0, 0, 180, 0);
  dispatch(2, "active", 0, 1);
  frame();  // finds the mirror in view
  e.nowTick = kStartTick + 10;
  frame();
  EXPECT_TRUE(nearPixel(texel(5, 16, 16), kGreen, 1, false)) << texel(5, 16, 16);
  EXPECT_TRUE(nearPixel(texel(own, 8, 8), cPixel{0, 0, 0, 255}, 1, false)) << "the surface's texture is untouched";
}

TEST_F(TexgfxGlTest, EffectsNamingNothingDoNothing) {
  ASSERT_EQ(newEffect(200), 0);  // no object 200
  dispatch(2, "addtex", 0, 3);
  dispatch(2, "shift", 0, 1, 1, 10);
  dispatch(2, "reflect", 0, 0, 0, -1);
  dispatch(2, "active", 0, 1);
  for (int pass = 0; pass < 3; ++pass) {
    e.nowTick = kStartTick + 20 + uint32_t(pass) * 20;
    frame();
    updateEntities(e);
  }
  EXPECT_EQ(texgfxAt(e, 0)->reportedMissing, 1);
  const TexIndex white = solidTexture(255, 255, 255);
  cObject& quad = object({facingCamera(10)}, 0, 0, -50, white);
  dispatch(2, "defobj", 0, float(objects.back()), 4, 0);  // no group 4
  EXPECT_EQ(texgfxAt(e, 0)->reportedMissing, 0);
  updateEntities(e);
  EXPECT_EQ(quad.groups[0].surfaces[0].baseTexture, white);
}

TEST_F(TexgfxGlTest, LiveCubeMapTurnsTheSideFacingAGreenCubeGreen) {
  const TexIndex white = solidTexture(255, 255, 255);
  // A blank cube map for the reflective object, and green and red cubes beside it.
  const TexIndex cube = createRenderTexture(e, nullptr, 4, 4, GL_CLAMP_TO_EDGE);
  textures.push_back(cube);
  ASSERT_TRUE(resetRenderTexture(e, cube, true));
  cObject& ball = object(cubeFaces(10), 0, 0, -60, white);
  ball.cubeMap = cube;
  ball.groups[0].surfaces[0].envTexture = white;  // switches the environment unit on
  ball.envAdd = 0;                                // the reflection multiplies the white base
  // Green behind the camera, where the ball's front face reflects; red to the ball's right.
  cObject& green = object(cubeFaces(40), 0, 0, 200, white);
  setSurfaceColor(green, 0, 0, 0, 1, 0, 1);
  cObject& red = object(cubeFaces(20), 200, 0, -60, white);
  setSurfaceColor(red, 0, 0, 1, 0, 0, 1);
  ASSERT_EQ(newEffect(float(objects[0])), 0);
  texgfxAt(e, 0)->object = objects[0];
  dispatch(2, "target", 0, 999);
  dispatch(2, "reflect", 0, 0, 0, -1);
  dispatch(2, "active", 0, 1);
  frame();  // finds the ball in view
  const cPixel before = readBackPixel(e.viewWidth / 2, e.viewHeight / 2);
  EXPECT_LT(before.g, 50) << before;
  e.nowTick = kStartTick + 10;
  frame();
  const int size = e.textures[cube].width;
  EXPECT_TRUE(nearPixel(texel(cube, size / 2, size / 2, GL_TEXTURE_CUBE_MAP_POSITIVE_Z), kGreen, 1, false))
      << texel(cube, size / 2, size / 2, GL_TEXTURE_CUBE_MAP_POSITIVE_Z);
  EXPECT_TRUE(nearPixel(texel(cube, size / 2, size / 2, GL_TEXTURE_CUBE_MAP_POSITIVE_X), kRed, 1, false));
  // On screen the ball's face towards the camera, and the green cube behind it, is green.
  const cPixel after = frameMiddle();
  EXPECT_GT(after.g, 200) << after;
  EXPECT_LT(after.r, 50) << after;
}

}  // namespace
