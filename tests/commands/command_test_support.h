// Helpers for the command tests: the ring put into a known state, raw records written the way an
// outside producer could write them, and an engine record with no window for tests without GL.
#pragma once

#include <cstring>
#include <memory>

#include "app/engine.h"
#include "commands/command_queue.h"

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

// An engine record without window or context, for commands that touch no GL state.
inline std::unique_ptr<cEngine> makeBareEngine() {
  std::unique_ptr<cEngine> engine = std::make_unique<cEngine>();
  engine->nowTick = 5000;
  engine->running = 1;
  return engine;
}
