// Slot rules shared by every pooled kind: first free slot, counter raised on creation and
// recomputed on deletion.
#include "core/pools.h"

namespace {

// Rows follow PoolKind's order because poolRange indexes this table by int(kind). The ranges sit
// end to end, except for the gap 8000 to 8007 between Particle and Deform, which holds the
// single-instance slots.
constexpr cPoolRange kRanges[kPoolKindCount] = {
    {"cObject", 0, 999, &cEngine::objectCount},
    {"cShadow", 999, 999, &cEngine::shadowCount},
    {"cFlare", 1998, 999, &cEngine::flareCount},
    {"cCSG", 2997, 999, &cEngine::csgCount},
    {"cLight", 3996, 8, &cEngine::lightCount},
    {"cWater", 4004, 999, &cEngine::waterCount},
    {"cFluide", 5003, 999, &cEngine::fluidCount},
    {"cTexgfx", 6002, 999, &cEngine::texgfxCount},
    {"cParticle", 7001, 999, &cEngine::particleCount},
    {"cDeform", 8008, 999, &cEngine::deformCount},
    {"cFramer", 9007, 999, &cEngine::framerCount},
};

static_assert(9007 + 999 == kSlotCount, "the last range ends the slot array");

}  // namespace

const cPoolRange& poolRange(PoolKind kind) { return kRanges[int(kind)]; }

bool positionInRange(PoolKind kind, int position) {
  return position >= 0 && position < poolRange(kind).capacity;
}

void* slotEntity(const cEngine& engine, PoolKind kind, int position) {
  if (!positionInRange(kind, position)) return nullptr;
  return engine.slots[poolRange(kind).first + position];
}

int firstFreePosition(const cEngine& engine, PoolKind kind) {
  const cPoolRange& range = poolRange(kind);
  // The lowest free slot is found by a linear scan, so a hole below the counter is reused before
  // the counter grows.
  for (int p = 0; p < range.capacity; ++p) {
    if (!engine.slots[range.first + p]) return p;
  }
  return -1;
}

void occupyPosition(cEngine& engine, PoolKind kind, int position, void* entity) {
  const cPoolRange& range = poolRange(kind);
  engine.slots[range.first + position] = entity;
  int32_t& counter = engine.*range.counter;
  // The counter only rises here: storing at position 3 with the counter at 5 leaves it at 5, and
  // storing at position 7 makes it 8.
  if (position >= counter) counter = position + 1;
}

void* vacatePosition(cEngine& engine, PoolKind kind, int position) {
  const cPoolRange& range = poolRange(kind);
  void* previous = nullptr;
  // An out-of-range position clears nothing and returns null, but the counter is still recomputed.
  if (positionInRange(kind, position)) {
    previous = engine.slots[range.first + position];
    engine.slots[range.first + position] = nullptr;
  }
  int highest = -1;
  // The scan runs down from the top, so the counter falls past any run of freed slots: with
  // positions 0 and 4 held, vacating 4 sets it to 1.
  for (int p = range.capacity - 1; p >= 0; --p) {
    if (engine.slots[range.first + p]) {
      highest = p;
      break;
    }
  }
  engine.*range.counter = highest + 1;
  return previous;
}
