// The ring itself and the producer's waits. A waiting producer first yields (the runner may be
// consuming right now on another core), then sleeps a millisecond at a time: in the engine the
// runner steps once per main-loop pass, so a full ring can stay full for a whole frame.
#include "commands/command_queue.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "commands/lockstep.h"

cCommand gCommandRing[kCommandRingSize];
std::atomic<int32_t> gCommandReadPosition{0};
int32_t gCommandSourceLine[kCommandRingSize];

namespace {

constexpr int kYieldsBeforeSleeping = 2000;

// Waits until the runner has consumed the record; false when the writer is cancelled first.
bool waitUntilConsumed(const cCommandWriter& writer, int position) {
  if (writer.lockstep && !lockstepAwaitRecord(*writer.lockstep, position)) return false;
  const std::atomic<uint8_t>& kind = gCommandRing[position].kind;
  for (int tries = 0; kind.load(std::memory_order_acquire) != kCommandConsumed; ++tries) {
    if (writerCancelled(writer)) return false;
    if (tries < kYieldsBeforeSleeping) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

}  // namespace

cCommandWriter makeCommandWriter(const std::atomic<bool>* cancel) {
  cCommandWriter writer;
  writer.position = gCommandReadPosition.load(std::memory_order_relaxed);
  writer.cancel = cancel;
  return writer;
}

bool commandsPending() {
  const int position = gCommandReadPosition.load(std::memory_order_relaxed);
  return gCommandRing[position].kind.load(std::memory_order_acquire) != kCommandConsumed;
}

int discardPendingCommands() {
  int position = gCommandReadPosition.load(std::memory_order_relaxed);
  int discarded = 0;
  int named = 0;
  while (discarded < kCommandRingSize &&
         gCommandRing[position].kind.load(std::memory_order_acquire) != kCommandConsumed) {
    if (gCommandRing[position].name[0] != 0) ++named;
    gCommandRing[position].kind.store(kCommandConsumed, std::memory_order_release);
    position = nextCommandPosition(position);
    ++discarded;
  }
  gCommandReadPosition.store(position, std::memory_order_relaxed);
  return named;
}

bool writerCancelled(const cCommandWriter& writer) {
  return writer.cancel && writer.cancel->load(std::memory_order_acquire);
}

int postCommand(cCommandWriter& writer, uint8_t kind, const char* name, float index, float a1,
                float a2, float a3, float a4, int32_t sourceLine) {
  // A cancelled producer is being stopped: what it would post now would outlive its runner.
  if (kind == kCommandConsumed || writerCancelled(writer)) return -1;
  const int position = writer.position;
  // The acquire load inside the wait orders the runner's last write of this record (its
  // result) before the writes below.
  if (!waitUntilConsumed(writer, position)) return -1;
  cCommand& record = gCommandRing[position];
  std::memset(record.name, 0, sizeof(record.name));
  if (name) std::strncpy(record.name, name, sizeof(record.name) - 1);
  record.index = index;
  record.args[0] = a1;
  record.args[1] = a2;
  record.args[2] = a3;
  record.args[3] = a4;
  gCommandSourceLine[position] = sourceLine;
  record.kind.store(kind, std::memory_order_release);
  writer.position = nextCommandPosition(position);
  return position;
}

bool waitCommandResult(const cCommandWriter& writer, int position, float* result) {
  if (position < 0 || position >= kCommandRingSize) return false;
  if (!waitUntilConsumed(writer, position)) return false;
  *result = gCommandRing[position].index;
  return true;
}
