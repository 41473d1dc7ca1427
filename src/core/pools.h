// The entity pools: one flat array of entity pointers (cEngine::slots) in which every pooled kind
// owns a fixed range with a high-water counter, plus single-instance slots. Entities are addressed
// by their position inside their kind's range. The kinds' own create/delete operations build on
// the slot rules here; this file does not know their records.
#pragma once

#include <cstdint>

#include "core/engine.h"

enum class PoolKind : uint8_t {
  Object, Shadow, Flare, Csg, Light, Water, Fluid, Texgfx, Particle, Deform, Framer,
};

struct cPoolRange {
  const char* className;           // the kind's name in the command interface
  int first;                       // first slot of the range
  int capacity;                    // slots in the range
  int32_t cEngine::*counter;       // high-water counter: one more than the highest occupied
};

constexpr int kPoolKindCount = 11;

// Single-instance slots: each holds at most one object.
constexpr int kSkyboxSlot = 8000;
constexpr int kBlurSlot = 8001;
constexpr int kGlowSlot = 8002;
constexpr int kBloomSlot = 8003;
constexpr int kScriptRunnerSlot = 8004;
constexpr int kBakerSlot = 8005;
constexpr int kScatterSlot = 8007;

const cPoolRange& poolRange(PoolKind kind);
bool positionInRange(PoolKind kind, int position);

// The entity at a position, or null when the slot is free or the position outside the range.
void* slotEntity(const cEngine& engine, PoolKind kind, int position);

// Lowest free position of the range, or -1 when the range is full.
int firstFreePosition(const cEngine& engine, PoolKind kind);

// Stores an entity at a free position and raises the counter past it.
void occupyPosition(cEngine& engine, PoolKind kind, int position, void* entity);

// Nulls the slot (whatever it held; the caller frees the record) and recomputes the counter
// from the highest occupied slot. Returns what the slot held.
void* vacatePosition(cEngine& engine, PoolKind kind, int position);

// Typed access for the kinds' own headers: kindAt<cObject>(engine, PoolKind::Object, i).
template <typename T>
T* kindAt(const cEngine& engine, PoolKind kind, int position) {
  return static_cast<T*>(slotEntity(engine, kind, position));
}

template <typename T>
T* singleInstance(const cEngine& engine, int slot) {
  return static_cast<T*>(engine.slots[slot]);
}
