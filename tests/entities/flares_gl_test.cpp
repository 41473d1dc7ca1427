// Lens flares on the headless context, drawn by the scene's own passes and read back with
// glReadPixels: fading by the depth read behind and in front of an object, the occlusion modes
// and frustum culling, off-screen passes, glare intensity, ghost chains and the ring switch,
// texture frames, flare points on object vertices, and the GL state a draw leaves behind.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/frame_passes.h"
#include "commands/gl_pixels.h"
#include "entities/flares.h"
#include "platform/platform.h"
#include "render/textures.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

using Point = std::array<float, 3>;

const cPixel kBlack{0, 0, 0, 0};

struct FlaresGlTest : ::testing::Test {
  cEngine& e = glEngine();
  float savedTranslate[3] = {}, savedRotate[3] = {};
  uint32_t savedTick = 0;
  std::vector<int> objects;
  std::vector<int> textures;

  void SetUp() override {
    deleteAllFlares(e);
    std::memcpy(savedTranslate, e.viewTranslate, sizeof savedTranslate);
    std::memcpy(savedRotate, e.viewRotate, sizeof savedRotate);
    savedTick = e.nowTick;
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Entry 0 means "no texture"; without the font a stand-in must hold it.
    if (!e.textures[0].used) solidTexture(0, 0, 0);
    setupMonoView(e);  // camera at the origin looking down -z
  }

  void TearDown() override {
    deleteAllFlares(e);
    e.offscreenPass = 0;
    for (int slot : objects) deleteObject(e, slot);
    for (int index : textures) deleteTexture(e, index);
    std::memcpy(e.viewTranslate, savedTranslate, sizeof savedTranslate);
    std::memcpy(e.viewRotate, savedRotate, sizeof savedRotate);
    e.nowTick = savedTick;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
  }

  TexIndex solidTexture(int r, int g, int b) {
    std::vector<uint8_t> pixels(4 * 4 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = uint8_t(r);
      pixels[i + 1] = uint8_t(g);
      pixels[i + 2] = uint8_t(b);
    }
    const TexIndex index = createRenderTexture(e, pixels.data(), 4, 4, GL_REPEAT);
    textures.push_back(index);
    return index;
  }

  // An opaque, unlit quad of side 2 * half facing the camera, centred at (x, y, z) in engine
  // coordinates, in `colour`; vertices 0..3 are its corners from bottom left, anticlockwise.
  cObject& newQuad(float half, float x, float y, float z, const float colour[4]) {
    const int slot = createObject(e, "absent");
    EXPECT_GE(slot, 0);
    objects.push_back(slot);
    cObject& object = *objectAt(e, slot);
    setGroupCount(object, 1);
    cMeshGroup& group = object.groups[0];
    setVertexCount(group, 4);
    setTexCoordCount(group, 4);
    setSurfaceCount(group, 1);
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int v = 0; v < 4; ++v) {
      group.positions[v * 3] = corners[v][0];
      group.positions[v * 3 + 1] = corners[v][1];
      group.normals[v * 3 + 2] = 1.0f;
    }
    cSurface& surface = group.surfaces[0];
    setTriangleCount(surface, 2);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::copy(indices, indices + 6, surface.indices.begin());
    std::copy(colour, colour + 4, surface.diffuse);
    std::copy(colour, colour + 4, surface.ambient);
    object.position[0] = x;
    object.position[1] = y;
    object.position[2] = z;
    computeBoundingBoxes(object);
    updateTransform(object);
    createBuffers(object);
    object.active = 1;
    return object;
  }

  // A free flare, active, with a white texture, at `at` in engine coordinates.
  cFlare& newFlare(const Point& at, float size, float r, float g, float b, int occlusion) {
    const int position = createFlare(e);
    EXPECT_GE(position, 0);
    cFlare& flare = *flareAt(e, position);
    addFlareTexture(flare, solidTexture(255, 255, 255));
    std::copy(at.begin(), at.end(), flare.position);
    flare.size = size;
    const float colour[4] = {r, g, b, 1.0f};
    std::copy(colour, colour + 4, flare.colour);
    flare.occlusion = occlusion;
    flare.active = 1;
    return flare;
  }

  // The scene's frame without the present step, on black.
  void drawFrame() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    drawTransparentPass(e);
  }
  // Lets the fade clock run out, so that the next draw takes a fade step.
  static void fadeStepDue(cFlare& flare) { flare.nextFadeTick = tickCount() - 1; }

  // The point at normalised device coordinates (nx, ny), `distance` in front of the camera.
  Point pointAtNdc(float nx, float ny, float distance) const {
    double modelview[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double wx, wy, wz, x, y, z;
    gluProject(0.0, 0.0, -distance, modelview, projection, e.viewport, &wx, &wy, &wz);
    gluUnProject(e.viewport[0] + (nx + 1.0) * 0.5 * e.viewport[2], e.viewport[1] + (ny + 1.0) * 0.5 * e.viewport[3],
                 wz, modelview, projection, e.viewport, &x, &y, &z);
    return {float(x), float(y), float(z)};
  }
  cPixel pixelAtNdc(float nx, float ny) const {
    return readBackPixel(int((nx + 1.0f) * 0.5f * float(e.viewport[2])),
                         int((ny + 1.0f) * 0.5f * float(e.viewport[3])));
  }
  cPixel centre() const { return pixelAtNdc(0.0f, 0.0f); }
};

const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// The level climbs by the step and rests at 275 (just above full); behind the object it falls
// by the same step to exactly 0, where nothing of the flare is drawn over the object any more.
TEST_F(FlaresGlTest, DepthReadFadesInWhenVisibleAndOutToNothingWhenHidden) {
  cFlare& flare = newFlare({0.0f, 0.0f, -100.0f}, 5.0f, 1.0f, 0.0f, 0.0f, 2);
  cObject& wall = newQuad(20.0f, 0.0f, 0.0f, -50.0f, kBlue);
  wall.active = 0;

  std::vector<int> rising;
  for (int frame = 0; frame < 13; ++frame) {
    fadeStepDue(flare);
    drawFrame();
    rising.push_back(flare.fade[0]);
    if (frame == 0) {
      EXPECT_TRUE(nearPixel(centre(), cPixel{25, 0, 0, 0}, 2, false)) << centre();
    }
  }
  EXPECT_EQ(rising, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 275, 275}));
  EXPECT_TRUE(nearPixel(centre(), cPixel{255, 0, 0, 0}, 1, false)) << centre();
  EXPECT_FLOAT_EQ(flare.colour[3], 275.0f / 255.0f);  // the stored alpha is the visibility

  flare.nextFadeTick = tickCount() + 100000;  // no step due: the level stays
  wall.active = 1;
  drawFrame();
  EXPECT_EQ(flare.fade[0], 275);

  std::vector<int> falling;
  for (int frame = 0; frame < 13; ++frame) {
    fadeStepDue(flare);
    drawFrame();
    falling.push_back(flare.fade[0]);
    if (frame == 5) {
      EXPECT_GT(centre().r, 100) << "still fading: drawn over the wall";
    }
  }
  EXPECT_EQ(falling, (std::vector<int>{250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 0, 0, 0}));
  EXPECT_TRUE(nearPixel(centre(), cPixel{0, 0, 255, 0}, 0, false)) << centre();
}

// A step of 255 / interval that does not divide the level (after "speed" changed mid-fade)
// still ends the fall at 0, not below it.
TEST_F(FlaresGlTest, FallingLevelStopsAtZeroWhateverTheStep) {
  cFlare& flare = newFlare({0.0f, 0.0f, -100.0f}, 5.0f, 1.0f, 0.0f, 0.0f, 2);
  newQuad(20.0f, 0.0f, 0.0f, -50.0f, kBlue);
  flare.fade[0] = 250;
  ASSERT_TRUE(setFlareFadeSpeed(flare, 3));  // step 85
  std::vector<int> falling;
  for (int frame = 0; frame < 4; ++frame) {
    fadeStepDue(flare);
    drawFrame();
    falling.push_back(flare.fade[0]);
  }
  EXPECT_EQ(falling, (std::vector<int>{165, 80, 0, 0}));
}

TEST_F(FlaresGlTest, OcclusionModesAndFrustumCulling) {
  struct Row {
    int occlusion;
    bool wallInFront;
    Point at;           // the flare point
    float ndcX;         // where its quad shows, when it shows
    bool drawn;         // drawFlare's answer
    bool red;
  };
  const float outsideLeft = -1.06f;  // just past the left edge; a 20-unit quad still reaches in
  const Row rows[] = {
      {0, true, {0, 0, -100}, 0.0f, true, true},     // always drawn, over the wall
      {1, true, {0, 0, -100}, 0.0f, true, false},    // depth-tested: the wall hides it
      {1, false, {0, 0, -100}, 0.0f, true, true},
      {0, false, {}, -0.99f, true, true},            // outside the frustum and still drawn
      {1, false, {}, -0.99f, false, false},          // culled
      {2, false, {}, -0.99f, false, false},          // culled
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "occlusion " << row.occlusion << " at ndc " << row.ndcX);
    const Point at = row.ndcX == 0.0f ? row.at : pointAtNdc(outsideLeft, 0.0f, 100.0f);
    cFlare& flare = newFlare(at, row.ndcX == 0.0f ? 5.0f : 20.0f, 1.0f, 0.0f, 0.0f, row.occlusion);
    cObject& wall = newQuad(20.0f, 0.0f, 0.0f, -50.0f, kBlue);
    wall.active = row.wallInFront ? 1 : 0;
    drawFrame();
    EXPECT_EQ(pixelAtNdc(row.ndcX, 0.0f).r > 200, row.red) << pixelAtNdc(row.ndcX, 0.0f);
    // The pass drew it already; drawing once more with the same matrices gives its answer.
    setupMonoView(e);
    EXPECT_EQ(drawFlare(flare) == 1, row.drawn);
    deleteAllFlares(e);
    wall.active = 0;
  }
}

// Render-to-texture and lightmap views read no depth: mode 2 draws as mode 1 there (visible at
// full strength whatever its level, hidden by what is in front), takes no fade step, keeps its
// mode, and draws no ghosts or glare.
TEST_F(FlaresGlTest, OffscreenPassDrawsDepthReadFlaresAsDepthTested) {
  cFlare& flare = newFlare({0.0f, 0.0f, -100.0f}, 5.0f, 1.0f, 0.0f, 0.0f, 2);
  flare.lens = 1.0f;
  flare.glare = 1.0f;
  flare.lensType = 1;
  cObject& wall = newQuad(20.0f, 0.0f, 0.0f, -50.0f, kBlue);
  wall.active = 0;
  e.offscreenPass = 1;
  fadeStepDue(flare);
  drawFrame();
  EXPECT_TRUE(nearPixel(centre(), cPixel{255, 0, 0, 0}, 1, false)) << centre();
  EXPECT_TRUE(nearPixel(pixelAtNdc(-0.9f, -0.9f), kBlack, 0, false)) << "no glare, no ghosts";
  EXPECT_EQ(flare.fade[0], 0);
  EXPECT_EQ(flare.occlusion, 2);

  wall.active = 1;
  drawFrame();
  EXPECT_TRUE(nearPixel(centre(), cPixel{0, 0, 255, 0}, 0, false)) << centre();
}

// Intensity f = (1.2 - distance from the centre) x alpha x lens; the glare quad covers the
// screen with alpha glare x f, so a flare past distance 1.2 leaves no glare at all. Type 7 has
// no ghost chain: the glare is all there is, the same everywhere.
TEST_F(FlaresGlTest, GlareFallsOffWithTheFlaresDistanceFromTheCentre) {
  struct Row {
    float nx, ny;
    int expected;  // grey level of the glare
  };
  const Row rows[] = {{0.0f, 0.0f, 153}, {0.6f, 0.0f, 77}, {0.0f, -0.8f, 51}, {0.9f, 0.9f, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "flare at " << row.nx << ", " << row.ny);
    cFlare& flare = newFlare(pointAtNdc(row.nx, row.ny, 100.0f), 0.5f, 1.0f, 1.0f, 1.0f, 1);
    flare.lens = 0.5f;
    flare.glare = 1.0f;
    flare.lensType = 7;
    drawFrame();
    for (const auto& at : {std::array<float, 2>{-0.9f, -0.9f}, {0.3f, 0.7f}, {-0.5f, 0.2f}}) {
      const cPixel expected{row.expected, row.expected, row.expected, 0};
      EXPECT_TRUE(nearPixel(pixelAtNdc(at[0], at[1]), expected, 2, false)) << pixelAtNdc(at[0], at[1]);
    }
    deleteAllFlares(e);
  }
}

// With the flare at (0.5, 0) and lens 1 the intensity is 0.7; ghost 8 of chain 1 (k 1.8,
// radius 0.4, colour (0.3, 0.3, 0.8)) is centred at (0.9, 0) and no other ghost reaches there.
// A bright centre has alpha 0.35 there; a bright rim leaves the centre clear.
TEST_F(FlaresGlTest, GhostsSitOnTheLineThroughTheCentreInTheirChainsColours) {
  struct Row {
    int lensType;
    uint8_t ring;
    cPixel expected;
  };
  const Row rows[] = {
      {1, 1, cPixel{27, 27, 71, 0}},
      {1, 0, kBlack},
      {0, 1, cPixel{27, 27, 71, 0}},  // type 0 ends with chain 1
      {7, 1, kBlack},                 // no chain
      {-1, 1, kBlack},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "type " << row.lensType << " ring " << int(row.ring));
    cFlare& flare = newFlare(pointAtNdc(0.5f, 0.0f, 100.0f), 0.5f, 1.0f, 1.0f, 1.0f, 1);
    flare.lens = 1.0f;
    flare.glare = 0.0f;
    flare.lensType = int16_t(row.lensType);
    flare.ringFlag = row.ring;
    flare.segments = 24;
    drawFrame();
    EXPECT_TRUE(nearPixel(pixelAtNdc(0.9f, 0.0f), row.expected, 3, false)) << pixelAtNdc(0.9f, 0.0f);
    deleteAllFlares(e);
  }
}

// Types 3 and 5 set the ring switch ghost by ghost and leave it at 0; the others keep it.
TEST_F(FlaresGlTest, ChainsThreeAndFiveLeaveTheRingSwitchClear) {
  for (int type : {0, 1, 2, 3, 4, 5, 6}) {
    cFlare& flare = newFlare({0.0f, 0.0f, -100.0f}, 1.0f, 1.0f, 1.0f, 1.0f, 1);
    cCommandTarget target{&e, &flare};
    cCommandValues lens;
    lens.args[0] = 1.0f;
    lens.args[1] = 1.0f;
    lens.args[2] = 8.0f;
    lens.args[3] = 1.0f;
    int32_t result = 0;
    ASSERT_EQ(flareCommands(target, "lens", lens, result), 0);
    flare.lensType = int16_t(type);
    drawFrame();
    EXPECT_EQ(flare.ringFlag, (type == 3 || type == 5) ? 0 : 1) << "type " << type;
    deleteAllFlares(e);
  }
}

// Frames change on the engine tick every frameInterval ms and wrap at the end of the list.
TEST_F(FlaresGlTest, TextureFramesAdvanceOnTheEngineTickAndWrap) {
  cFlare& flare = newFlare({0.0f, 0.0f, -100.0f}, 5.0f, 1.0f, 1.0f, 1.0f, 1);
  flare.textureCount = 0;
  addFlareTexture(flare, solidTexture(255, 0, 0));
  addFlareTexture(flare, solidTexture(0, 255, 0));
  flare.frameInterval = 40;
  e.nowTick = flare.nextFrameTick;  // not yet later than the frame tick
  drawFrame();
  EXPECT_EQ(flare.currentFrame, 0);
  EXPECT_TRUE(nearPixel(centre(), cPixel{255, 0, 0, 0}, 1, false)) << centre();

  struct Step {
    uint32_t advance;
    int frame;
    cPixel colour;
  };
  const Step steps[] = {{1, 1, {0, 255, 0, 0}}, {40, 1, {0, 255, 0, 0}}, {1, 0, {255, 0, 0, 0}}, {41, 1, {0, 255, 0, 0}}};
  for (const Step& step : steps) {
    e.nowTick += step.advance;
    drawFrame();
    EXPECT_EQ(flare.currentFrame, step.frame) << "tick " << e.nowTick;
    EXPECT_TRUE(nearPixel(centre(), step.colour, 1, false)) << centre();
  }

  // Without textures there is nothing to cycle through: the frame stays 0 and nothing is read
  // past the list.
  flare.textureCount = 0;
  flare.currentFrame = 0;
  for (int i = 0; i < 3; ++i) {
    e.nowTick += 100;
    drawFrame();
    EXPECT_EQ(flare.currentFrame, 0);
  }
}

// Flare points sit on the object's vertices plus their offsets, move with the object, and are
// skipped when their group is hidden or they no longer name a vertex.
TEST_F(FlaresGlTest, ObjectFlarePointsFollowTheirVertices) {
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  cObject& carrier = newQuad(10.0f, 0.0f, 0.0f, -100.0f, black);
  const int carrierSlot = objects.back();
  cFlare& flare = newFlare({}, 2.0f, 0.0f, 1.0f, 0.0f, 0);
  ASSERT_TRUE(addFlarePoint(flare, carrierSlot, 0, 2));   // top right corner (10, 10)
  ASSERT_TRUE(addFlarePoint(flare, carrierSlot, 0, 0));   // bottom left (-10, -10) ...
  ASSERT_TRUE(setFlarePointOffset(flare, 1, -20.0f, 0.0f, 0.0f));  // ... moved to (-30, -10)
  ASSERT_TRUE(addFlarePoint(flare, carrierSlot, 0, 4));   // no vertex 4
  ASSERT_TRUE(addFlarePoint(flare, carrierSlot, 3, 0));   // no group 3
  EXPECT_EQ(flare.object, carrierSlot);

  auto ndcOf = [&](float x, float y, float z) {
    double modelview[16], projection[16], w[3];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    gluProject(x, y, z, modelview, projection, e.viewport, &w[0], &w[1], &w[2]);
    return std::array<float, 2>{float(w[0] / e.viewport[2] * 2.0 - 1.0), float(w[1] / e.viewport[3] * 2.0 - 1.0)};
  };
  const auto topRight = ndcOf(10.0f, 10.0f, -100.0f);
  const auto offsetPoint = ndcOf(-30.0f, -10.0f, -100.0f);
  const auto movedTopRight = ndcOf(15.0f, 10.0f, -100.0f);

  e.primitiveCount = 0;
  drawFrame();
  EXPECT_EQ(pixelAtNdc(topRight[0], topRight[1]).g, 255);
  EXPECT_EQ(pixelAtNdc(offsetPoint[0], offsetPoint[1]).g, 255);
  EXPECT_TRUE(nearPixel(centre(), kBlack, 0, false)) << "the carrier itself is black";
  EXPECT_EQ(e.primitiveCount, 2 + 2 * 2) << "the carrier's two triangles and two flare quads";

  carrier.position[0] = 5.0f;
  updateTransform(carrier);
  carrier.updateFlag = 1;
  drawFrame();
  EXPECT_EQ(pixelAtNdc(movedTopRight[0], movedTopRight[1]).g, 255);

  // Each of these reaches the end of the draw without drawing a quad.
  setupMonoView(e);
  e.primitiveCount = 0;
  carrier.groups[0].visible = 0;
  EXPECT_EQ(drawFlare(flare), 1);
  carrier.groups[0].visible = 1;
  carrier.active = 0;
  EXPECT_EQ(drawFlare(flare), 1);
  deleteObject(e, carrierSlot);
  objects.clear();
  EXPECT_EQ(drawFlare(flare), 1);
  EXPECT_EQ(e.primitiveCount, 0);
}

// Each point fades on its own level, and one draw takes at most one fade step.
TEST_F(FlaresGlTest, ObjectFlarePointsFadeEachOnItsOwnLevel) {
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  newQuad(40.0f, 0.0f, 0.0f, -200.0f, black);
  const int carrierSlot = objects.back();
  newQuad(10.0f, -20.0f, 0.0f, -100.0f, kBlue);  // on the line of sight to (-40, 0, -199)
  cFlare& flare = newFlare({}, 2.0f, 0.0f, 1.0f, 0.0f, 2);
  ASSERT_TRUE(addFlarePoint(flare, carrierSlot, 0, 2));  // (40, 40) ...
  ASSERT_TRUE(setFlarePointOffset(flare, 0, 0.0f, 0.0f, 1.0f));  // ... just in front of the carrier
  ASSERT_TRUE(addFlarePoint(flare, carrierSlot, 0, 3));  // (-40, 40) ...
  ASSERT_TRUE(setFlarePointOffset(flare, 1, 0.0f, -40.0f, 1.0f));  // (-40, 0, +1): behind the blue quad
  for (int frame = 0; frame < 3; ++frame) {
    fadeStepDue(flare);
    drawFrame();
  }
  flare.nextFadeTick = tickCount() + 100000;  // no step due: no change
  drawFrame();
  EXPECT_EQ(flare.fade[0], 75);
  EXPECT_EQ(flare.fade[1], 0);
}

// What a draw leaves: matrix stacks as found, the modelview current, the depth test and 2D
// texturing on, flat shading after ghosts, and no GL error.
TEST_F(FlaresGlTest, DrawLeavesTheMatricesAndStateAsDocumented) {
  cFlare& flare = newFlare({0.0f, 0.0f, -100.0f}, 5.0f, 1.0f, 1.0f, 1.0f, 0);
  flare.lens = 1.0f;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint modelviewDepth = 0, projectionDepth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
  double before[16], after[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, before);
  glDisable(GL_TEXTURE_2D);
  EXPECT_EQ(drawFlare(flare), 1);
  glGetDoublev(GL_MODELVIEW_MATRIX, after);
  EXPECT_TRUE(std::equal(before, before + 16, after));
  GLint depth = 0, mode = 0, shade = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, modelviewDepth);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, projectionDepth);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  EXPECT_EQ(shade, GL_FLAT);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
