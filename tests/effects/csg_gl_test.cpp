// CSG on the real context: two overlapping cubes drawn by the opaque pass as their intersection
// or difference, read back with glReadPixels, and what "settings", deletion and a missing operand
// leave on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "stencil_scene.h"
#include "commands/lifecycle_commands.h"
#include "effects/csg.h"
#include "effects/shadows.h"
#include "platform/platform.h"

namespace {

// The camera at the origin looks down -z. A (red) is the cube -1..1 about (0, 0, -10); B (green)
// is the same cube about (1, 0.5, -9): x 0..2, y -0.5..1.5, z -10..-8. Their common volume is
// x 0..1, y -0.5..1, z -10..-9, and A's front face (z = -9) closes it towards the camera.
struct CsgGlTest : StencilSceneTest {
  cObject* a = nullptr;
  cObject* b = nullptr;
  std::vector<int> operations;
  const cPixel red = rgb(1, 0, 0), green = rgb(0, 1, 0), grey = rgb(0.5f, 0.5f, 0.5f);

  void SetUp() override {
    StencilSceneTest::SetUp();
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    const float atA[3] = {0, 0, -10}, atB[3] = {1, 0.5f, -9}, colourA[3] = {1, 0, 0}, colourB[3] = {0, 1, 0};
    a = &newBox(lo, hi, atA, colourA);
    b = &newBox(lo, hi, atB, colourB);
  }
  void TearDown() override {
    for (int position : operations) deleteCsg(e, position);
    StencilSceneTest::TearDown();
  }

  cCSG& newCsg(int opmode) {
    cCommandValues values;
    values.index = float(slotOf(*a));
    values.args[0] = float(slotOf(*b));
    int32_t position = -1;
    newCommands({&e, nullptr}, "cCSG", values, position);
    EXPECT_GE(position, 0);
    operations.push_back(position);
    cCSG& csg = *csgAt(e, position);
    command(csg, "opmode", float(opmode));
    command(csg, "active");
    return csg;
  }
  void command(cCSG& csg, const char* word, float a1 = 0, float a2 = 0, float a3 = 0) {
    cCommandTarget target{&e, &csg};
    cCommandValues values;
    values.args[0] = a1, values.args[1] = a2, values.args[2] = a3;
    int32_t result = -1;
    EXPECT_EQ(csgCommands(target, word, values, result), 0) << word;
    EXPECT_EQ(result, 0);
  }

  // Where only A, only B and both show from the camera.
  cPixel onlyA() const { return pixelAt(-0.5f, 0, -9); }
  cPixel onlyB() const { return pixelAt(1.5f, 1.2f, -8); }
  cPixel both() const { return pixelAt(0.5f, 0.25f, -9); }
};

TEST_F(CsgGlTest, IntersectionShowsOnlyTheCommonVolume) {
  cCSG& csg = newCsg(1);
  ASSERT_TRUE(csg.active);
  EXPECT_TRUE(a->inCsg && b->inCsg);
  drawFrame(0.5f);
  EXPECT_PIXEL(both(), red);  // A's front face, inside B
  EXPECT_PIXEL(onlyA(), grey);
  EXPECT_PIXEL(onlyB(), grey);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // The operands keep their own settings; B stays hidden outside the CSG pass.
  EXPECT_EQ(a->frontFace, GLenum(GL_CCW));
  EXPECT_EQ(b->cullTest, 1);
  EXPECT_EQ(b->active, 0);
}

TEST_F(CsgGlTest, DifferenceShowsTheHollowTheSecondCubeCuts) {
  newCsg(0);
  drawFrame(0.5f);
  EXPECT_PIXEL(onlyA(), red);
  EXPECT_PIXEL(both(), green);  // B's back face: the wall of the hollow inside A
  EXPECT_PIXEL(onlyB(), grey);
}

// A shadow volume drawn with volumeOnly leaves a count of 1 over everything behind its faces
// towards the camera, here the whole region of both cubes: the operation must not take that count
// for its own parity (A alone and B alone would then show).
TEST_F(CsgGlTest, CountsTheShadowsLeftInTheStencilBufferDoNotLeakIn) {
  const float lo[3] = {-1.5f, -1.5f, -1.5f}, hi[3] = {1.5f, 1.5f, 1.5f}, at[3] = {0, 4, -9}, white[3] = {1, 1, 1};
  cObject& caster = newBox(lo, hi, at, white);
  newLight(0, 30, -9);
  const int position = createShadow(e, slotOf(caster), -1);
  ASSERT_GE(position, 0);
  cShadow& shadow = *shadowAt(e, position);
  shadow.active = 1;
  shadow.volumeOnly = 1;
  newCsg(1);
  drawFrame(0.5f);
  const cPixel shaded = rgb(0.2f, 0.2f, 0.2f);
  EXPECT_PIXEL(onlyA(), shaded);
  EXPECT_PIXEL(onlyB(), shaded);
  EXPECT_PIXEL(both(), red);
  deleteShadow(e, position);
}

TEST_F(CsgGlTest, SettingsSwitchItOffUntilTheNextActive) {
  cCSG& csg = newCsg(1);
  drawFrame(0.5f);
  command(csg, "settings", float(slotOf(*a)), float(slotOf(*b)), 0);
  EXPECT_FALSE(csg.active);
  EXPECT_EQ(csg.opmode, 0);
  drawFrame(0.5f);
  for (const cPixel& p : {onlyA(), onlyB(), both()}) EXPECT_PIXEL(p, grey);
  command(csg, "active");
  drawFrame(0.5f);
  EXPECT_PIXEL(onlyA(), red);
  EXPECT_PIXEL(both(), green);

  // "active" refuses operands outside the pool and leaves the operation as it was.
  command(csg, "settings", float(slotOf(*a)), 998, 1);
  command(csg, "active");
  EXPECT_FALSE(csg.active);
}

TEST_F(CsgGlTest, AfterDeletionTheFirstOperandDrawsAndTheSecondStaysHidden) {
  cCSG& csg = newCsg(1);
  (void)csg;
  drawFrame(0.5f);
  cCommandValues values;
  values.index = float(operations.back());
  int32_t result = -1;
  deleteCommands({&e, nullptr}, "cCSG", values, result);
  EXPECT_EQ(result, 1);
  operations.clear();
  EXPECT_FALSE(a->inCsg || b->inCsg);
  drawFrame(0.5f);
  EXPECT_PIXEL(onlyA(), red);
  EXPECT_PIXEL(both(), red);
  EXPECT_PIXEL(onlyB(), grey);
  b->active = 1;  // what the object's own "active" does
  drawFrame(0.5f);
  EXPECT_PIXEL(onlyB(), green);
}

TEST_F(CsgGlTest, AMissingOperandDrawsNothingAndIsLoggedOnce) {
  cCSG& csg = newCsg(1);
  const std::string log = scratchPath("csg_missing.log");
  ASSERT_TRUE(openLogFile(log.c_str()));
  deleteObject(e, slotOf(*b));
  for (int frame = 0; frame < 3; ++frame) drawFrame(0.5f);
  closeLogFile();
  for (const cPixel& p : {onlyA(), both()}) EXPECT_PIXEL(p, grey);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string lines = text.str();
  EXPECT_NE(lines.find("an operand is missing"), std::string::npos) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  csg.active = 0;
  command(csg, "active");
  EXPECT_FALSE(csg.active);
}

}  // namespace
