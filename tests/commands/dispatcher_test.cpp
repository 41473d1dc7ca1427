// The kind table: unknown kinds, target resolution for pooled and single-instance kinds, and the
// lifecycle kinds, all without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "command_test_support.h"
#include "bake/radiosity.h"
#include "commands/dispatcher.h"
#include "commands/script_runner.h"
#include "core/pools.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "entities/skybox.h"
#include "entities/water.h"

namespace {

class DispatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    engine = makeBareEngine();
    runner.engine = engine.get();
  }

  int dispatch(int kind, const char* name, float index, int32_t& result, float a1 = 0.0f) {
    cCommandValues values;
    values.index = index;
    values.args[0] = a1;
    result = 12345;
    return dispatchCommand(runner, kind, name, values, result);
  }

  std::unique_ptr<cEngine> engine;
  cScriptRunner runner;
  int marker = 0;  // stands in for an entity record; the dispatcher never reads it
};

TEST_F(DispatcherTest, KindsOutsideTheTableAreIgnored) {
  for (int kind : {17, 18, 49, 54, 98, 99, 100, 200, 255, -1}) {
    int32_t result = 0;
    EXPECT_EQ(dispatch(kind, "stop", 0.0f, result), 0) << kind;
    EXPECT_EQ(result, 0) << kind;
  }
  EXPECT_EQ(engine->running, 1);
}

struct cPooledKind {
  int kind;
  PoolKind pool;
};
const cPooledKind kPooledKinds[] = {
    {1, PoolKind::Object}, {2, PoolKind::Texgfx}, {3, PoolKind::Water},  {4, PoolKind::Particle},
    {5, PoolKind::Flare},  {6, PoolKind::Light},  {8, PoolKind::Framer}, {9, PoolKind::Deform},
    {13, PoolKind::Shadow}, {14, PoolKind::Csg},  {15, PoolKind::Fluid},
};

// Out of range, not a number or an empty slot: a word of the kind's table is ignored with
// result 0; a word it does not have is reported as for a filled slot, since whether a word exists
// does not depend on the target.
TEST_F(DispatcherTest, PooledKindsIgnoreRecordsWithoutATargetButNotUnknownWords) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const cPooledKind& k : kPooledKinds) {
    const int capacity = poolRange(k.pool).capacity;
    for (float index : {-1.0f, 0.0f, 0.9f, float(capacity - 1), float(capacity), 1e30f, -1e30f, nan}) {
      int32_t result = 0;
      EXPECT_EQ(dispatch(k.kind, "active", index, result), 0) << k.kind << " at " << index;
      EXPECT_EQ(result, 0);
      EXPECT_NE(dispatch(k.kind, "wobble", index, result), 0) << k.kind << " at " << index;
      EXPECT_EQ(result, 0);
    }
  }
}

// A filled slot is a target: a record with a word no table knows reaches the "no word" outcome
// (the stand-in entity is never touched then), and a word the table has acts on it.
TEST_F(DispatcherTest, PooledKindsAddressThePositionInsideTheirRange) {
  for (const cPooledKind& k : kPooledKinds) {
    const cPoolRange& range = poolRange(k.pool);
    const int last = range.capacity - 1;
    engine->slots[range.first + last] = &marker;
    int32_t result = 0;
    EXPECT_NE(dispatch(k.kind, "nosuchword", float(last), result), 0) << k.kind;
    EXPECT_NE(dispatch(k.kind, "nosuchword", float(last) + 0.7f, result), 0) << "integer of the index";
    EXPECT_EQ(result, 0);
    engine->slots[range.first + last] = nullptr;
  }
  // Position 8 of the lights is the first water slot: outside the light range, so the water's
  // record is not the light command's target.
  cWater water;
  engine->slots[poolRange(PoolKind::Water).first] = &water;
  int32_t result = 0;
  EXPECT_EQ(dispatch(6, "active", 8.0f, result), 0);
  EXPECT_EQ(water.active, 0);
  EXPECT_EQ(dispatch(3, "active", 0.0f, result, 1.0f), 0);
  EXPECT_EQ(water.active, 1);
  engine->slots[poolRange(PoolKind::Water).first] = nullptr;
}

TEST_F(DispatcherTest, SingleInstanceKindsActOnTheirOwnSlot) {
  // Kinds with a command table read their record, so they get a real one.
  static cRad baker;
  cSkybox skybox;
  cBloom bloom;
  cBlur blur;
  cGlow glow;
  const struct {
    int kind;
    int slot;
    void* record;
  } kinds[] = {{7, kSkyboxSlot, &skybox}, {10, kBakerSlot, &baker}, {11, kBloomSlot, &bloom},
               {12, kBlurSlot, &blur},    {16, kGlowSlot, &glow}};
  // The sky box takes any other word as the name of its face images: with no sky box there is
  // nothing to load them into, so it ignores every word.
  auto emptySlotOutcome = [](int kind) { return kind == 7 ? 0 : 1; };
  for (const auto& k : kinds) {
    int32_t result = 0;
    EXPECT_EQ(dispatch(k.kind, "nosuchword", 0.0f, result) != 0, emptySlotOutcome(k.kind)) << "empty slot " << k.slot;
    engine->slots[k.slot] = k.record;
    EXPECT_NE(dispatch(k.kind, "nosuchword", 5.0f, result), 0) << "filled slot " << k.slot;
    for (const auto& other : kinds) {
      if (other.kind == k.kind) continue;
      EXPECT_EQ(dispatch(other.kind, "nosuchword", 0.0f, result) != 0, emptySlotOutcome(other.kind))
          << "kind " << other.kind;
    }
    engine->slots[k.slot] = nullptr;
  }
}

TEST_F(DispatcherTest, LifecycleKindsAnswerByClassAndQueryName) {
  struct Row { int kind; const char* name; float x; int32_t expected; int status; };
  engine->viewTranslate[0] = -100.0f;  // the camera at x = 100
  engine->pointerState = 38;
  const Row rows[] = {
      {52, "cParticle", -1.0f, 0, 0},   // the first particle position
      {53, "cParticle", 0.0f, 0, 0},    // a new system is off
      {52, "cBloom", 0.0f, 1, 0},       // a single effect: 1 when made
      {52, "cSpaceship", 0.0f, 0, 1},   // not a class: not handled
      {51, "cFlare", 3.0f, 1, 0},       // nothing to delete still answers 1
      {51, "cObject", 5000.0f, 1, 0},   // outside the range: like an empty slot
      {53, "cObject", 0.0f, 0, 0},      // empty slot
      {53, "cCamPX", 0.0f, -100, 0},
      {53, "keystate", 38.0f, 1, 0},
      {53, "keystate", 40.0f, 0, 0},
      {53, "cObjPX", 2.0f, 0, 0},
      {53, "nothing", 0.0f, 0, 1},
      {50, "../etc/passwd", 0.0f, -1, 1},  // names that leave the data directory are not found
      {50, "no_such_file", 0.0f, -1, 1},   // not found is never 0, a valid object position
  };
  for (const Row& row : rows) {
    int32_t result = 77;
    EXPECT_EQ(dispatch(row.kind, row.name, row.x, result), row.status) << row.kind << " " << row.name;
    if (row.status == 0 || row.kind == 50) {
      EXPECT_EQ(result, row.expected) << row.kind << " " << row.name;
    }
  }
  int32_t result = 0;
  EXPECT_EQ(dispatch(51, "cParticle", 0.0f, result), 0);  // the system made above
  EXPECT_EQ(engine->particleCount, 0);
  EXPECT_EQ(dispatch(51, "cBloom", 0.0f, result), 0);
  EXPECT_EQ(engine->slots[kBloomSlot], nullptr);
}

TEST_F(DispatcherTest, SceneKindReportsANameWithoutAnyWord) {
  int32_t result = 0;
  for (const char* name : {"bogus", "", "STOP", "fo v", "spin"}) {
    EXPECT_NE(dispatch(0, name, 1.0f, result), 0) << name;
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(engine->running, 1);
}

}  // namespace
