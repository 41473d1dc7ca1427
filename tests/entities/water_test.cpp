// Water surfaces without drawing: the spring step on small grids against hand-computed values,
// the decay, the disturbances (inside the grid whatever their place), the normals, grid binding
// and its refusals, the kind-3 command table, "sorttriangles" and the new/delete/status rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/lifecycle_commands.h"
#include "entities/fluid.h"
#include "entities/grid_fixture.h"
#include "entities/water.h"

namespace {

using Floats = std::vector<float>;

constexpr uint32_t kFar = 1u << 30;  // ticks: no disturbance before the test is over

struct WaterTest : ::testing::Test {
  std::unique_ptr<cEngine> engine = makeBareEngine();

  void TearDown() override {
    deleteAllWaters(*engine);
    deleteAllObjectsOf(*engine);
  }

  int32_t lifecycleCall(KindCommands table, float x) { return lifecycleResult(*engine, table, "cWater", x); }
  int command(cWater& water, const char* name, const Floats& args = {}) {
    return entityCommand(waterCommands, *engine, &water, name, args);
  }

  // An active water on a fresh side x side grid, with no disturbance due.
  cWater& waterOn(cObject& object) {
    const int position = createWater(*engine);
    EXPECT_GE(position, 0);
    cWater& water = *waterAt(*engine, position);
    EXPECT_TRUE(bindWaterGrid(water, slotOf(*engine, object), 0));
    water.active = 1;
    water.nextWave = engine->nowTick + kFar;
    return water;
  }

  // Runs exactly one step now.
  void stepNow(cWater& water) {
    water.nextStep = engine->nowTick;
    ASSERT_EQ(stepWater(water), 1);
  }
};

// ---- the step ----

TEST_F(WaterTest, OnePokeSpreadsToItsEightNeighboursByTheSpringFormula) {
  // 5 x 5, centre (2, 2) raised to 1. Its eight neighbours are inner too, so each edge between the
  // centre and a neighbour is pulled twice (once from each end): an edge neighbour gains 2 x 1,
  // a diagonal 2 x 0.70710677, the centre loses 2 x (4 + 4 x 0.70710677) = 13.656854.
  cObject& grid = makeGridObject(*engine, 5);
  cWater& water = waterOn(grid);
  setGridHeight(grid, 5, 2, 2, 1.0f);
  stepNow(water);
  const float s = 0.02f;
  const float centre = 1.0f - 1.0f / 5.0f - 13.656854f * s;
  const float edge = 2.0f * s;
  const float diagonal = 2.0f * 0.70710677f * s;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(testing::Message() << "column " << c << " row " << r);
      const int dc = std::abs(c - 2), dr = std::abs(r - 2);
      float expected = 0.0f;
      if (dc == 0 && dr == 0) expected = centre;
      else if (dc + dr == 1) expected = edge;
      else if (dc == 1 && dr == 1) expected = diagonal;
      EXPECT_NEAR(gridHeight(grid, 5, c, r), expected, 1e-6f);
    }
  }
  EXPECT_NEAR(water.velocity[12], -13.656854f * s, 1e-6f);
}

TEST_F(WaterTest, BorderVertexIsPulledByItsInnerNeighboursOnly) {
  // A raised border vertex (0, 2) is never a centre; its inner neighbours (1, 1), (1, 2), (1, 3)
  // pull it down once each, so it only feels 1 + 2 x 0.70710677 of pull.
  cObject& grid = makeGridObject(*engine, 5);
  cWater& water = waterOn(grid);
  setGridHeight(grid, 5, 0, 2, 1.0f);
  stepNow(water);
  EXPECT_NEAR(gridHeight(grid, 5, 0, 2), 1.0f - 0.2f - (1.0f + 2.0f * 0.70710677f) * 0.02f, 1e-6f);
  EXPECT_NEAR(gridHeight(grid, 5, 1, 2), 0.02f, 1e-6f);
  EXPECT_NEAR(gridHeight(grid, 5, 1, 1), 0.70710677f * 0.02f, 1e-6f);
  EXPECT_EQ(gridHeight(grid, 5, 0, 1), 0.0f);  // border to border: no pull
}

TEST_F(WaterTest, StillSurfaceStaysFlatAndAPokeDecaysTowardsZero) {
  cObject& grid = makeGridObject(*engine, 16);
  cWater& water = waterOn(grid);
  for (int i = 0; i < 20; ++i) stepNow(water);
  for (size_t i = 1; i < grid.groups[0].positions.size(); i += 3) ASSERT_EQ(grid.groups[0].positions[i], 0.0f);

  setGridHeight(grid, 16, 7, 7, 30.0f);
  float peak = 30.0f;
  for (int i = 0; i < 400; ++i) {
    stepNow(water);
    if (i % 100 == 99) {
      float now = 0.0f;
      for (size_t k = 1; k < grid.groups[0].positions.size(); k += 3) {
        now = std::max(now, std::fabs(grid.groups[0].positions[k]));
      }
      SCOPED_TRACE(i);
      EXPECT_LT(now, peak);
      peak = now;
    }
  }
  EXPECT_LT(peak, 1e-3f);
}

TEST_F(WaterTest, StepsArePacedByTheEngineClock) {
  cObject& grid = makeGridObject(*engine, 5);
  cWater& water = waterOn(grid);
  engine->nowTick = 10000;
  water.nextStep = 10000;
  EXPECT_EQ(stepWater(water), 1);
  EXPECT_EQ(water.nextStep, 10010u);
  engine->nowTick = 10009;
  EXPECT_EQ(stepWater(water), 0);
  engine->nowTick = 10010;
  EXPECT_EQ(stepWater(water), 1);
  // An inactive water or an inactive carrier does not step.
  water.nextStep = engine->nowTick;
  grid.active = 0;
  EXPECT_EQ(stepWater(water), 0);
  grid.active = 1;
  water.active = 0;
  EXPECT_EQ(stepWater(water), 0);
}

// ---- disturbances ----

TEST_F(WaterTest, DisturbancesSetTheirShapeAndStayInsideTheGrid) {
  struct cCase {
    const char* what;
    int type, x, y;
    std::set<std::pair<int, int>> raised;  // (column, row)
  };
  const cCase cases[] = {
      {"block", kWaveBlock, 1, 2, {{1, 2}, {2, 2}, {1, 3}, {2, 3}}},
      {"row from column 0: all but the last vertex", kWaveRow, 0, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      {"row from column 2", kWaveRow, 2, 4, {{2, 4}, {3, 4}}},
      {"point", kWavePoint, 4, 0, {{4, 0}}},
      {"block at the last column and row keeps its corner on the grid", kWaveBlock, 4, 4, {{4, 4}}},
      {"block at the last column", kWaveBlock, 4, 1, {{4, 1}, {4, 2}}},
      {"block past the grid", kWaveBlock, 9, 9, {}},
      {"row past the last row", kWaveRow, 0, 5, {}},
      {"point past the last column", kWavePoint, 5, 0, {}},
      {"unknown type", 7, 1, 1, {}},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.what);
    cObject& grid = makeGridObject(*engine, 5);
    cWater& water = waterOn(grid);
    command(water, "wave", {float(c.type), 7.0f, 0.02f});
    command(water, "coord", {float(c.x), float(c.y)});
    makeWave(water);
    for (int r = 0; r < 5; ++r) {
      for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(gridHeight(grid, 5, col, r), c.raised.count({col, r}) ? 7.0f : 0.0f) << col << ", " << r;
      }
    }
  }
}

TEST_F(WaterTest, RandomPlacesFallOnColumnsAndRowsUpToTheSecondLast) {
  cObject& grid = makeGridObject(*engine, 16);
  cWater& water = waterOn(grid);
  command(water, "wave", {float(kWavePoint), 1.0f, 0.02f});
  std::srand(7);
  std::set<int> columns, rows;
  for (int i = 0; i < 2000; ++i) {
    makeWave(water);
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        if (gridHeight(grid, 16, c, r) != 0.0f) {
          columns.insert(c);
          rows.insert(r);
          setGridHeight(grid, 16, c, r, 0.0f);
        }
      }
    }
  }
  EXPECT_EQ(columns.size(), 15u);
  EXPECT_EQ(*columns.rbegin(), 14);
  EXPECT_EQ(rows.size(), 15u);
  EXPECT_EQ(*rows.rbegin(), 14);

  // "coord" 3 -1: the column stays 3, the row is drawn each time.
  command(water, "coord", {3.0f, -1.0f});
  rows.clear();
  for (int i = 0; i < 500; ++i) {
    makeWave(water);
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        if (gridHeight(grid, 16, c, r) == 0.0f) continue;
        EXPECT_EQ(c, 3);
        rows.insert(r);
        setGridHeight(grid, 16, c, r, 0.0f);
      }
    }
  }
  EXPECT_GT(rows.size(), 10u);
}

TEST_F(WaterTest, DisturbanceComesWhenItsIntervalHasPassed) {
  cObject& grid = makeGridObject(*engine, 5);
  cWater& water = waterOn(grid);
  command(water, "coord", {2.0f, 2.0f});
  command(water, "wave", {float(kWavePoint), 5.0f, 0.0f});  // stiffness 0: heights only decay
  engine->nowTick = 20000;
  command(water, "speed", {10.0f, 30.0f});
  EXPECT_EQ(water.nextStep, 20010u);
  EXPECT_EQ(water.nextWave, 20030u);
  engine->nowTick = 20030;  // the wave is due only after its tick
  ASSERT_EQ(stepWater(water), 1);
  EXPECT_EQ(gridHeight(grid, 5, 2, 2), 0.0f);
  engine->nowTick = 20040;
  ASSERT_EQ(stepWater(water), 1);
  EXPECT_FLOAT_EQ(gridHeight(grid, 5, 2, 2), 5.0f - 1.0f);  // set, then one step of decay
  EXPECT_EQ(water.nextWave, 20070u);
  // A step interval below 1 ms would step on every pass: refused, the step's schedule kept.
  command(water, "speed", {0.0f, 30.0f});
  EXPECT_EQ(water.stepInterval, 10);
  EXPECT_EQ(water.nextStep, 20050u);
  EXPECT_EQ(water.waveInterval, 30);
}

TEST_F(WaterTest, SpeedRefusesOnlyAStepIntervalBelowOneAndAWaveIntervalOfZeroDisturbsAtEveryStep) {
  struct cCase {
    const char* what;
    Floats args;
    int16_t step, wave;  // intervals afterwards
    int logLines;
  };
  const cCase cases[] = {
      {"one value: the wave interval is 0", {20.0f}, 20, 0, 0},
      {"wave interval 0", {15.0f, 0.0f}, 15, 0, 0},
      {"negative wave interval", {15.0f, -5.0f}, 15, -5, 0},
      {"step 0: refused, the wave interval taken", {0.0f, 300.0f}, 10, 300, 1},
      {"negative step and no wave value", {-4.0f}, 10, 0, 1},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.what);
    cObject& grid = makeGridObject(*engine, 5);
    cWater& water = waterOn(grid);
    {
      cLogCapture log("water_speed.log");
      command(water, "speed", c.args);
      EXPECT_EQ(log.lines(), c.logLines);
    }
    EXPECT_EQ(water.stepInterval, c.step);
    EXPECT_EQ(water.waveInterval, c.wave);
  }

  // speed(20): every step brings a disturbance.
  cObject& grid = makeGridObject(*engine, 5);
  cWater& water = waterOn(grid);
  command(water, "coord", {2.0f, 2.0f});
  command(water, "wave", {float(kWavePoint), 5.0f, 0.0f});
  engine->nowTick = 30000;
  command(water, "speed", {20.0f});
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    engine->nowTick = 30000 + 20 * uint32_t(i);
    setGridHeight(grid, 5, 2, 2, 0.0f);
    ASSERT_EQ(stepWater(water), 1);
    EXPECT_FLOAT_EQ(gridHeight(grid, 5, 2, 2), 5.0f - 1.0f);  // set at this step, then one decay
  }
}

// ---- normals ----

TEST_F(WaterTest, FlatGridNormalsPointUpAndTiltAwayFromACrest) {
  cObject& grid = makeGridObject(*engine, 9);
  cWater& water = waterOn(grid);
  water.stiffness = 0.0f;
  stepNow(water);
  const Floats& n = grid.groups[0].normals;
  for (size_t i = 0; i < n.size(); i += 3) {
    ASSERT_FLOAT_EQ(n[i], 0.0f);
    ASSERT_FLOAT_EQ(n[i + 1], 1.0f);
    ASSERT_FLOAT_EQ(n[i + 2], 0.0f);
  }
  setGridHeight(grid, 9, 4, 4, 2.0f);
  stepNow(water);
  auto normal = [&](int c, int r) { return &n[3 * size_t(c + r * 9)]; };
  // Right of the crest (+x) the normal leans to +x, left of it to -x; rows run to -z, so the
  // vertex of the next row leans to -z, the one of the row before to +z.
  EXPECT_GT(normal(5, 4)[0], 0.1f);
  EXPECT_LT(normal(3, 4)[0], -0.1f);
  EXPECT_LT(normal(4, 5)[2], -0.1f);
  EXPECT_GT(normal(4, 3)[2], 0.1f);
  for (const float* v : {normal(5, 4), normal(3, 4), normal(4, 5), normal(4, 3), normal(4, 4)}) {
    EXPECT_GT(v[1], 0.0f);
    EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0f, 1e-5f);
  }
  EXPECT_FLOAT_EQ(normal(4, 4)[1], 1.0f);  // the top of the crest is level
}

TEST_F(WaterTest, NormalsFaceTheSideTheGridFacedWhicheverWayItsRowsRun) {
  // Rows towards -z or towards +z flip (R - L) x (D - U); the grid's own normals say which side
  // it shows. A grid made facing down (normals -y) stays facing down. The fluid surface, which
  // also sets flat normals when it binds, follows the same rule.
  struct cCase {
    const char* what;
    GridRows rows;
    float before;  // y of every normal before binding
  };
  const cCase cases[] = {
      {"rows towards -z, facing up", GridRows::TowardsMinusZ, 1.0f},
      {"rows towards +z, facing up", GridRows::TowardsPlusZ, 1.0f},
      {"rows towards -z, facing down", GridRows::TowardsMinusZ, -1.0f},
      {"rows towards +z, facing down", GridRows::TowardsPlusZ, -1.0f},
  };
  for (const bool fluid : {false, true}) {
    for (const cCase& c : cases) {
      SCOPED_TRACE(testing::Message() << (fluid ? "fluid, " : "water, ") << c.what);
      cObject& grid = makeGridObject(*engine, 9, 1.0f, 0, c.rows);
      const Floats& n = grid.groups[0].normals;
      for (size_t i = 1; i < n.size(); i += 3) grid.groups[0].normals[i] = c.before;
      std::function<void()> step;
      cFluide* surface = nullptr;
      if (fluid) {
        surface = fluidAt(*engine, createFluid(*engine));
        ASSERT_TRUE(bindFluidGrid(*surface, slotOf(*engine, grid), 0));
        for (size_t i = 0; i < n.size(); i += 3) ASSERT_EQ(n[i + 1], c.before) << "bound, vertex " << i / 3;
        surface->active = 1;
        step = [&] {
          surface->nextStep = engine->nowTick;
          ASSERT_EQ(stepFluid(*surface), 1);
        };
      } else {
        cWater& water = waterOn(grid);
        water.stiffness = 0.0f;
        step = [&] { stepNow(water); };
      }
      step();
      for (size_t i = 0; i < n.size(); i += 3) ASSERT_FLOAT_EQ(n[i + 1], c.before) << "stepped, vertex " << i / 3;
      if (fluid) {
        ASSERT_TRUE(pokeFluid(*surface, 4, 4, 2.0f));
      } else {
        setGridHeight(grid, 9, 4, 4, 2.0f);
      }
      step();
      for (const int v : {3 + 4 * 9, 5 + 4 * 9, 4 + 3 * 9, 4 + 5 * 9}) {  // the crest's sides lean, same side
        EXPECT_GT(n[3 * size_t(v) + 1] * c.before, 0.1f) << v;
        EXPECT_LT(n[3 * size_t(v) + 1] * c.before, 0.999f) << v;
      }
    }
  }
  deleteAllFluids(*engine);
}

// ---- binding ----

TEST_F(WaterTest, GridsThatAreNotSquareOrDoNotExistAreRefusedWithOneLogLine) {
  cObject& grid = makeGridObject(*engine, 5, 1.0f, 1);  // group 1 holds 3 vertices
  const int object = slotOf(*engine, grid);
  cObject& twoByTwo = makeGridObject(*engine, 2);
  struct cCase {
    const char* what;
    int object, group;
  };
  const cCase cases[] = {
      {"no object", 500, 0},
      {"negative object", -1, 0},
      {"no group", object, 2},
      {"negative group", object, -1},
      {"three vertices", object, 1},
      {"a 2 x 2 grid", slotOf(*engine, twoByTwo), 0},
  };
  const int position = createWater(*engine);
  cWater& water = *waterAt(*engine, position);
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(bindWaterGrid(water, object, 0));
    water.active = 1;
    cLogCapture log("water_bind.log");
    command(water, "defobj", {float(c.object), float(c.group)});
    EXPECT_EQ(log.lines(), 1);
    EXPECT_EQ(water.defined, 0);
    water.nextStep = engine->nowTick;
    EXPECT_EQ(stepWater(water), 0);
  }
  // A grid whose vertex count is not a square.
  setVertexCount(grid.groups[1], 10);
  cLogCapture log("water_bind_ten.log");
  EXPECT_FALSE(bindWaterGrid(water, object, 1));
  EXPECT_EQ(log.lines(), 1);
}

TEST_F(WaterTest, RebindingTheSameGridKeepsTheMotionAndAnotherResetsIt) {
  cObject& a = makeGridObject(*engine, 5);
  cObject& b = makeGridObject(*engine, 6);
  cWater& water = waterOn(a);
  setGridHeight(a, 5, 2, 2, 1.0f);
  stepNow(water);
  const float moving = water.velocity[12];
  ASSERT_NE(moving, 0.0f);
  command(water, "defobj", {float(slotOf(*engine, a)), 0.0f});
  EXPECT_EQ(water.velocity[12], moving);
  command(water, "defobj", {float(slotOf(*engine, b)), 0.0f});
  EXPECT_EQ(water.gridSize, 6);
  EXPECT_EQ(water.vertexCount, 36);
  EXPECT_EQ(water.velocity, Floats(36, 0.0f));
}

TEST_F(WaterTest, GridThatChangesUnderTheWaterStopsItWithOneLogLine) {
  cObject& grid = makeGridObject(*engine, 5);
  cWater& water = waterOn(grid);
  setVertexCount(grid.groups[0], 16);  // the mesh was replaced by a 4 x 4 one
  cLogCapture log("water_changed.log");
  water.nextStep = engine->nowTick;
  EXPECT_EQ(stepWater(water), 0);
  EXPECT_EQ(stepWater(water), 0);
  EXPECT_EQ(log.lines(), 1);
  EXPECT_EQ(water.defined, 0);
}

// ---- commands ----

TEST_F(WaterTest, CommandsSetTheirFieldsInTableOrder) {
  cObject& grid = makeGridObject(*engine, 5);
  cWater& water = waterOn(grid);
  EXPECT_EQ(command(water, "active", {0.0f}), 0);
  EXPECT_EQ(water.active, 0);
  command(water, "active", {2.0f});
  EXPECT_EQ(water.active, 1);
  command(water, "wave", {1.0f, 12.5f, 0.05f});
  EXPECT_EQ(water.waveType, 1);
  EXPECT_EQ(water.waveHeight, 12.5f);
  EXPECT_EQ(water.stiffness, 0.05f);
  command(water, "coord", {3.0f, -1.0f});
  EXPECT_EQ(water.waveX, 3);
  EXPECT_EQ(water.waveY, -1);
  EXPECT_EQ(command(water, "splash"), 1);  // no such word
}

TEST_F(WaterTest, HeightsStayFiniteWhateverTheScriptSends) {
  cObject& grid = makeGridObject(*engine, 32);
  cWater& water = waterOn(grid);
  {
    cLogCapture log("water_values.log");
    command(water, "wave", {0.0f, NAN, INFINITY});
    EXPECT_EQ(log.lines(), 2);
  }
  EXPECT_EQ(water.waveHeight, 30.0f);
  EXPECT_EQ(water.stiffness, 0.02f);
  command(water, "wave", {float(kWavePoint), 1e30f, 1e30f});
  EXPECT_EQ(water.waveHeight, kMaxWaveHeight);
  EXPECT_EQ(water.stiffness, kMaxWaterStiffness);
  command(water, "wave", {float(kWavePoint), 1.0f, -5.0f});
  EXPECT_EQ(water.stiffness, 0.0f);  // a negative spring pushes heights apart without end

  // The stiffest accepted spring, the highest waves and a start in alternate columns (the
  // grid's fastest ripple).
  command(water, "wave", {float(kWaveBlock), 1e30f, 1e30f});
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) setGridHeight(grid, 32, c, r, (c % 2 ? 1.0f : -1.0f) * kMaxWaveHeight);
  }
  water.nextWave = engine->nowTick;
  for (int i = 0; i < 3000; ++i) {
    engine->nowTick += 10;
    ASSERT_EQ(stepWater(water), 1);
  }
  for (size_t i = 1; i < grid.groups[0].positions.size(); i += 3) {
    ASSERT_TRUE(std::isfinite(grid.groups[0].positions[i]));
    ASSERT_LE(std::fabs(grid.groups[0].positions[i]), 100.0f * kMaxWaveHeight);
  }
}

TEST_F(WaterTest, StiffnessUpToItsLimitSettlesOnEveryGridSizeAndMoreIsCut) {
  cObject& small = makeGridObject(*engine, 5);
  cWater& set = waterOn(small);
  for (const auto& [asked, kept, logLines] : {std::tuple{0.2f, 0.2f, 0}, std::tuple{0.21f, 0.2f, 1}}) {
    cLogCapture log("water_stiffness.log");
    command(set, "wave", {0.0f, 30.0f, asked});
    EXPECT_EQ(set.stiffness, kept) << asked;
    EXPECT_EQ(log.lines(), logLines) << asked;
  }

  // Largest height after `steps` steps from random heights in -1 .. 1 at `stiffness`.
  auto peakAfter = [&](int side, float stiffness, int steps) {
    cObject& grid = makeGridObject(*engine, side);
    cWater& water = waterOn(grid);
    water.stiffness = stiffness;
    std::srand(11);
    for (size_t i = 1; i < grid.groups[0].positions.size(); i += 3) {
      grid.groups[0].positions[i] = float(std::rand() % 2001 - 1000) / 1000.0f;
    }
    for (int i = 0; i < steps; ++i) {
      water.nextStep = engine->nowTick;
      stepWater(water);
    }
    float peak = 0.0f;
    for (size_t i = 1; i < grid.groups[0].positions.size(); i += 3) {
      peak = std::max(peak, std::fabs(grid.groups[0].positions[i]));
    }
    return peak;
  };
  // At the limit every size settles; 16 x 16 has the lowest bound (0.2035), the largest sizes
  // come close to it again.
  for (int side : {3, 4, 5, 8, 12, 15, 16, 17, 20, 32, 48}) {
    SCOPED_TRACE(side);
    EXPECT_LT(peakAfter(side, kMaxWaterStiffness, 1500), 0.5f);
  }
  // Just past the bound the finest ripple of a 16 x 16 grid grows: the limit is not arbitrary.
  EXPECT_GT(peakAfter(16, 0.21f, 60), 100.0f);
}

TEST_F(WaterTest, SortTrianglesRewritesTheGridWithoutCrossingARowEnd) {
  cObject& grid = makeGridObject(*engine, 4);
  cSurface& surface = grid.groups[0].surfaces[0];
  std::fill(surface.indices.begin(), surface.indices.end(), uint16_t(0));
  cWater& water = waterOn(grid);
  command(water, "sorttriangles");
  const std::vector<uint16_t> expected = {
      0, 1, 5,  0, 5, 4,  1, 2, 6,  1, 6, 5,  2, 3, 7,   2, 7, 6,   // row 0
      4, 5, 9,  4, 9, 8,  5, 6, 10, 5, 10, 9, 6, 7, 11,  6, 11, 10,  // row 1
      8, 9, 13, 8, 13, 12, 9, 10, 14, 9, 14, 13, 10, 11, 15, 10, 15, 14,  // row 2
  };
  EXPECT_EQ(surface.indices, expected);

  // A surface with more triangles than the grid has quads keeps its extra ones; one with fewer
  // gets as many as it holds, the last quad's second triangle left out when the count is odd.
  cObject& few = makeGridObject(*engine, 4);
  cSurface& short_ = few.groups[0].surfaces[0];
  setTriangleCount(short_, 3);
  cWater& other = waterOn(few);
  command(other, "sorttriangles");
  EXPECT_EQ(short_.indices, std::vector<uint16_t>(expected.begin(), expected.begin() + 9));
}

// ---- new, delete, status ----

TEST_F(WaterTest, NewBindsGroupZeroOfTheObjectAndDeleteAndStatusFollowThePool) {
  cObject& grid = makeGridObject(*engine, 5);
  const int32_t position = lifecycleCall(newCommands, float(slotOf(*engine, grid)));
  ASSERT_EQ(position, 0);
  cWater& water = *waterAt(*engine, position);
  EXPECT_EQ(water.defined, 1);
  EXPECT_EQ(water.gridSize, 5);
  EXPECT_EQ(water.nextStep, engine->nowTick + 10);
  EXPECT_EQ(lifecycleCall(statusCommands, 0.0f), 0);
  command(water, "active", {1.0f});
  EXPECT_EQ(lifecycleCall(statusCommands, 0.0f), 1);
  EXPECT_EQ(lifecycleCall(statusCommands, 1.0f), 0);
  EXPECT_EQ(lifecycleCall(statusCommands, 5000.0f), 0);

  {
    cLogCapture log("water_new_nothing.log");
    EXPECT_EQ(lifecycleCall(newCommands, 77.0f), 1);  // made, but no grid to bind
    EXPECT_EQ(log.lines(), 1);
  }
  EXPECT_EQ(waterAt(*engine, 1)->defined, 0);
  EXPECT_EQ(engine->waterCount, 2);

  EXPECT_EQ(lifecycleCall(deleteCommands, 0.0f), 1);
  EXPECT_EQ(waterAt(*engine, 0), nullptr);
  EXPECT_EQ(lifecycleCall(deleteCommands, 1.0f), 1);
  EXPECT_EQ(lifecycleCall(deleteCommands, -3.0f), 1);
  EXPECT_EQ(engine->waterCount, 0);
}

TEST_F(WaterTest, FullPoolGivesMinusOne) {
  for (int i = 0; i < 999; ++i) ASSERT_EQ(createWater(*engine), i);
  cLogCapture log("water_full.log");
  EXPECT_EQ(lifecycleCall(newCommands, 0.0f), -1);
  EXPECT_EQ(log.lines(), 0);
}

}  // namespace
