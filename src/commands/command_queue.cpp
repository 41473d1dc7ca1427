// The ring itself and the producer's waits. A waiting producer first yields (the runner may be
// consuming right now on another core), then sleeps a millisecond at a time: in the engine the
// runner steps once per main-loop pass, so a full ring can stay full for a whole frame.
#include "commands/command_queue.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "commands/lockstep.h"
#include "core/ticks.h"
#include "platform/platform.h"

cCommand gCommandRing[kCommandRingSize];
std::atomic<int32_t> gCommandReadPosition{0};
int32_t gCommandSourceLine[kCommandRingSize];

namespace {

constexpr int kYieldsBeforeSleeping = 2000;
constexpr uint32_t kSleepSliceMs = 10;  // a cancelled producer's sleep ends within this

// Publishes, for the span of one wait, what the producer waits for.
struct cRingWaitMark {
  cProducerWait* wait;
  cRingWaitMark(cProducerWait* w, int position) : wait(w) {
    if (wait) wait->ringPosition.store(position);
  }
  ~cRingWaitMark() {
    if (wait) wait->ringPosition.store(-1);
  }
};

struct cSleepMark {
  cProducerWait* wait;
  cSleepMark(cProducerWait* w, uint32_t wakeTick) : wait(w) {
    if (!wait) return;
    wait->wakeTick.store(wakeTick);
    wait->sleeping.store(1);
  }
  ~cSleepMark() {
    if (wait) wait->sleeping.store(0);
  }
};

// Waits until the runner has consumed the record; false when the writer is cancelled first.
bool waitUntilConsumed(const cCommandWriter& writer, int position) {
  const cRingWaitMark mark(writer.wait, position);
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

void sleepProducer(const cCommandWriter& writer, uint32_t ms) {
  if (writer.lockstep) {
    lockstepSleep(*writer.lockstep, ms);
    return;
  }
  const uint32_t start = tickCount();
  const cSleepMark mark(writer.wait, start + ms);
  while (!writerCancelled(writer)) {
    const uint32_t elapsed = tickCount() - start;
    if (elapsed >= ms) return;
    const uint32_t left = ms - elapsed;
    std::this_thread::sleep_for(std::chrono::milliseconds(left < kSleepSliceMs ? left : kSleepSliceMs));
  }
}

bool producerWaitsForEngine(const cProducerWait& wait, uint32_t now) {
  // The position is read again after the record: had the producer stopped waiting in between,
  // the record might be one it has just posted, pending yet no longer waited for.
  const int32_t position = wait.ringPosition.load();
  if (position >= 0 && position < kCommandRingSize &&
      gCommandRing[position].kind.load(std::memory_order_acquire) != kCommandConsumed &&
      wait.ringPosition.load() == position) {
    return true;
  }
  return wait.sleeping.load() != 0 && tickBefore(now, wait.wakeTick.load());
}
