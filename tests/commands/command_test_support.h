// Helpers for the command tests: the ring put into a known state, raw records written the way an
// outside producer could write them, and an engine record with no window for tests without GL.
#pragma once

#include <cstring>
#include <memory>

#include "commands/command_queue.h"
#include "commands/dispatcher.h"
#include "core/engine.h"

// The ring as the process starts: 100 zeroed, pending records with empty names, read position 0.
inline void resetCommandRing() {
  for (cCommand& record : gCommandRing) {
    std::memset(record.name, 0, sizeof(record.name));
    record.index = 0.0f;
    std::memset(record.args, 0, sizeof(record.args));
    record.kind.store(0, std::memory_order_relaxed);
  }
  gCommandReadPosition.store(0, std::memory_order_relaxed);
}

// An idle ring: every record consumed, the runner about to read `position`.
inline void idleCommandRing(int position) {
  for (cCommand& record : gCommandRing) record.kind.store(kCommandConsumed, std::memory_order_relaxed);
  gCommandReadPosition.store(position, std::memory_order_relaxed);
}

// Fills all 23 name bytes as given, with no terminator unless `name` has one within them.
inline void writeRawRecord(int position, uint8_t kind, const char (&name)[kCommandNameBytes], float index) {
  cCommand& record = gCommandRing[position];
  std::memcpy(record.name, name, kCommandNameBytes);
  record.index = index;
  std::memset(record.args, 0, sizeof(record.args));
  record.kind.store(kind, std::memory_order_release);
}

// A new (52), delete (51) or status (53) record run through its table: the result, or -99 when the
// table did not handle the name.
using LifecycleTable = int (*)(const cCommandTarget&, const char*, const cCommandValues&, int32_t&);
inline int32_t lifecycleResult(cEngine& engine, LifecycleTable table, const char* name, float x) {
  cCommandValues values;
  values.index = x;
  int32_t result = -99;
  return table(cCommandTarget{&engine, nullptr}, name, values, result) == 0 ? result : -99;
}

// A record of a pooled kind run through the kind's command table against `entity` (null: an empty
// slot), with X = `position` and the `count` values of `args` as A1..A4. Returns the table's status (0 = handled or
// ignored); `result` gets what the command answered.
inline int kindCommand(cEngine& engine, KindCommands table, void* entity, int position, const char* name,
                       const float* args, size_t count, int32_t& result) {
  cCommandValues values;
  values.index = float(position);
  for (size_t i = 0; i < count && i < 4; ++i) values.args[i] = args[i];
  result = -99;
  return table(cCommandTarget{&engine, entity}, name, values, result);
}

// An engine record without window or context, for commands that touch no GL state.
inline std::unique_ptr<cEngine> makeBareEngine() {
  std::unique_ptr<cEngine> engine = std::make_unique<cEngine>();
  engine->nowTick = 5000;
  engine->running = 1;
  return engine;
}
