/*
 * Checks the slot pools of a cEngine. Each PoolKind owns a fixed range of engine->slots and has
 * its own counter field. firstFreePosition finds a position, occupyPosition stores a pointer
 * there, and vacatePosition clears it. The counter is one past the highest occupied position, so
 * it is recomputed after each deletion. The fixture's create() combines the finding and storing
 * steps, and counter() reads a kind's counter.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/pools.h"

namespace {

struct PoolsTest : ::testing::Test {
  std::unique_ptr<cEngine> engine = std::make_unique<cEngine>();
  // The pointer stored for position p is &entities[p], so each position gets a distinct address.
  int entities[1000] = {};  // stand-ins: the pool rules only look at pointers

  // A full range gives -1, and nothing is stored.
  int create(PoolKind kind) {
    int p = firstFreePosition(*engine, kind);
    if (p >= 0) occupyPosition(*engine, kind, p, &entities[p]);
    return p;
  }
  // The counter in poolRange is a pointer to a member of cEngine, so .* reads that kind's own
  // count field.
  int counter(PoolKind kind) const { return (*engine).*poolRange(kind).counter; }
};

TEST_F(PoolsTest, RangesTileTheSlotArrayAroundTheSingleInstanceSlots) {
  struct Row { PoolKind kind; int first; int capacity; };
  // Each range starts where the previous one ends: Object 0 + 999 = 999 for Shadow, and Light 3996
  // + 8 = 4004 for Water. Deform starts at 8008, not 8000.
  const Row rows[] = {
      {PoolKind::Object, 0, 999},      {PoolKind::Shadow, 999, 999},   {PoolKind::Flare, 1998, 999},
      {PoolKind::Csg, 2997, 999},      {PoolKind::Light, 3996, 8},     {PoolKind::Water, 4004, 999},
      {PoolKind::Fluid, 5003, 999},    {PoolKind::Texgfx, 6002, 999},  {PoolKind::Particle, 7001, 999},
      {PoolKind::Deform, 8008, 999},   {PoolKind::Framer, 9007, 999},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(poolRange(row.kind).first, row.first);
    EXPECT_EQ(poolRange(row.kind).capacity, row.capacity);
  }
  // Single-instance slots 8000..8007 sit between the particle and deform ranges.
  EXPECT_EQ(poolRange(PoolKind::Particle).first + 999, kSkyboxSlot);
  EXPECT_LT(kScatterSlot, poolRange(PoolKind::Deform).first);
}

// Position 2 is still occupied, so the counter stays at 3. The lowest free position, 1, is handed
// out first.
TEST_F(PoolsTest, DeletingTheMiddleKeepsTheCounterAndTheHoleIsReusedFirst) {
  EXPECT_EQ(create(PoolKind::Object), 0);
  EXPECT_EQ(create(PoolKind::Object), 1);
  EXPECT_EQ(create(PoolKind::Object), 2);
  vacatePosition(*engine, PoolKind::Object, 1);
  EXPECT_EQ(engine->objectCount, 3);
  EXPECT_EQ(create(PoolKind::Object), 1);
  EXPECT_EQ(engine->objectCount, 3);
}

TEST_F(PoolsTest, DeletingTheHighestDropsTheCounterToTheNextOccupied) {
  for (int i = 0; i < 5; ++i) create(PoolKind::Particle);
  vacatePosition(*engine, PoolKind::Particle, 3);
  vacatePosition(*engine, PoolKind::Particle, 4);
  // Position 2 is now the highest occupied position, so the counter is 2 + 1 = 3.
  EXPECT_EQ(engine->particleCount, 3);
  vacatePosition(*engine, PoolKind::Particle, 0);
  vacatePosition(*engine, PoolKind::Particle, 1);
  vacatePosition(*engine, PoolKind::Particle, 2);
  EXPECT_EQ(engine->particleCount, 0);
}

TEST_F(PoolsTest, DeletingAnEmptySlotOnlyRecomputesTheCounter) {
  create(PoolKind::Flare);
  engine->flareCount = 7;  // stale high-water mark
  // Position 5 is empty, so nothing is returned, yet the stale 7 is still recomputed down to 1
  // from the occupied position 0.
  EXPECT_EQ(vacatePosition(*engine, PoolKind::Flare, 5), nullptr);
  EXPECT_EQ(engine->flareCount, 1);
  EXPECT_NE(slotEntity(*engine, PoolKind::Flare, 0), nullptr);
}

TEST_F(PoolsTest, FullRangesRefuseAndChangeNothing) {
  for (int i = 0; i < 998; ++i) create(PoolKind::Object);
  // Positions 0..997 are full, so the last free position is 998.
  EXPECT_EQ(create(PoolKind::Object), 998);
  EXPECT_EQ(create(PoolKind::Object), -1);
  EXPECT_EQ(engine->objectCount, 999);
  // A full range does not spill into the next range: the first Shadow slot is still empty.
  EXPECT_EQ(engine->slots[poolRange(PoolKind::Shadow).first], nullptr);

  for (int i = 0; i < 8; ++i) EXPECT_EQ(create(PoolKind::Light), i);
  EXPECT_EQ(create(PoolKind::Light), -1);
  EXPECT_EQ(engine->lightCount, 8);
}

TEST_F(PoolsTest, PositionsOutsideTheRangeAddressNothing) {
  create(PoolKind::Light);
  EXPECT_EQ(slotEntity(*engine, PoolKind::Light, -1), nullptr);
  // A position is checked against its own kind's capacity before slot first + position is read,
  // even though slot 3996 + 8 holds the water entity.
  EXPECT_EQ(slotEntity(*engine, PoolKind::Light, 8), nullptr);  // would be the first water slot
  occupyPosition(*engine, PoolKind::Water, 0, &entities[0]);
  EXPECT_EQ(slotEntity(*engine, PoolKind::Light, 8), nullptr);
  EXPECT_EQ(vacatePosition(*engine, PoolKind::Light, 8), nullptr);
  EXPECT_NE(slotEntity(*engine, PoolKind::Water, 0), nullptr);
}

TEST_F(PoolsTest, KindsKeepTheirOwnCounters) {
  create(PoolKind::Deform);
  create(PoolKind::Deform);
  create(PoolKind::Framer);
  EXPECT_EQ(engine->deformCount, 2);
  EXPECT_EQ(engine->framerCount, 1);
  EXPECT_EQ(engine->objectCount, 0);
  EXPECT_EQ(engine->unusedCount, 0);
  // Framer's position 0 is absolute slot 9007, and it got &entities[0] because create() indexes
  // entities by position. Deform positions 0 and 1 live at slots 8008 and 8009 instead.
  EXPECT_EQ(engine->slots[9007], &entities[0]);
}

}  // namespace
