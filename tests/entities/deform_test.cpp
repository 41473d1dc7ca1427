// Deforms without drawing: the kind-9 commands and the new/delete/status rows, the object after n
// intervals of the engine clock (scale, colour, angles, position) at different pass rates, a
// deform whose object goes away, and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_passes.h"
#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/lifecycle_commands.h"
#include "core/pools.h"
#include "entities/deform.h"
#include "entities/grid_fixture.h"
#include "scene/object.h"

namespace {

using Floats = std::vector<float>;

constexpr float kMesh[9] = {1, 2, 3, -1, 4, -2, 2, -3, 5};

struct DeformTest : ::testing::Test {
  std::unique_ptr<cEngine> engine = makeBareEngine();

  void TearDown() override {
    deleteAllDeforms(*engine);
    for (int p = 0; p < engine->objectCount; ++p) deleteObject(*engine, p);
  }

  int32_t lifecycleCall(LifecycleTable table, const char* name, float x) {
    return lifecycleResult(*engine, table, name, x);
  }
  int32_t newDeform(float object) { return lifecycleCall(newCommands, "cDeform", object); }
  int32_t status(const char* query, float x) { return lifecycleCall(statusCommands, query, x); }

  int command(int position, const char* name, const Floats& args = {}) {
    int32_t result = 0;
    void* entity = deformAt(*engine, position);
    const int handled = kindCommand(*engine, deformCommands, entity, position, name, args.data(), args.size(), result);
    EXPECT_EQ(result, 0) << name;
    return handled;
  }

  // An active object with one triangle in one group with two surfaces of grey diffuse colour.
  int addObject() {
    const int position = firstFreePosition(*engine, PoolKind::Object);
    cObject* object = new cObject;
    object->engine = engine.get();
    object->active = 1;
    setGroupCount(*object, 1);
    cMeshGroup& group = object->groups[0];
    setVertexCount(group, 3);
    std::copy(kMesh, kMesh + 9, group.positions.begin());
    setSurfaceCount(group, 2);
    for (cSurface& surface : group.surfaces) {
      setTriangleCount(surface, 1);
      surface.indices = {0, 1, 2};
      const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
      std::copy(grey, grey + 4, surface.diffuse);
    }
    computeBoundingBoxes(*object);
    updateTransform(*object);
    occupyPosition(*engine, PoolKind::Object, position, object);
    return position;
  }

  void passAt(uint32_t tick) {
    engine->nowTick = tick;
    updateEntities(*engine);
  }
};

// nowTick is 9000 at creation, so a new deform's first step falls at 9000 plus the default
// interval of 10, which is the nextTick of 9010 checked below.
TEST_F(DeformTest, NewDeleteAndStatusRows) {
  engine->nowTick = 9000;
  EXPECT_EQ(newDeform(3.8f), 0);
  // 70000 does not fit the 16-bit object field and is stored as 32767, as the second new row
  // shows; 3.8 above is truncated to 3.
  EXPECT_EQ(newDeform(70000.0f), 1);
  const cDeform& d = *deformAt(*engine, 0);
  EXPECT_EQ(d.object, 3);
  EXPECT_EQ(deformAt(*engine, 1)->object, 32767) << "16 bits, saturated";
  EXPECT_EQ(d.interval, 10);
  EXPECT_EQ(d.nextTick, 9010u);
  EXPECT_EQ(d.active, 0);
  EXPECT_FLOAT_EQ(d.morphSpeed, 0.25f);
  EXPECT_EQ(Floats(d.scale, d.scale + 3), (Floats{1, 1, 1}));
  EXPECT_EQ(Floats(d.colourStep, d.colourStep + 4), (Floats{1, 1, 1, 1}));
  EXPECT_EQ(d.scaling + d.colouring + d.spinning + d.moving + d.morphing, 0);
  // The status row is 1 only for an active deform at an occupied position. A new deform starts
  // inactive, so it reads 0 until "active" 1 is sent.
  EXPECT_EQ(status("cDeform", 0), 0);
  command(0, "active", {1});
  EXPECT_EQ(status("cDeform", 0), 1);
  for (float x : {2.0f, -1.0f, 999.0f}) EXPECT_EQ(status("cDeform", x), 0) << x;
  // Delete answers 1 for the occupied position 0 and also for the empty position 5 and for -1 and
  // 999, which are outside the pool.
  for (float x : {0.0f, 5.0f, -1.0f, 999.0f}) EXPECT_EQ(lifecycleCall(deleteCommands, "cDeform", x), 1);
  EXPECT_EQ(deformAt(*engine, 0), nullptr);
  // Position 1 is still occupied, so the counter stays at 2 even though position 0 below it is now
  // empty.
  EXPECT_EQ(engine->deformCount, 2);
  EXPECT_EQ(command(1, "wobble"), 1) << "no word: not handled";
}

// "spin" 0 0 10, "position" 1 0 1, "blend" 0.1 0 -0.05 -0.01 and "scale" 0 1 1 0.1, every 20 ms:
// after n steps the rotation z is -10n, the position (n, 0, -n), the colour the start plus n colour
// steps, the X factor stays 0 and Y and Z grow by 0.1 a step, compounding on the vertices.
TEST_F(DeformTest, AfterNIntervalsTheObjectHasTakenNSteps) {
  // With n = 6 steps of 20 ms, the expected values in the checks below are -60 for rotation z, (6,
  // 0, -6) for position and 0.5 + 0.6 for diffuse red.
  const int n = 6;
  float grown = 1.0f;
  // Y and Z grow by 0.1 before each step multiplies the vertices, so step k scales by 1 + 0.1k:
  // 1.1 × 1.2 × 1.3 × 1.4 × 1.5 × 1.6 ≈ 5.766.
  for (int k = 1; k <= n; ++k) grown *= 1.0f + 0.1f * float(k);
  // At 120 ms the loop passes only at tick 1000, so all six steps due by tick 1120 are taken in
  // the single pass at 1120. Every rate must still end with exactly n steps.
  for (uint32_t passEvery : {1u, 7u, 20u, 33u, 120u}) {
    SCOPED_TRACE("a pass every " + std::to_string(passEvery) + " ms");
    const int o = addObject();
    const int d = newDeform(float(o));
    // The two-value form sets both the object and the step interval of 20 ms.
    command(d, "object", {float(o), 20});
    command(d, "spin", {0, 0, 10});
    command(d, "position", {1, 0, 1});
    command(d, "blend", {0.1f, 0, -0.05f, -0.01f});
    command(d, "scale", {0, 1, 1, 0.1f});
    // Setting the clock before "active" makes the steps due at 1020, 1040 and so on up to 1120.
    engine->nowTick = 1000;
    command(d, "active", {1});
    for (uint32_t t = 1000; t < 1000 + n * 20; t += passEvery) passAt(t);
    passAt(1000 + n * 20);
    passAt(1000 + n * 20 + 19);  // not yet the next step

    EXPECT_EQ(status("cObjRZ", float(o)), -10 * n);
    EXPECT_EQ(status("cObjRX", float(o)), 0);
    EXPECT_EQ(status("cObjPX", float(o)), n);
    EXPECT_EQ(status("cObjPY", float(o)), 0);
    EXPECT_EQ(status("cObjPZ", float(o)), -n);
    const cObject& object = *objectAt(*engine, o);
    // Element 12 of the column-major model matrix is the X translation, 6 after six unit moves.
    EXPECT_EQ(object.modelMatrix[12], float(n)) << "transform rebuilt";
    for (const cSurface& surface : object.groups[0].surfaces) {
      EXPECT_NEAR(surface.diffuse[0], 0.5f + 0.1f * n, 1e-5f);
      EXPECT_NEAR(surface.diffuse[1], 0.5f, 1e-5f);
      EXPECT_NEAR(surface.diffuse[2], 0.5f - 0.05f * n, 1e-5f);
      EXPECT_NEAR(surface.diffuse[3], 1.0f - 0.01f * n, 1e-5f);
      EXPECT_EQ(surface.transparent, 1) << "an alpha below 1 is drawn as transparent";
    }
    const cDeform& deform = *deformAt(*engine, d);
    // Because the X factor stays 0, each vertex X becomes 0 after the first step, as the loop
    // below checks.
    EXPECT_EQ(deform.scale[0], 0.0f) << "a zero factor does not grow";
    EXPECT_NEAR(deform.scale[1], 1.0f + 0.1f * n, 1e-5f);
    const std::vector<float>& p = object.groups[0].positions;
    for (int v = 0; v < 3; ++v) {
      EXPECT_EQ(p[size_t(v * 3)], 0.0f);
      EXPECT_NEAR(p[size_t(v * 3 + 1)], kMesh[v * 3 + 1] * grown, 1e-3f);
      EXPECT_NEAR(p[size_t(v * 3 + 2)], kMesh[v * 3 + 2] * grown, 1e-3f);
    }
    // The cleanup runs inside the loop, so each pass rate starts with a fresh object and deform at
    // the positions the previous run freed.
    deleteAllDeforms(*engine);
    deleteObject(*engine, o);
  }
}

TEST_F(DeformTest, UnitScaleKeepsTheSizeAndFadingGoesBelowZero) {
  const int o = addObject();
  const int d = newDeform(float(o));
  command(d, "scale", {1, 1, 1, 0});
  command(d, "blend", {0, 0, 0, -0.3f});
  engine->nowTick = 0;
  command(d, "active", {1});
  // From tick 0 with the default interval of 10 ms, a pass at tick 40 takes four steps. Alpha
  // becomes 1 - 4 × 0.3 = -0.2, while a factor of 1 with growth 0 leaves every vertex exactly as
  // in kMesh.
  passAt(40);  // four steps of 10 ms
  const cObject& object = *objectAt(*engine, o);
  EXPECT_EQ(object.groups[0].positions, Floats(kMesh, kMesh + 9));
  EXPECT_NEAR(object.groups[0].surfaces[1].diffuse[3], 1.0f - 1.2f, 1e-5f) << "no stop at 0";
}

TEST_F(DeformTest, DeletedObjectStopsTheDeformAndSwitchedOffObjectsPauseIt) {
  const int o = addObject();
  const int d = newDeform(float(o));
  command(d, "position", {1, 0, 0});
  engine->nowTick = 0;
  command(d, "active", {1});
  // Steps are due at 10, 20 and 30, so the X position is 3.
  passAt(30);
  EXPECT_EQ(status("cObjPX", float(o)), 3);

  // Switched off for a while: the steps of that time are not made up afterwards.
  objectAt(*engine, o)->active = 0;
  for (uint32_t t = 40; t <= 500; t += 10) passAt(t);
  objectAt(*engine, o)->active = 1;
  // The schedule kept advancing during the pause without moving the object. Nothing is due at 505,
  // and the step due at 510 moves X from 3 to 4.
  passAt(505);
  EXPECT_EQ(status("cObjPX", float(o)), 3);
  passAt(510);
  EXPECT_EQ(status("cObjPX", float(o)), 4);

  deleteObject(*engine, o);
  passAt(600);
  EXPECT_EQ(status("cDeform", float(d)), 0) << "stopped";
  // The new object takes the freed slot, but the stopped deform does not act on it.
  const int again = addObject();
  ASSERT_EQ(again, o);
  passAt(700);
  EXPECT_EQ(status("cObjPX", float(again)), 0) << "the new object in the slot is left alone";
}

TEST_F(DeformTest, BadValuesAreRefused) {
  const int o = addObject();
  const int d = newDeform(float(o));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Bad {
    const char* word;
    Floats args;
  };
  const Bad bad[] = {
      {"speed", {0}},          {"speed", {-4}},           {"speed", {nan}},          {"object", {float(o), -3}},
      {"spin", {nan, 0, 0}},   {"position", {0, inf, 0}}, {"blend", {0, 0, 0, nan}}, {"scale", {1, 1, 1, -inf}},
  };
  // Each bad row names a known word, so it returns 0 (matched), yet it changes nothing. The checks
  // that follow show the default interval and no motion switches set.
  for (const Bad& b : bad) EXPECT_EQ(command(d, b.word, b.args), 0) << b.word;
  const cDeform& deform = *deformAt(*engine, d);
  EXPECT_EQ(deform.interval, 10);
  EXPECT_EQ(deform.spinning + deform.moving + deform.colouring + deform.scaling, 0);
  command(d, "speed", {25});
  EXPECT_EQ(deform.interval, 25);
  // The object number is accepted even though no object sits at 3. The interval of 40000 is
  // saturated to 16 bits.
  command(d, "object", {3, 40000});
  EXPECT_EQ(deform.object, 3);
  EXPECT_EQ(deform.interval, 32767) << "16 bits, saturated";
}

TEST_F(DeformTest, ObjectWithoutAnIntervalKeepsTheIntervalWithoutALogLine) {
  const int o = addObject();
  // The deform starts without an object (-1), and its interval is first set to 25 so the later
  // check can tell whether the one-value form touched it.
  const int d = newDeform(-1.0f);
  command(d, "speed", {25});
  cLogCapture log("deform_object_one_value.log");
  command(d, "object", {float(o)});  // the one-value form: A2 stays 0
  EXPECT_EQ(log.lines(), 0) << log.text();
  const cDeform& deform = *deformAt(*engine, d);
  EXPECT_EQ(deform.object, o);
  EXPECT_EQ(deform.interval, 25);
}

}  // namespace
