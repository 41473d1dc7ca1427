// The object command table through the dispatcher, on objects built in memory (no GL): argument
// conversions, the stored transform, render switches, vertex edits, programs, the substring rule
// and commands addressed to empty slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/script_runner.h"
#include "core/pools.h"
#include "scene/object.h"

namespace {

// Kind number passed to dispatchCommand with every command. kSlot is the pool position the
// fixture's object occupies, and it is the target that send uses by default.
constexpr int kObjectKind = 1;
constexpr int kSlot = 3;

class ObjectCommandTest : public testing::Test {
 protected:
  // The engine is made first because the runner and the object keep pointers to it. Boxes are
  // computed before updateTransform so the world boxes have local boxes to follow. The slot is
  // occupied last, so a command to kSlot always finds a finished object, and TearDown vacates it
  // so the engine holds no pointer once the object goes away.
  void SetUp() override {
    engine = makeBareEngine();
    runner.engine = engine.get();
    object.engine = engine.get();
    buildMesh(object);
    computeBoundingBoxes(object);
    updateTransform(object);
    occupyPosition(*engine, PoolKind::Object, kSlot, &object);
  }
  void TearDown() override { vacatePosition(*engine, PoolKind::Object, kSlot); }

  // Group 0: five vertices on the x axis and two surfaces; group 1: one triangle.
  static void buildMesh(cObject& o) {
    // Group 0 has x equal to 0..4, so xOfGroupZero starts as {0,1,2,3,4}. Every diffuse channel
    // starts at 0.5. Group 1's positions are left at zero, which shows that edits reach group 0
    // only. Calling this again restores those values, which the array test relies on between rows.
    setGroupCount(o, 2);
    cMeshGroup& g = o.groups[0];
    setVertexCount(g, 5);
    for (int v = 0; v < 5; ++v) g.positions[size_t(v) * 3] = float(v);
    setTexCoordCount(g, 5);
    setSurfaceCount(g, 2);
    for (cSurface& s : g.surfaces) {
      setTriangleCount(s, 1);
      s.indices = {0, 1, 2};
      std::fill(std::begin(s.diffuse), std::end(s.diffuse), 0.5f);
    }
    cMeshGroup& h = o.groups[1];
    setVertexCount(h, 3);
    setSurfaceCount(h, 1);
    setTriangleCount(h.surfaces[0], 1);
    h.surfaces[0].indices = {0, 1, 2};
  }

  // The slot is a float like the other arguments. The result is preset to 99 so the check for 0
  // proves the command wrote it. The returned dispatcher status is 0 for a word of the table and
  // nonzero for an unknown word.
  int send(const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0, float slot = kSlot) {
    cCommandValues values;
    values.index = slot;
    values.args[0] = a1;
    values.args[1] = a2;
    values.args[2] = a3;
    values.args[3] = a4;
    int32_t result = 99;
    const int status = dispatchCommand(runner, kObjectKind, name, values, result);
    EXPECT_EQ(result, 0) << name;
    return status;
  }

  // Reads element v*3, the x of each vertex, since positions hold three floats per vertex.
  std::vector<float> xOfGroupZero() const {
    std::vector<float> xs;
    for (int v = 0; v < 5; ++v) xs.push_back(object.groups[0].positions[size_t(v) * 3]);
    return xs;
  }

  std::unique_ptr<cEngine> engine;
  cScriptRunner runner;
  cObject object;
};

// object.active is set to 7 before each row so a written 0 or 1 is visible. The argument is
// truncated to an integer: 0.5 gives 0, while -2.7 gives -2, which is nonzero and stores 1.
// "inactive" and "setactive" contain "active" and run it unchanged, so inactive(1) still switches
// the object on.
TEST_F(ObjectCommandTest, ActiveTakesTheIntegerOfItsArgument) {
  const struct {
    const char* name;
    float value;
    uint8_t active;
  } rows[] = {{"active", 1.0f, 1}, {"active", 0.5f, 0}, {"active", -2.7f, 1}, {"inactive", 1.0f, 1},
              {"inactive", 0.0f, 0}, {"setactive", 3.0f, 1}};
  for (const auto& row : rows) {
    object.active = 7;
    EXPECT_EQ(send(row.name, row.value), 0) << row.name;
    EXPECT_EQ(object.active, row.active) << row.name << " " << row.value;
  }
}

// z of the command arrives negated; the matrix and world boxes follow at once.
TEST_F(ObjectCommandTest, PositionAndRotationStoreZNegatedAndRebuildTheTransform) {
  // The flag is cleared first so the 1 afterwards shows the command set it. modelMatrix[14] is the
  // z translation in column-major order.
  object.updateFlag = 0;
  send("position", 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(object.position[0], 1.0f);
  EXPECT_EQ(object.position[1], 2.0f);
  EXPECT_EQ(object.position[2], -3.0f);
  EXPECT_EQ(object.modelMatrix[14], -3.0f);
  EXPECT_EQ(object.boxWorld[1][0], 4.0f + 1.0f);  // max x of the vertices, moved by 1
  EXPECT_EQ(object.updateFlag, 1);

  object.updateFlag = 0;
  send("rotation", 0.0f, 0.0f, 90.0f);
  EXPECT_EQ(object.rotation[2], -90.0f);
  // A quarter turn about z the other way: the x axis of the model points down -y.
  EXPECT_NEAR(object.modelMatrix[1], -1.0f, 1e-6);
  EXPECT_EQ(object.updateFlag, 1);
}

// Flags take "not exactly 0" as true.
TEST_F(ObjectCommandTest, SwitchesFollowTheirFlags) {
  // lighted writes the opposite of its flag into unlit. In drawmode, -0.0 compares equal to 0, so
  // it picks GL_LINES.
  EXPECT_EQ(object.unlit, 1) << "new objects are unlit";
  send("lighted", 1.0f);
  EXPECT_EQ(object.unlit, 0);
  send("lighted", 0.0f);
  EXPECT_EQ(object.unlit, 1);
  send("lighted", 0.25f);
  EXPECT_EQ(object.unlit, 0);

  const struct {
    float value;
    GLenum mode;
  } modes[] = {{0.0f, GL_LINES}, {1.0f, GL_TRIANGLES}, {-0.0f, GL_LINES}, {0.5f, GL_TRIANGLES}};
  for (const auto& row : modes) {
    send("drawmode", row.value);
    EXPECT_EQ(object.drawMode, row.mode) << row.value;
  }

  // Each word is paired with the field it writes through a member pointer. An argument of 0.1
  // storing 1 shows that these flags are not truncated the way active's argument is.
  const struct {
    const char* name;
    uint8_t cObject::*field;
  } flags[] = {{"smooth", &cObject::smooth}, {"fog", &cObject::fog},      {"lmmode", &cObject::lightmapModulate},
               {"envmode", &cObject::envAdd}, {"test", &cObject::cullTest}, {"mask", &cObject::depthWrite},
               {"transp", &cObject::alphaTest}, {"alpha", &cObject::transparent}};
  for (const auto& flag : flags) {
    send(flag.name, 0.0f);
    EXPECT_EQ(object.*flag.field, 0) << flag.name;
    send(flag.name, 0.1f);
    EXPECT_EQ(object.*flag.field, 1) << flag.name;
  }
}

// Arguments are from, to and the value written. For example, -2..1 is clamped to 0..1 and writes
// vertex 0 only, and 3..99 stops after vertex 4. y_array writes y, so the x values checked stay
// unchanged.
TEST_F(ObjectCommandTest, ArrayEditsCoverFromUpToButNotIncludingTo) {
  const struct {
    const char* name;
    float from, to;
    std::vector<float> xs;
  } rows[] = {
      {"x_array", 5.0f, 5.0f, {0, 1, 2, 3, 4}},   // empty range
      {"x_array", 3.0f, 1.0f, {0, 1, 2, 3, 4}},   // backwards
      {"x_array", 0.0f, 3.0f, {9, 9, 9, 3, 4}},
      {"x_array", 3.0f, 99.0f, {0, 1, 2, 9, 9}},  // stops at the vertex count
      {"x_array", -2.0f, 1.0f, {9, 1, 2, 3, 4}},
      {"y_array", 0.0f, 5.0f, {0, 1, 2, 3, 4}},   // another axis
      {"x_array", -4e9f, 4e9f, {9, 9, 9, 9, 9}},  // clamped to the vertices before the walk
  };
  for (const auto& row : rows) {
    buildMesh(object);
    send(row.name, row.from, row.to, 9.0f);
    EXPECT_EQ(xOfGroupZero(), row.xs) << row.name << " " << row.from << ".." << row.to;
  }
  // z_array over 1..2 writes the z of vertex 1, which is element 1*3+2.
  buildMesh(object);
  send("z_array", 1.0f, 2.0f, -4.0f);
  EXPECT_EQ(object.groups[0].positions[1 * 3 + 2], -4.0f);
  EXPECT_EQ(object.groups[1].positions[1 * 3 + 2], 0.0f) << "group 0 only";
}

// Arguments are the vertex index, then x, y and z. Vertex 4 occupies elements 12..14, and y_value
// on vertex 2 writes element 7. Index 5 equals the vertex count and is refused, as are -1 and 1e9,
// so the whole array is compared unchanged.
TEST_F(ObjectCommandTest, SingleVertexEditsIgnoreIndicesOutsideGroupZero) {
  send("vertex", 4.0f, 7.0f, 8.0f, 9.0f);
  EXPECT_EQ(object.groups[0].positions[12], 7.0f);
  EXPECT_EQ(object.groups[0].positions[14], 9.0f);
  send("y_value", 2.0f, -1.0f);
  EXPECT_EQ(object.groups[0].positions[7], -1.0f);
  const std::vector<float> before = object.groups[0].positions;
  for (float index : {5.0f, -1.0f, 1e9f}) {
    send("vertex", index, 1.0f, 1.0f, 1.0f);
    send("x_value", index, 1.0f);
  }
  EXPECT_EQ(object.groups[0].positions, before);
  // The bounding boxes are left as they were until something recomputes them.
  EXPECT_EQ(object.boxLocal[1][0], 4.0f);
}

// ARB programs cannot be removed by command; the GLSL program clamps to -1.
TEST_F(ObjectCommandTest, ProgramWordsPickTheirTarget) {
  // Rows are cumulative because the object is never reset. A negative vprog or fprog leaves the
  // earlier number in place. "shader" sets the vertex program. "fprogvprog" contains both words
  // but changes only the fragment program.
  const struct {
    const char* name;
    float program;
    int32_t vertex, fragment, glsl;
  } rows[] = {
      {"vprog", 5.0f, 5, -1, -1},  {"vprog", -1.0f, 5, -1, -1}, {"shader", 6.0f, 6, -1, -1},
      {"fprog", 7.0f, 6, 7, -1},   {"fprog", -3.0f, 6, 7, -1},  {"glsl", 4.0f, 6, 7, 4},
      {"glsl", -1.0f, 6, 7, -1},   {"glsl", 2.0f, 6, 7, 2},     {"glsl", -5.0f, 6, 7, -1},
      {"fprogvprog", 8.0f, 6, 8, -1},
  };
  for (const auto& row : rows) {
    send(row.name, row.program);
    EXPECT_EQ(object.vertexProgram, row.vertex) << row.name << " " << row.program;
    EXPECT_EQ(object.fragmentProgram, row.fragment) << row.name << " " << row.program;
    EXPECT_EQ(object.glslProgram, row.glsl) << row.name << " " << row.program;
  }
  // With arbPrograms at 0, vprog leaves the vertex program at the 6 set earlier.
  engine->arbPrograms = 0;
  send("vprog", 9.0f);
  EXPECT_EQ(object.vertexProgram, 6) << "no ARB programs on this context";
}

// Arguments are group, surface and value. Each outside pair misses: group 2 of two, surface 2 of
// two, surface 1 of group 1's single surface, and negative or huge indices.
TEST_F(ObjectCommandTest, SurfaceColoursNeedAGroupAndSurfaceThatExist) {
  const struct {
    float group, surface;
  } outside[] = {{2, 0}, {-1, 0}, {0, 2}, {1, 1}, {0, -1}, {1e9f, 0}};
  for (const char* word : {"matcolr", "matcolg", "matcolb", "matcola"}) {
    for (const auto& at : outside) send(word, at.group, at.surface, 0.1f);
  }
  for (const cSurface& surface : object.groups[0].surfaces) {
    for (float channel : surface.diffuse) EXPECT_EQ(channel, 0.5f);
  }
  EXPECT_EQ(object.transparent, 0);

  // matcolg writes channel 1 and matcola writes channel 3. An alpha of 0.75 marks surface 1 and
  // the object transparent, while surface 0 stays opaque.
  send("matcolg", 0.0f, 1.0f, 0.25f);
  send("matcola", 0.0f, 1.0f, 0.75f);
  const cSurface& second = object.groups[0].surfaces[1];
  EXPECT_EQ(second.diffuse[0], 0.5f);
  EXPECT_EQ(second.diffuse[1], 0.25f);
  EXPECT_EQ(second.diffuse[3], 0.75f);
  EXPECT_EQ(second.transparent, 1);
  EXPECT_EQ(object.groups[0].surfaces[0].transparent, 0);
  EXPECT_EQ(object.transparent, 1);
}

// Scaling twice by 2 takes vertex 4 from 4 to 8 to 16. boxLocal's max x of 16 shows the boxes were
// recomputed after each scale.
TEST_F(ObjectCommandTest, ScaleMultipliesTheMeshEachTime) {
  send("scale", 2.0f);
  send("scale", 2.0f);
  EXPECT_EQ(xOfGroupZero(), (std::vector<float>{0, 4, 8, 12, 16}));
  EXPECT_EQ(object.boxLocal[1][0], 16.0f);
}

// Slot 5 is empty: a word of the table is accepted and changes nothing anywhere; a word the
// table does not have is reported as on an occupied slot.
TEST_F(ObjectCommandTest, CommandsToAnEmptySlotAreIgnoredButUnknownWordsAreReported) {
  // Slots 5, -1, 999 and 1e30 hold no object.
  for (float slot : {5.0f, -1.0f, 999.0f, 1e30f}) {
    EXPECT_EQ(send("position", 1.0f, 2.0f, 3.0f, 0.0f, slot), 0) << slot;
    EXPECT_NE(send("nosuchword", 1.0f, 0.0f, 0.0f, 0.0f, slot), 0) << slot;
  }
  // objectCount stays at 4, one past the occupied slot, so no empty-slot command added an object.
  EXPECT_EQ(object.position[0], 0.0f);
  EXPECT_EQ(engine->objectCount, kSlot + 1);
  EXPECT_NE(send("nosuchword"), 0) << "an occupied slot reports a name without a word";
}

}  // namespace
