#include "commands/lockstep.h"

#include <chrono>

#include "commands/command_queue.h"
#include "core/log.h"
#include "core/ticks.h"

namespace {

// A producer that computes this long without blocking holds the frame loop; one line says why.
constexpr auto kLongComputation = std::chrono::seconds(10);
// How often a wait for a computing producer lets the frame loop's caller look at its window.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

bool cancelled(const cLockstep& lockstep) {
  return lockstep.cancel && lockstep.cancel->load(std::memory_order_acquire);
}

bool waitWhileRunning(cLockstep& lockstep, std::unique_lock<std::mutex>& lock, bool (*keepWaiting)()) {
  auto blocked = [&] { return lockstep.state != ProducerState::Running; };
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  while (!lockstep.changed.wait_for(lock, kWaitSlice, blocked)) {
    if (!told && std::chrono::steady_clock::now() - start >= kLongComputation) {
      logMessage("the script has run for 10 s without waiting; with a fixed step each frame waits for it");
      told = true;
    }
    if (!keepWaiting) continue;
    lock.unlock();
    const bool wanted = keepWaiting();
    lock.lock();
    if (!wanted) return blocked();
  }
  return true;
}

// The producer's side of a block: it waits until the frame loop ends the block (or a cancel).
void blockProducer(cLockstep& lockstep, std::unique_lock<std::mutex>& lock, ProducerState state) {
  lockstep.state = state;
  lockstep.changed.notify_all();
  lockstep.changed.wait(lock, [&] { return lockstep.state == ProducerState::Running || cancelled(lockstep); });
  lockstep.state = ProducerState::Running;
}

void resume(cLockstep& lockstep) {
  lockstep.state = ProducerState::Running;
  lockstep.changed.notify_all();
}

}  // namespace

bool awaitBlockedProducer(cLockstep& lockstep, uint32_t now, bool (*keepWaiting)()) {
  std::unique_lock<std::mutex> lock(lockstep.mutex);
  if (!waitWhileRunning(lockstep, lock, keepWaiting)) return false;
  lockstep.now = now;
  if (lockstep.state == ProducerState::Sleeping && !tickBefore(now, lockstep.wakeTick)) {
    resume(lockstep);
    if (!waitWhileRunning(lockstep, lock, keepWaiting)) return false;
  }
  return true;
}

void releaseProducerAfterDrain(cLockstep& lockstep) {
  std::lock_guard<std::mutex> lock(lockstep.mutex);
  if (lockstep.state != ProducerState::WaitingRing) return;
  if (gCommandRing[lockstep.ringPosition].kind.load(std::memory_order_acquire) == kCommandConsumed) resume(lockstep);
}

void wakeCancelledProducer(cLockstep& lockstep) {
  std::lock_guard<std::mutex> lock(lockstep.mutex);
  lockstep.changed.notify_all();
}

uint32_t lockstepTime(cLockstep& lockstep) {
  std::lock_guard<std::mutex> lock(lockstep.mutex);
  return lockstep.now;
}

void lockstepSleep(cLockstep& lockstep, uint32_t ms) {
  std::unique_lock<std::mutex> lock(lockstep.mutex);
  // Ticks compare by the sign of their difference: a wake-up at most 2^31 - 1 ms away.
  const uint32_t wake = lockstep.now + (ms > 0x7fffffffu ? 0x7fffffffu : ms);
  if (!tickBefore(lockstep.now, wake)) return;
  lockstep.wakeTick = wake;
  blockProducer(lockstep, lock, ProducerState::Sleeping);
}

bool lockstepAwaitRecord(cLockstep& lockstep, int position) {
  std::unique_lock<std::mutex> lock(lockstep.mutex);
  // Only a drain consumes records, and no drain runs while the producer is not blocked: a
  // record pending now stays pending until the frame loop has seen this block.
  if (gCommandRing[position].kind.load(std::memory_order_acquire) == kCommandConsumed) return true;
  lockstep.ringPosition = position;
  blockProducer(lockstep, lock, ProducerState::WaitingRing);
  return !cancelled(lockstep);
}

void lockstepFinish(cLockstep& lockstep) {
  std::lock_guard<std::mutex> lock(lockstep.mutex);
  lockstep.state = ProducerState::Finished;
  lockstep.changed.notify_all();
}
