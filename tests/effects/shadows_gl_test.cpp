// Stencil shadow volumes on the real context: what the opaque pass puts on a floor under a lit
// cube, read back with glReadPixels; the silhouette quads a volume is built from, counted; the
// commands, the pool rows and a shadow whose object went away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "stencil_scene.h"
#include "app/frame_passes.h"
#include "app/window.h"
#include "commands/lifecycle_commands.h"
#include "effects/shadows.h"
#include "platform/platform.h"
#include "scene/view.h"

namespace {

struct ShadowsGlTest : StencilSceneTest {
  std::vector<int> shadows;

  void TearDown() override {
    for (int position : shadows) deleteShadow(e, position);
    StencilSceneTest::TearDown();
  }

  cShadow& newShadow(const cObject& caster) {
    const int position = createShadow(e, slotOf(caster), -1);
    EXPECT_GE(position, 0);
    shadows.push_back(position);
    return *shadowAt(e, position);
  }
  int command(cShadow& shadow, const char* word, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
    cCommandTarget target{&e, &shadow};
    cCommandValues values;
    values.args[0] = a1, values.args[1] = a2, values.args[2] = a3, values.args[3] = a4;
    int32_t result = -1;
    EXPECT_EQ(shadowCommands(target, word, values, result), 0) << word;
    return result;
  }

  // The camera 20 units above the origin looking straight down: world x to the right, -z up.
  void lookDown() {
    e.viewRotate[0] = 90.0f;
    e.viewTranslate[1] = -20.0f;
  }
  // A white floor (its top face at y = 0) and a cube from y = 2 to 4 at (x, 0, z).
  cObject& floorQuad() {
    const float lo[3] = {-15, -1, -15}, hi[3] = {15, 0, 15}, at[3] = {0, 0, 0}, white[3] = {1, 1, 1};
    return newBox(lo, hi, at, white, kBoxPlusY);
  }
  cObject& cubeAbove(float x, float z) {
    const float lo[3] = {-1, 2, -1}, hi[3] = {1, 4, 1}, at[3] = {x, 0, z}, green[3] = {0.2f, 0.8f, 0.2f};
    return newBox(lo, hi, at, green);
  }
};

// With the light at (30, 50, 0) the cube's shadow falls towards -x: on the floor it spans about
// x -3.7 .. -0.2 and z -1.05 .. 1.05, and from above the cube hides it only for x > -1.25.
TEST_F(ShadowsGlTest, ACubeLitFromAboveDarkensTheFloorUnderItOnly) {
  lookDown();
  floorQuad();
  cObject& cube = cubeAbove(0, 0);
  newLight(30, 50, 0);
  cShadow& shadow = newShadow(cube);
  command(shadow, "active");
  ASSERT_TRUE(shadow.active);
  command(shadow, "color", 0.5f, 0.0f, 0.25f, 0.6f);
  drawFrame();
  const cPixel shaded = rgb(0.5f * 0.6f + 0.4f, 0.4f, 0.25f * 0.6f + 0.4f);
  EXPECT_PIXEL(pixelAt(-2.5f, 0, 0), shaded);
  EXPECT_PIXEL(pixelAt(-3.3f, 0, 0.7f), shaded);
  const float outside[][2] = {{3, 0}, {-5, 0}, {-2.5f, 2}, {-2.5f, -2}};  // (x, z) on the floor
  for (const auto& point : outside) {
    EXPECT_PIXEL(pixelAt(point[0], 0, point[1]), rgb(1, 1, 1)) << point[0] << ", " << point[1];
  }
  EXPECT_PIXEL(pixelAt(0, 4, 0), rgb(0.2f, 0.8f, 0.2f));  // the lit top is the volume's cap
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // The context has the stencil buffer the effects need; with them switched off nothing is shaded.
  EXPECT_GE(startupGlState().stencilBits, 8);
  e.stencilEffects = 0;
  drawFrame();
  e.stencilEffects = 1;
  EXPECT_PIXEL(pixelAt(-2.5f, 0, 0), rgb(1, 1, 1));

  // Switched off, the light casts nothing once the volume is rebuilt; "nolight" brings it back.
  setLightActive(*lightAt(e, 0), false);
  cube.updateFlag = 1;
  drawFrame();
  EXPECT_PIXEL(pixelAt(-2.5f, 0, 0), rgb(1, 1, 1));
  command(shadow, "nolight", 1);
  drawFrame();
  EXPECT_PIXEL(pixelAt(-2.5f, 0, 0), shaded);
}

// Effects draw the scene several times a frame; the volume is rebuilt once, in the first of them.
TEST_F(ShadowsGlTest, AVolumeIsRebuiltOnceAFrameWhateverTheScenePasses) {
  lookDown();
  floorQuad();
  cObject& cube = cubeAbove(0, 0);
  newLight(30, 50, 0);
  cShadow& shadow = newShadow(cube);
  command(shadow, "active");
  drawFrame();
  int submitted[3] = {};
  for (int frame = 0; frame < 2; ++frame) {
    cube.updateFlag = 1;  // the placement object moved, or the view changed
    for (int& count : submitted) {
      e.primitiveCount = 0;
      setupMonoView(e);
      drawOpaquePass(e);
      count = e.primitiveCount;
    }
    EXPECT_GT(submitted[0], submitted[1]) << "the first pass builds the volume's quads";
    EXPECT_EQ(submitted[1], submitted[2]) << "later passes of the frame reuse them";
    endShadowFrame(e);
  }
}

TEST_F(ShadowsGlTest, TwoShadowsBothDrawInTheHigherNumberedOnesColour) {
  lookDown();
  floorQuad();
  cObject& first = cubeAbove(0, -5);
  cObject& second = cubeAbove(0, 5);
  newLight(30, 50, 0);
  cShadow& low = newShadow(first);
  cShadow& high = newShadow(second);
  for (cShadow* shadow : {&low, &high}) command(*shadow, "active");
  command(low, "color", 1, 0, 0, 0.5f);
  command(high, "color", 0, 0, 1, 0.5f);
  drawFrame();
  const cPixel blue = rgb(0.5f, 0.5f, 1.0f);
  EXPECT_PIXEL(pixelAt(-2.5f, 0, -5), blue);
  EXPECT_PIXEL(pixelAt(-2.5f, 0, 5), blue);
  EXPECT_PIXEL(pixelAt(-2.5f, 0, 0), rgb(1, 1, 1));
}

// Without a floor a ray below the cube enters the volume through a face towards the camera and
// leaves it through one facing away: counted both ways it ends at 0, counted on the way in only
// it ends at 1, so the whole region behind the front faces is shaded.
TEST_F(ShadowsGlTest, VolumeOnlyShadesEverythingBehindTheFrontFaces) {
  lookDown();
  cObject& cube = cubeAbove(0, 0);
  newLight(30, 50, 0);
  cShadow& shadow = newShadow(cube);
  command(shadow, "active");
  drawFrame(0.5f);
  EXPECT_PIXEL(pixelAt(-2.5f, 0, 0), rgb(0.5f, 0.5f, 0.5f));
  command(shadow, "volume", 1);
  drawFrame(0.5f);
  EXPECT_PIXEL(pixelAt(-2.5f, 0, 0), rgb(0.2f, 0.2f, 0.2f));
  EXPECT_PIXEL(pixelAt(5, 0, 5), rgb(0.5f, 0.5f, 0.5f));
}

TEST_F(ShadowsGlTest, SilhouetteQuadsFollowTheFacingTrianglesOutline) {
  struct cLightAt {
    float x, y, z;
    bool on;
  };
  struct cRow {
    const char* what;
    unsigned faces;
    std::vector<cLightAt> lights;
    bool noLight;
    int quads;
  };
  const cRow rows[] = {
      {"closed cube lit from one side", kAllBoxFaces, {{100, 0, 0, true}}, false, 4},
      {"two lights on that side", kAllBoxFaces, {{100, 0, 0, true}, {50, 0, 0, true}}, false, 8},
      // Two faces towards the light: the edge they share (split corners) is not a silhouette.
      {"closed cube lit across an edge", kAllBoxFaces, {{100, 100, 0, true}}, false, 6},
      {"closed cube lit across a corner", kAllBoxFaces, {{100, 100, 100, true}}, false, 6},
      {"a light switched off", kAllBoxFaces, {{100, 0, 0, false}}, false, 0},
      {"a light switched off, nolight", kAllBoxFaces, {{100, 0, 0, false}}, true, 4},
      // Open meshes: a facing triangle's border edge has no neighbour and always counts.
      {"one face alone", kBoxPlusX, {{100, 0, 0, true}}, false, 4},
      {"two faces on an edge", kBoxPlusX | kBoxPlusY, {{100, 100, 0, true}}, false, 6},
      {"open top, lit across the missing face", kAllBoxFaces & ~kBoxPlusY, {{100, 100, 0, true}}, false, 4},
      {"one face turned away", kBoxMinusX, {{100, 0, 0, true}}, false, 0},
  };
  for (const cRow& row : rows) {
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, at[3] = {0, 0, -10}, white[3] = {1, 1, 1};
    cObject& object = newBox(lo, hi, at, white, row.faces);
    for (const cLightAt& l : row.lights) newLight(l.x, l.y, l.z - 10, l.on);
    cShadow& shadow = newShadow(object);
    command(shadow, "nolight", row.noLight ? 1 : 0);
    shadow.active = 1;  // "active" wants a light that is on; the count does not
    const int32_t primitivesBefore = e.primitiveCount;
    EXPECT_EQ(buildVolume(shadow), row.quads) << row.what;
    EXPECT_EQ(e.primitiveCount - primitivesBefore, 2 * row.quads) << row.what;
    EXPECT_NE(shadow.displayList, 0u);
    deleteShadow(e, shadows.back());
    shadows.pop_back();
    deleteAllLights(e);
    deleteObject(e, objects.back());
    objects.pop_back();
  }
}

TEST_F(ShadowsGlTest, CommandsPoolRowsAndAMissingObject) {
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, at[3] = {0, 0, -10}, white[3] = {1, 1, 1};
  cObject& a = newBox(lo, hi, at, white);
  cObject& b = newBox(lo, hi, at, white);
  cEngine* engine = &e;
  cCommandValues values;
  values.index = float(slotOf(a));
  values.args[0] = float(slotOf(b));
  int32_t position = -1;
  newCommands({engine, nullptr}, "cShadow", values, position);
  ASSERT_GE(position, 0);
  shadows.push_back(position);
  cShadow& shadow = *shadowAt(e, position);
  EXPECT_EQ(shadow.placementObject, slotOf(a));
  EXPECT_EQ(shadow.meshObject, slotOf(b));
  EXPECT_EQ(b.groups[0].surfaces[0].adjacency.size(), 12u);  // built at creation
  EXPECT_TRUE(a.groups[0].surfaces[0].adjacency.empty());

  command(shadow, "defobj", float(slotOf(b)), -3);
  EXPECT_EQ(shadow.placementObject, slotOf(b));
  EXPECT_EQ(shadow.meshObject, slotOf(b));
  command(shadow, "defobj", float(slotOf(b)), float(slotOf(a)));
  EXPECT_EQ(shadow.meshObject, slotOf(a));
  EXPECT_EQ(a.groups[0].surfaces[0].adjacency.size(), 12u);
  command(shadow, "setlen", 7.9f);
  EXPECT_EQ(shadow.length, 7);

  // "active" needs a light, the stencil effects and an existing mesh object.
  command(shadow, "active");
  EXPECT_FALSE(shadow.active);
  newLight(0, 10, -10);
  e.stencilEffects = 0;
  command(shadow, "active");
  EXPECT_FALSE(shadow.active);
  e.stencilEffects = 1;
  command(shadow, "active");
  EXPECT_TRUE(shadow.active);
  int32_t status = -1;
  values.index = float(position);
  statusCommands({engine, nullptr}, "cShadow", values, status);
  EXPECT_EQ(status, 1);

  // The mesh object goes away: nothing is drawn, one line is logged however many frames follow,
  // and "active" is refused until "defobj" names objects that exist.
  const std::string log = scratchPath("shadow_missing.log");
  ASSERT_TRUE(openLogFile(log.c_str()));
  deleteObject(e, slotOf(a));
  for (int frame = 0; frame < 3; ++frame) drawFrame();
  shadow.active = 0;
  command(shadow, "active");
  closeLogFile();
  EXPECT_FALSE(shadow.active);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string lines = text.str();
  EXPECT_NE(lines.find("the object is missing"), std::string::npos) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;

  // Deleting frees the slot; its status is then 0.
  deleteCommands({engine, nullptr}, "cShadow", values, status);
  EXPECT_EQ(status, 1);
  shadows.clear();
  EXPECT_EQ(shadowAt(e, position), nullptr);
  statusCommands({engine, nullptr}, "cShadow", values, status);
  EXPECT_EQ(status, 0);
}

TEST(StencilBits, AContextWithoutThemSwitchesTheEffectsOffWithOneLogLine) {
  const std::string log = scratchPath("stencil_bits.log");
  ASSERT_TRUE(openLogFile(log.c_str()));
  auto engine = std::make_unique<cEngine>();
  applyStencilBits(*engine, 8);
  EXPECT_EQ(engine->stencilEffects, 1);
  applyStencilBits(*engine, 0);
  closeLogFile();
  EXPECT_EQ(engine->stencilEffects, 0);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  EXPECT_EQ(text.str(), "the GL context has no stencil buffer: shadows and CSG are off\n");
}

}  // namespace
