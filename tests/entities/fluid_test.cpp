// Fluid surfaces without drawing: the wave-equation step on small grids against hand-computed
// values, energy over a long run, sources and their duration, pokes, the stability guard, binding
// once, the kind-15 command table and the new/delete/status rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/lifecycle_commands.h"
#include "entities/fluid.h"
#include "entities/grid_fixture.h"

namespace {

using Floats = std::vector<float>;

struct FluidTest : ::testing::Test {
  std::unique_ptr<cEngine> engine = makeBareEngine();

  void TearDown() override {
    deleteAllFluids(*engine);
    deleteAllObjectsOf(*engine);
  }

  int32_t lifecycleCall(KindCommands table, float x) { return lifecycleResult(*engine, table, "cFluide", x); }
  int command(cFluide& fluid, const char* name, const Floats& args = {}) {
    return entityCommand(fluidCommands, *engine, &fluid, name, args);
  }

  // An active fluid made by "new" on the object's group 0.
  cFluide& fluidOn(cObject& object) {
    const int32_t position = lifecycleCall(newCommands, float(slotOf(*engine, object)));
    EXPECT_GE(position, 0);
    cFluide& fluid = *fluidAt(*engine, position);
    EXPECT_EQ(fluid.defined, 1);
    fluid.active = 1;
    return fluid;
  }

  // One step now (the step interval is the default 10 ms).
  void stepNow(cFluide& fluid) {
    fluid.nextStep = engine->nowTick;
    ASSERT_EQ(stepFluid(fluid), 1);
  }

  // Energy at the heights `heights` (1/2 v^2 per cell plus (dh)^2 / (2 waveWeight) per edge), the
  // velocity of each cell taken as the mean of the velocities before and after those heights
  // (the integration keeps velocities half a step apart from heights).
  static double energy(const cFluide& fluid, const Floats& heights, const std::vector<cFluidCell>& before) {
    const int n = fluid.gridSize;
    double kinetic = 0.0, potential = 0.0;
    auto h = [&](int c, int r) { return double(heights[3 * size_t(c + r * n) + 1]); };
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        const size_t k = size_t(c + r * n);
        const double v = 0.5 * (double(before[k].cellVelocity) + fluid.cells[k].cellVelocity);
        kinetic += 0.5 * v * v;
        if (c + 1 < n) potential += std::pow(h(c + 1, r) - h(c, r), 2.0);
        if (r + 1 < n) potential += std::pow(h(c, r + 1) - h(c, r), 2.0);
      }
    }
    return kinetic + potential / (2.0 * fluid.waveWeight);
  }
};

// ---- the step ----

TEST_F(FluidTest, OnePokeSpreadsToItsFourNeighboursByTheWaveFormula) {
  // 5 x 5, poke (row 2, column 2) to 1 on the mesh; the cells are all 0. With timeStep 0.004 and
  // waveWeight 0.0002 the Laplacian factor is 20: the centre's velocity becomes -4 x 20 = -80
  // and its height -80 x 0.004 = -0.32; each edge neighbour +20 and +0.08; diagonals nothing.
  cObject& grid = makeGridObject(*engine, 5);
  cFluide& fluid = fluidOn(grid);
  command(fluid, "addperturb", {2.0f, 2.0f, 1.0f});
  EXPECT_EQ(gridHeight(grid, 5, 2, 2), 1.0f);
  EXPECT_EQ(fluid.cells[12].cellHeight, 0.0f);
  stepNow(fluid);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(testing::Message() << "column " << c << " row " << r);
      const int d = std::abs(c - 2) + std::abs(r - 2);
      const float expected = d == 0 ? -0.32f : (d == 1 ? 0.08f : 0.0f);
      EXPECT_NEAR(gridHeight(grid, 5, c, r), expected, 1e-6f);
      EXPECT_EQ(fluid.cells[size_t(c + 5 * r)].cellHeight, gridHeight(grid, 5, c, r));
    }
  }
  EXPECT_NEAR(fluid.cells[12].cellVelocity, -80.0f, 1e-4f);
  EXPECT_NEAR(fluid.cells[7].cellVelocity, 20.0f, 1e-5f);

  // The next step works from the heights the cells gave the mesh.
  stepNow(fluid);
  // centre: lap = 4 x 0.08 + 4 x 0.32 = 1.6, velocity -80 + 32 = -48, height -0.32 - 0.192
  EXPECT_NEAR(gridHeight(grid, 5, 2, 2), -0.512f, 1e-5f);
}

TEST_F(FluidTest, FlatStillGridStaysFlatAndKeepsItsEnergyOverAThousandSteps) {
  cObject& grid = makeGridObject(*engine, 32);
  cFluide& fluid = fluidOn(grid);
  for (int i = 0; i < 10; ++i) stepNow(fluid);
  for (size_t i = 1; i < grid.groups[0].positions.size(); i += 3) ASSERT_EQ(grid.groups[0].positions[i], 0.0f);

  // A smooth bump, given to the cells and the mesh alike; no sources, borders held at 0.
  for (int r = 1; r < 31; ++r) {
    for (int c = 1; c < 31; ++c) {
      const float h = 5.0f * std::exp(-((c - 12.0f) * (c - 12.0f) + (r - 17.0f) * (r - 17.0f)) / 16.0f);
      fluid.cells[size_t(c + 32 * r)].cellHeight = h;
      setGridHeight(grid, 32, c, r, h);
    }
  }
  double start = 0.0, low = 1e300, high = 0.0;
  for (int i = 0; i < 1000; ++i) {
    const Floats heights = grid.groups[0].positions;
    const std::vector<cFluidCell> before = fluid.cells;
    stepNow(fluid);
    const double now = energy(fluid, heights, before);
    if (i == 0) start = now;
    low = std::min(low, now);
    high = std::max(high, now);
  }
  EXPECT_GT(low, 0.97 * start);
  EXPECT_LT(high, 1.03 * start);
  // The wave has travelled: the bump's top no longer holds the highest point alone.
  EXPECT_LT(gridHeight(grid, 32, 12, 17), 4.0f);
}

TEST_F(FluidTest, SourcesFollowTheirSineUntilTheDurationEndsThenKeepTheirHeight) {
  cObject& grid = makeGridObject(*engine, 9);
  cFluide& fluid = fluidOn(grid);
  // A border source: set by its sine, never integrated, so its height is exactly the sine.
  command(fluid, "addimpulse", {0.0f, 4.0f, 2.0f, 50.0f});
  command(fluid, "duration", {100.0f});
  engine->nowTick = 30000;
  float last = 0.0f;
  for (int tick = 30000; tick <= 30300; tick += 10) {
    SCOPED_TRACE(tick);
    engine->nowTick = uint32_t(tick);
    ASSERT_EQ(stepFluid(fluid), tick == 30000 ? 0 : 1);  // the first update only schedules
    const float h = gridHeight(grid, 9, 4, 0);
    if (tick == 30000) {
      EXPECT_EQ(h, 0.0f);
    } else if (tick <= 30100) {
      EXPECT_FLOAT_EQ(h, std::sin(50.0f * fluid.time) * 2.0f);
      EXPECT_EQ(fluid.sourcesOn, 1);
    } else {
      EXPECT_EQ(fluid.sourcesOn, 0);
      EXPECT_EQ(h, last);
    }
    last = h;
  }
  EXPECT_EQ(fluid.sourcesEnd, 30100u);
  // The wave the source made has reached the inner grid.
  EXPECT_NE(gridHeight(grid, 9, 4, 3), 0.0f);

  // "duration" starts the sources again from the next update.
  command(fluid, "duration", {500.0f});
  EXPECT_EQ(fluid.sourcesOn, 1);
  engine->nowTick = 30310;
  ASSERT_EQ(stepFluid(fluid), 1);
  EXPECT_EQ(fluid.sourcesEnd, 30810u);
  EXPECT_FLOAT_EQ(gridHeight(grid, 9, 4, 0), std::sin(50.0f * fluid.time) * 2.0f);
}

TEST_F(FluidTest, SourceClockAdvancesOnEveryUpdateCallWhateverThePacing) {
  cObject& grid = makeGridObject(*engine, 5);
  cFluide& fluid = fluidOn(grid);
  engine->nowTick = 40000;
  int steps = 0;
  for (int i = 0; i < 5; ++i) steps += stepFluid(fluid);  // same tick: no step is due
  command(fluid, "update");
  EXPECT_EQ(steps, 0);
  EXPECT_NEAR(fluid.time, 6 * 0.004f, 1e-7f);
  engine->nowTick = 40010;
  command(fluid, "update");
  EXPECT_NEAR(fluid.time, 7 * 0.004f, 1e-7f);
  EXPECT_EQ(fluid.nextStep, 40020u);
}

// ---- pokes and sources out of the grid ----

TEST_F(FluidTest, PokesAndSourcesAddressVerticesByRowTimesNPlusColumnInsideTheGridOnly) {
  cObject& grid = makeGridObject(*engine, 5);
  cFluide& fluid = fluidOn(grid);
  command(fluid, "addperturb", {0.0f, 5.0f, 3.0f});  // column N of row 0: first vertex of row 1
  EXPECT_EQ(gridHeight(grid, 5, 0, 1), 3.0f);
  const Floats before = grid.groups[0].positions;
  for (const Floats& args : {Floats{5.0f, 0.0f, 9.0f}, Floats{0.0f, 25.0f, 9.0f}, Floats{0.0f, -1.0f, 9.0f},
                             Floats{-1.0f, 0.0f, 9.0f}, Floats{1e9f, 1e9f, 9.0f}}) {
    command(fluid, "addperturb", args);
    command(fluid, "addimpulse", {args[0], args[1], 1.0f, 1.0f});
  }
  EXPECT_EQ(grid.groups[0].positions, before);
  for (const cFluidCell& cell : fluid.cells) EXPECT_EQ(cell.isSource, 0);
  command(fluid, "addimpulse", {4.0f, 4.0f, 1.5f, 3.0f});
  EXPECT_EQ(fluid.cells[24].isSource, 1);
  EXPECT_EQ(fluid.cells[24].amplitude, 1.5f);
  EXPECT_EQ(fluid.cells[24].frequency, 3.0f);
}

// ---- values that would blow the surface up ----

TEST_F(FluidTest, HeightsStayFiniteWhateverTheScriptSends) {
  cObject& grid = makeGridObject(*engine, 24);
  cFluide& fluid = fluidOn(grid);
  {
    cLogCapture log("fluid_refused.log");
    command(fluid, "wavetime", {NAN});
    command(fluid, "waveweight", {0.0f});
    command(fluid, "waveweight", {-1.0f});
    command(fluid, "waveweight", {INFINITY});
    command(fluid, "addimpulse", {3.0f, 3.0f, NAN, 1.0f});
    command(fluid, "addimpulse", {3.0f, 4.0f, 1.0f, INFINITY});
    command(fluid, "addperturb", {3.0f, 3.0f, -INFINITY});
    EXPECT_EQ(log.lines(), 7);
  }
  EXPECT_EQ(fluid.timeStep, 0.004f);
  EXPECT_EQ(fluid.waveWeight, 0.0002f);
  EXPECT_EQ(fluid.cells[size_t(3 * 24 + 3)].isSource, 0);
  EXPECT_EQ(fluid.cells[size_t(3 * 24 + 4)].isSource, 0);

  // A time step far past the limit, a strong inner source and drops: clamped at the step, with
  // one line however many steps.
  command(fluid, "wavetime", {0.1f});
  command(fluid, "addimpulse", {5.0f, 5.0f, 1e30f, 7.0f});
  EXPECT_EQ(fluid.cells[size_t(5 * 24 + 5)].amplitude, kMaxFluidHeight);
  command(fluid, "addperturb", {12.0f, 12.0f, 1e30f});
  {
    cLogCapture log("fluid_clamped.log");
    for (int i = 0; i < 1000; ++i) {
      if (i % 50 == 0) command(fluid, "addperturb", {float(i % 23), 7.0f, -kMaxFluidHeight});
      stepNow(fluid);
    }
    EXPECT_EQ(log.lines(), 1);
  }
  float highest = 0.0f;
  for (size_t i = 1; i < grid.groups[0].positions.size(); i += 3) {
    ASSERT_TRUE(std::isfinite(grid.groups[0].positions[i]));
    highest = std::max(highest, std::fabs(grid.groups[0].positions[i]));
  }
  EXPECT_LT(highest, 1e3f * kMaxFluidHeight);

  // Back within the limit, the factor is the plain one again.
  command(fluid, "wavetime", {0.004f});
  cLogCapture log("fluid_back.log");
  stepNow(fluid);
  EXPECT_EQ(log.lines(), 0);
}

// ---- binding and commands ----

TEST_F(FluidTest, BindsOnceAndRefusesGridsThatAreNotSquare) {
  cObject& grid = makeGridObject(*engine, 5, 1.0f, 1);
  cObject& other = makeGridObject(*engine, 6);
  for (float& n : grid.groups[0].normals) n = 0.5f;
  cFluide& fluid = fluidOn(grid);
  EXPECT_EQ(fluid.gridSize, 5);
  EXPECT_EQ(fluid.vertexCount, 25);
  EXPECT_EQ(fluid.cells.size(), 25u);
  for (size_t i = 0; i < grid.groups[0].normals.size(); i += 3) {
    ASSERT_EQ(grid.groups[0].normals[i + 1], 1.0f);
    ASSERT_EQ(grid.groups[0].normals[i], 0.0f);
  }
  command(fluid, "defobj", {float(slotOf(*engine, other)), 0.0f});
  EXPECT_EQ(fluid.object, slotOf(*engine, grid));
  EXPECT_EQ(fluid.gridSize, 5);

  // "new" on a group that is no grid makes an unbound, idle fluid; "defobj" may bind it later.
  cLogCapture log("fluid_bind.log");
  const int32_t position = lifecycleCall(newCommands, 300.0f);
  ASSERT_GE(position, 0);
  cFluide& idle = *fluidAt(*engine, position);
  command(idle, "defobj", {float(slotOf(*engine, grid)), 1.0f});  // 3 vertices
  EXPECT_EQ(log.lines(), 2);
  EXPECT_EQ(idle.defined, 0);
  idle.active = 1;
  EXPECT_EQ(stepFluid(idle), 0);
  EXPECT_EQ(idle.time, 0.0f);
  command(idle, "defobj", {float(slotOf(*engine, other)), 0.0f});
  EXPECT_EQ(idle.defined, 1);
  EXPECT_EQ(idle.gridSize, 6);
}

TEST_F(FluidTest, CommandsSetTheirFieldsAndNewDeleteStatusFollowThePool) {
  cObject& grid = makeGridObject(*engine, 5);
  cFluide& fluid = fluidOn(grid);
  engine->nowTick = 7000;
  command(fluid, "speed", {25.0f});
  EXPECT_EQ(fluid.stepInterval, 25);
  EXPECT_EQ(fluid.nextStep, 7025u);
  command(fluid, "speed", {0.0f});  // would step once a pass: refused
  EXPECT_EQ(fluid.stepInterval, 25);
  EXPECT_EQ(fluid.nextStep, 7025u);
  fluid.sourcesOn = 0;
  fluid.sourcesEnd = 1234;
  command(fluid, "duration", {750.0f});
  EXPECT_EQ(fluid.duration, 750);
  EXPECT_EQ(fluid.sourcesOn, 1);
  EXPECT_EQ(fluid.sourcesEnd, 0u);
  command(fluid, "wavetime", {0.002f});
  EXPECT_EQ(fluid.timeStep, 0.002f);
  command(fluid, "waveweight", {0.001f});
  EXPECT_EQ(fluid.waveWeight, 0.001f);
  command(fluid, "active", {0.5f});  // a float flag: 0.5 is on
  EXPECT_EQ(fluid.active, 1);
  EXPECT_EQ(lifecycleCall(statusCommands, 0.0f), 1);
  command(fluid, "active", {0.0f});
  EXPECT_EQ(lifecycleCall(statusCommands, 0.0f), 0);
  EXPECT_EQ(command(fluid, "splash"), 1);

  // "sortfaces" rewrites scrambled triangles as the grid.
  cSurface& surface = grid.groups[0].surfaces[0];
  const std::vector<uint16_t> sorted = surface.indices;
  std::reverse(surface.indices.begin(), surface.indices.end());
  command(fluid, "sortfaces");
  EXPECT_EQ(surface.indices, sorted);

  EXPECT_EQ(lifecycleCall(deleteCommands, 0.0f), 1);
  EXPECT_EQ(fluidAt(*engine, 0), nullptr);
  EXPECT_EQ(lifecycleCall(statusCommands, 0.0f), 0);
  EXPECT_EQ(lifecycleCall(deleteCommands, 2000.0f), 1);
  EXPECT_EQ(engine->fluidCount, 0);
}

}  // namespace
