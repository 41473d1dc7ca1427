// Particle systems without drawing: the pool through the new, delete and status tables, the
// kind-4 command table (word order, argument conversions, refused values) and the settings
// functions the commands call.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/lifecycle_commands.h"
#include "commands/script_runner.h"
#include "core/pools.h"
#include "entities/particles.h"

namespace {

using Floats = std::vector<float>;

// The helpers copy the first three or four floats of a fixed array into a vector, so a whole
// colour or vector compares in one EXPECT_EQ and prints on failure. The caller must pass at least
// that many elements.
Floats three(const float* v) { return Floats(v, v + 3); }
Floats four(const float* v) { return Floats(v, v + 4); }

// Each test gets its own bare engine. TearDown empties the particle pool before the engine member
// is destroyed.
struct ParticlesTest : ::testing::Test {
  std::unique_ptr<cEngine> engine = makeBareEngine();
  // The object pointer is null because the new, delete and status tables find a system by
  // values.index, not through the target.
  cCommandTarget lifecycle{engine.get(), nullptr};

  void TearDown() override { deleteAllParticles(*engine); }

  // The result is preset to -99 so a table that never writes it shows up. The table's own return
  // must be 0, meaning the word matched. The caller gets the result value: a position from new, 1
  // from delete, the active flag from status.
  int32_t lifecycleCall(int (*table)(const cCommandTarget&, const char*, const cCommandValues&, int32_t&),
                        const char* name, float x) {
    cCommandValues values;
    values.index = x;
    int32_t result = -99;
    EXPECT_EQ(table(lifecycle, name, values, result), 0) << name;
    return result;
  }
  int32_t newSystem(float x) { return lifecycleCall(newCommands, "cParticle", x); }
  int32_t deleteSystem(float x) { return lifecycleCall(deleteCommands, "cParticle", x); }
  int32_t status(float x) { return lifecycleCall(statusCommands, "cParticle", x); }

  // Runs a kind-4 command on `system`; returns the table's status (0 = a word matched).
  int command(cParticle& system, const char* name, Floats args = {}) {
    // The target points straight at the given system. Commands therefore reach systems that are
    // not in the pool too, as the table-order test relies on.
    cCommandTarget target{engine.get(), &system};
    cCommandValues values;
    // Only the first four values are copied; longer lists are cut, and unset arguments keep
    // cParticle command defaults.
    for (size_t i = 0; i < args.size() && i < 4; ++i) values.args[i] = args[i];
    int32_t result = -99;
    const int status = particleCommands(target, name, values, result);
    // Kind-4 words are expected to leave the result at 0. What the test checks is the returned
    // status.
    EXPECT_EQ(result, 0) << name;
    return status;
  }
};

// ---- pool and lifecycle rows ----

TEST_F(ParticlesTest, NewCreatesInTheFirstFreePositionWithDefaultsAndTheEmitter) {
  // With nowTick at 7000, the expected nextUpdate is 7000 + 10 = 7010.
  engine->nowTick = 7000;
  // The value is the emitter object (3.9 truncates to 3), not a position. Systems land in the
  // first free position whatever X is, so 12.0 still gets position 2.
  EXPECT_EQ(newSystem(3.9f), 0);
  EXPECT_EQ(newSystem(-1.0f), 1);
  EXPECT_EQ(newSystem(12.0f), 2);
  EXPECT_EQ(engine->particleCount, 3);
  // Particle systems occupy the engine's shared slots from poolRange(PoolKind::Particle).first on.
  // Position 1 is therefore slot first + 1.
  EXPECT_EQ(engine->slots[poolRange(PoolKind::Particle).first + 1], particleAt(*engine, 1));

  const cParticle& p = *particleAt(*engine, 0);
  EXPECT_EQ(p.object, 3);  // X truncated
  EXPECT_EQ(particleAt(*engine, 1)->object, -1);
  EXPECT_EQ(p.engine, engine.get());
  EXPECT_EQ(p.nextUpdate, 7010u);
  EXPECT_EQ(p.total, 50);
  ASSERT_EQ(p.particles.size(), 50u);
  for (const cParticleElement& e : p.particles) EXPECT_EQ(e.lifeLeft, 0);
  EXPECT_EQ(p.size, 10.0f);
  EXPECT_EQ(p.life, 20);
  EXPECT_EQ(p.speed, 10);
  EXPECT_EQ(p.rampStep, 1);
  EXPECT_EQ(p.cursor, 0);
  EXPECT_EQ(p.depthTest, 1);
  EXPECT_EQ(p.blend, 1);
  EXPECT_EQ(p.dead, 1);
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(four(p.rgb1), (Floats{1, 1, 1, 1}));
  EXPECT_EQ(four(p.rgb2), (Floats{0, 0, 0, 1}));
  EXPECT_EQ(p.emitCount, 0);

  // Deleting the middle keeps the counter; the hole is reused first.
  EXPECT_EQ(deleteSystem(1.0f), 1);
  // Deleting position 1 leaves a hole but keeps the counter at 3. The counter only drops when the
  // top position goes, as the delete of position 2 below lowers it to 2.
  EXPECT_EQ(particleAt(*engine, 1), nullptr);
  EXPECT_EQ(engine->particleCount, 3);
  EXPECT_EQ(newSystem(-1.0f), 1);
  EXPECT_EQ(deleteSystem(2.0f), 1);
  EXPECT_EQ(engine->particleCount, 2);
  // Empty and out-of-range positions delete nothing and still answer 1.
  for (float x : {2.0f, -1.0f, 999.0f, 1e30f}) EXPECT_EQ(deleteSystem(x), 1) << x;
  // None of the empty or out-of-range deletes moved the counter.
  EXPECT_EQ(engine->particleCount, 2);
}

TEST_F(ParticlesTest, FullPoolAnswersMinusOneAndAppliesNothing) {
  // createParticle hands out positions 0 to 998 in order, so 999 systems fill the pool.
  for (int i = 0; i < 999; ++i) ASSERT_EQ(createParticle(*engine), i);
  // A full pool answers -1, and the X of 5 is applied to no existing system, as the loop below
  // checks.
  EXPECT_EQ(newSystem(5.0f), -1);
  EXPECT_EQ(engine->particleCount, 999);
  for (int i = 0; i < 999; ++i) ASSERT_EQ(particleAt(*engine, i)->object, -1) << i;
  deleteAllParticles(*engine);
  EXPECT_EQ(engine->particleCount, 0);
  EXPECT_EQ(particleAt(*engine, 0), nullptr);
}

// Status reads the active flag of the addressed system. Empty and out-of-range positions answer 0
// rather than an error.
TEST_F(ParticlesTest, StatusAnswersTheActiveFlagAndZeroForEmptySlots) {
  ASSERT_EQ(newSystem(-1.0f), 0);
  cParticle& p = *particleAt(*engine, 0);
  EXPECT_EQ(status(0.0f), 0);
  command(p, "active", {1});
  EXPECT_EQ(status(0.0f), 1);
  for (float x : {1.0f, -1.0f, 999.0f}) EXPECT_EQ(status(x), 0) << x;
  deleteSystem(0.0f);
  EXPECT_EQ(status(0.0f), 0);
}

// Kind-4 records go through the dispatcher, which picks the pooled system by truncating
// values.index.
TEST_F(ParticlesTest, KindFourRecordsReachTheAddressedSystemOnly) {
  cScriptRunner runner;
  runner.engine = engine.get();
  ASSERT_EQ(createParticle(*engine), 0);
  struct Row {
    float index;
    const char* name;
    int status;       // 0 handled or ignored, 1 not handled
    float sizeAfter;  // of system 0
  };
  const Row rows[] = {
      {0.0f, "size", 0, 4.0f},
      {0.9f, "size", 0, 4.0f},   // position 0 after truncation
      {1.0f, "size", 0, 10.0f},  // empty slot: ignored
      {-1.0f, "size", 0, 10.0f},
      {999.0f, "size", 0, 10.0f},
      {0.0f, "sizzle", 1, 10.0f},  // no word of the table: not handled
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.index));
    // The size is reset before each row, so each row's sizeAfter depends on that row alone.
    particleAt(*engine, 0)->size = 10.0f;
    cCommandValues values;
    values.index = row.index;
    // A matched "size" sets 4, so sizeAfter 4 shows the command reached system 0.
    values.args[0] = 4.0f;
    int32_t result = -99;
    // Empty or out-of-range positions still answer 0. Only a name containing no table word answers
    // 1.
    EXPECT_EQ(dispatchCommand(runner, 4, row.name, values, result), row.status);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(particleAt(*engine, 0)->size, row.sizeAfter);
  }
}

// ---- the command table ----

TEST_F(ParticlesTest, EveryWordSetsItsFieldWithItsConversion) {
  ASSERT_EQ(createParticle(*engine), 0);
  struct Row {
    const char* name;
    Floats args;
    std::function<bool(const cParticle&)> holds;
  };
  // The rows run in order on one system, so each check sees what earlier rows left. "test" 5 keeps
  // the 0 set just before, and "offset" works on entry 0 made by "add". Conversions seen here:
  // truncation toward zero (0.5 becomes 0, -2.7 becomes -2), clamping to 32767, volume doubled,
  // position z negated, "space" inverted, and alpha forced to 1. "dead" and "casual" treat 0.5 as
  // true.
  const Row rows[] = {
      {"active", {2.5f}, [](const cParticle& p) { return p.active == 1; }},
      {"active", {0.5f}, [](const cParticle& p) { return p.active == 0; }},  // int of 0.5 is 0
      {"total", {7.9f}, [](const cParticle& p) { return p.total == 7 && p.particles.size() == 7; }},
      {"total", {1e9f}, [](const cParticle& p) { return p.total == 32767 && p.particles.size() == 32767; }},
      {"total", {0.0f}, [](const cParticle& p) { return p.total == 0 && p.particles.empty(); }},
      {"rgb1", {0.1f, 0.2f, 0.3f, 0.4f},  // alpha is always 1
       [](const cParticle& p) { return four(p.rgb1) == Floats{0.1f, 0.2f, 0.3f, 1}; }},
      {"rgb2", {0.5f, 0.6f, 0.7f, 0.8f},
       [](const cParticle& p) { return four(p.rgb2) == Floats{0.5f, 0.6f, 0.7f, 1}; }},
      {"size", {2.5f}, [](const cParticle& p) { return p.size == 2.5f; }},
      {"test", {0.0f}, [](const cParticle& p) { return p.depthTest == 0; }},
      {"test", {5.0f}, [](const cParticle& p) { return p.depthTest == 0; }},  // not a mode: unchanged
      {"test", {1.7f}, [](const cParticle& p) { return p.depthTest == 1; }},
      {"test", {-1.0f}, [](const cParticle& p) { return p.depthTest == 1; }},
      {"blend", {0.9f}, [](const cParticle& p) { return p.blend == 0; }},
      {"blend", {-3.0f}, [](const cParticle& p) { return p.blend == 1; }},
      {"texture", {3.9f}, [](const cParticle& p) { return p.texture == 3; }},
      {"life", {40.6f}, [](const cParticle& p) { return p.life == 40; }},
      {"life", {1e7f}, [](const cParticle& p) { return p.life == 32767; }},
      {"dead", {0.5f}, [](const cParticle& p) { return p.dead == 1; }},  // a float flag
      {"dead", {0.0f}, [](const cParticle& p) { return p.dead == 0; }},
      {"direct", {1, -2, 3}, [](const cParticle& p) { return three(p.direct) == Floats{1, -2, 3}; }},
      {"accel", {0, -0.5f, 0}, [](const cParticle& p) { return three(p.accel) == Floats{0, -0.5f, 0}; }},
      {"radius", {1.5f}, [](const cParticle& p) { return p.radius == 1.5f; }},
      {"speed", {25.8f}, [](const cParticle& p) { return p.speed == 25; }},
      {"volume", {5, 5, 5}, [](const cParticle& p) { return three(p.volume) == Floats{10, 10, 10}; }},
      {"volume", {0, 0.25f, 3}, [](const cParticle& p) { return three(p.volume) == Floats{0, 0.5f, 6}; }},
      {"casual", {0.5f}, [](const cParticle& p) { return p.casual == 1; }},
      {"space", {0.0f}, [](const cParticle& p) { return p.worldSpace == 1; }},
      {"space", {0.5f}, [](const cParticle& p) { return p.worldSpace == 0; }},
      {"add", {4.9f, 1.2f, 70000}, [](const cParticle& p) {
         // 4.9 gives object 4 and 1.2 gives group 1, while 70000 clamps to vertex 32767. emitCount
         // is 1 because no earlier row added a point, and the new entry's offset starts at zero.
         return p.object == 4 && p.emitCount == 1 && p.emitPoints[0].group == 1 && p.emitPoints[0].vertex == 32767 &&
                three(p.emitOffsets[0]) == Floats{0, 0, 0};
       }},
      {"offset", {0, 1.9f, -2.7f, 40000},
       [](const cParticle& p) { return three(p.emitOffsets[0]) == Floats{1, -2, 32767}; }},
      {"position", {1, 2, 3}, [](const cParticle& p) { return three(p.position) == Floats{1, 2, -3}; }},
      {"rotation", {10, 20, 30}, [](const cParticle& p) { return three(p.rotation) == Floats{10, 20, 30}; }},
  };
  // This is a reference into the pool, so every row's change accumulates on the same system.
  cParticle& p = *particleAt(*engine, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(command(p, row.name, row.args), 0);
    EXPECT_TRUE(row.holds(p));
  }
}

// A name containing several words runs only the word the table checks first. "speedsize" sets size
// and leaves speed at 10, so size is checked before speed. "offsetadd" runs add with object 4 and
// group 9, leaving offset entry 4 untouched.
TEST_F(ParticlesTest, FirstContainedWordWinsInTableOrder) {
  struct Row {
    const char* name;
    Floats args;
    std::function<bool(const cParticle&)> ran;  // what the winning word changed, on a fresh system
  };
  const Row rows[] = {
      {"inactive", {1}, [](const cParticle& s) { return s.active == 1; }},
      {"totalactive", {1}, [](const cParticle& s) { return s.active == 1 && s.total == 50; }},
      {"lifetest", {0}, [](const cParticle& s) { return s.depthTest == 0; }},
      {"rgb12", {0.5f, 0.5f, 0.5f}, [](const cParticle& s) { return s.rgb1[0] == 0.5f && s.rgb2[0] == 0.0f; }},
      {"speedsize", {3}, [](const cParticle& s) { return s.size == 3.0f && s.speed == 10; }},
      {"blendtexture", {0}, [](const cParticle& s) { return s.blend == 0 && s.texture == 0; }},
      {"positionadd", {4, 0, 0}, [](const cParticle& s) { return s.emitCount == 1 && s.position[0] == 0.0f; }},
      {"offsetadd", {4, 9, 0}, [](const cParticle& s) {
         return s.emitCount == 1 && s.emitPoints[0].group == 9 && s.emitOffsets[4][0] == 0.0f;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh system per row, outside the pool, so no row sees another's changes. The engine
    // pointer is set as a pooled system's would be.
    cParticle p;
    p.engine = engine.get();
    EXPECT_EQ(command(p, row.name, row.args), 0);
    EXPECT_TRUE(row.ran(p));
  }
  cParticle p;
  // Both a name with no table word and the empty name answer 1.
  EXPECT_EQ(command(p, "particles", {1}), 1);  // none of the words
  EXPECT_EQ(command(p, "", {1}), 1);
}

TEST_F(ParticlesTest, RefusedValuesChangeNothing) {
  ASSERT_EQ(createParticle(*engine), 0);
  cParticle& p = *particleAt(*engine, 0);
  // The baseline volume becomes {2, 4, 6} after doubling, so a refused row must leave exactly
  // that.
  command(p, "volume", {1, 2, 3});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    Floats args;
  };
  // Life below 1 after truncation, a NaN life, any negative or NaN volume component, and a
  // negative total are all refused whole. No component of a refused volume changes.
  const Row rows[] = {
      {"life", {0.0f}},   {"life", {0.9f}},         {"life", {-3.0f}},  {"life", {nan}},
      {"volume", {-1, 0, 0}}, {"volume", {0, 0, -0.2f}}, {"volume", {2, nan, 2}},
      {"total", {-1.0f}}, {"total", {-1e9f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.args[0]));
    // The data pointer is captured so that a refused total is shown not to rebuild the array at
    // all.
    const cParticleElement* array = p.particles.data();
    EXPECT_EQ(command(p, row.name, row.args), 0);  // recognised, yet refused
    EXPECT_EQ(p.life, 20);
    EXPECT_EQ(three(p.volume), (Floats{2, 4, 6}));
    EXPECT_EQ(p.total, 50);
    EXPECT_EQ(p.particles.data(), array);  // not even reallocated
  }
}

// ---- settings ----

TEST_F(ParticlesTest, SetParticleTotalGivesAFreshArrayOfDeadParticlesAndKeepsTheCursor) {
  cParticle p;
  p.engine = engine.get();
  p.cursor = 30;
  // Index 3 lies inside the 50 elements a default-built system holds.
  p.particles[3].lifeLeft = 9;
  // Setting the total rebuilds the array. Every element comes back with lifeLeft 0, including the
  // one set to 9, while cursor 30 is left as it was even though the array changed.
  EXPECT_TRUE(setParticleTotal(p, 80));
  EXPECT_EQ(p.total, 80);
  ASSERT_EQ(p.particles.size(), 80u);
  for (const cParticleElement& e : p.particles) EXPECT_EQ(e.lifeLeft, 0);
  EXPECT_EQ(p.cursor, 30);
  // A negative total returns false and leaves both the total and the array untouched.
  EXPECT_FALSE(setParticleTotal(p, -5));
  EXPECT_EQ(p.total, 80);
  EXPECT_EQ(p.particles.size(), 80u);
}

// When dead is 0, living particles (lifeLeft 5) take the new start colour. When dead is 1, they
// keep their own.
TEST_F(ParticlesTest, StartColourRecoloursLivingParticlesOnlyWhenTheyAreImmortal) {
  struct Row {
    int32_t dead;
    Floats colourAfter;
  };
  const Row rows[] = {{1, {0.3f, 0.3f, 0.3f, 0.5f}}, {0, {0.1f, 0.2f, 0.3f, 0.4f}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dead);
    cParticle p;
    p.dead = row.dead;
    for (cParticleElement& e : p.particles) {
      e.lifeLeft = 5;
      for (int c = 0; c < 4; ++c) e.colour[c] = c == 3 ? 0.5f : 0.3f;
    }
    setStartColour(p, 0.1f, 0.2f, 0.3f, 0.4f);
    // rgb1 takes all four values here, alpha included, unlike the "rgb1" command, which forces
    // alpha to 1.
    EXPECT_EQ(four(p.rgb1), (Floats{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(four(p.particles[0].colour), row.colourAfter);
    EXPECT_EQ(four(p.particles[49].colour), row.colourAfter);
  }
}

TEST_F(ParticlesTest, EmitSingleBearsOneParticleByHandAtTheEmitterOffset) {
  cParticle p;
  p.engine = engine.get();
  p.position[0] = 10.0f;
  p.position[1] = 20.0f;
  p.position[2] = -30.0f;
  p.life = 4;
  setStartColour(p, 1.0f, 0.5f, 0.0f, 1.0f);
  cParticleElement& e = p.particles[7];
  e.vel[0] = 3.0f;
  e.force[1] = 9.0f;

  // Indices outside 0 to 49 are refused and single stays 0.
  for (int index : {-1, 50, 1000}) {
    emitSingle(p, index, 1, 2, 3);
    EXPECT_EQ(p.single, 0) << index;
  }
  emitSingle(p, 7, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(p.single, 1);
  // The particle is placed at the system position plus the given offset: (10+1, 20+2, -30+3) =
  // (11, 22, -27).
  EXPECT_EQ(three(e.pos), (Floats{11, 22, -27}));
  // lifeLeft falls between 1 and life, which is 4 here.
  EXPECT_GE(e.lifeLeft, 1);
  EXPECT_LE(e.lifeLeft, 4);
  EXPECT_EQ(e.vel[0], 3.0f);  // the velocity is left as it was
  EXPECT_EQ(three(e.force), (Floats{0, 0, 0}));
  EXPECT_EQ(four(e.colour), (Floats{1, 0.5f, 0, 1}));
  // After lifeLeft steps the colour reaches rgb2 (0, 0, 0, 1).
  for (int c = 0; c < 4; ++c) {
    // colour + colourStep * lifeLeft must land on rgb2, so the step is (rgb2 - colour) / lifeLeft.
    // With lifeLeft 4, red steps by -0.25: 1 - 0.25 * 4 = 0.
    EXPECT_FLOAT_EQ(e.colour[c] + e.colourStep[c] * float(e.lifeLeft), p.rgb2[c]) << c;
  }
  EXPECT_EQ(p.particles[6].lifeLeft, 0);  // no other particle is touched
}

TEST_F(ParticlesTest, EmitPointsStopAt998AndOffsetsTakeEntriesUpTo998) {
  cParticle p;
  const float offset[3] = {1, 2, 3};
  // addEmitPoint returns the new point count, from 1 to 998. The group cycles through 0, 1, 2 and
  // the vertex follows i.
  for (int i = 0; i < 998; ++i) ASSERT_EQ(addEmitPoint(p, 5, int16_t(i % 3), int16_t(i), offset), i + 1);
  // At 998 points a further add returns 0 and changes nothing.
  EXPECT_EQ(addEmitPoint(p, 9, 0, 0, offset), 0);
  EXPECT_EQ(p.emitCount, 998);
  EXPECT_EQ(p.object, 5);  // the refused point does not change the emitter either
  EXPECT_EQ(p.emitPoints[997].vertex, 997);
  EXPECT_EQ(three(p.emitOffsets[997]), (Floats{1, 2, 3}));

  struct Row {
    int entry;
    bool accepted;
  };
  // setEmitOffset accepts entries 0 through 998 and refuses 999 and -1.
  for (const Row& row : {Row{0, true}, Row{998, true}, Row{999, false}, Row{-1, false}}) {
    SCOPED_TRACE(row.entry);
    EXPECT_EQ(setEmitOffset(p, row.entry, 7.5f, -7.5f, -1e9f), row.accepted);
    if (row.accepted) {
      // 7.5 truncates to 7 and -7.5 to -7, while -1e9 clamps to -32768.
      EXPECT_EQ(three(p.emitOffsets[row.entry]), (Floats{7, -7, -32768}));
    }
  }
}

}  // namespace
