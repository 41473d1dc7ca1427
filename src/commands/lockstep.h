// Lock-step between the frame loop and a producer thread, for runs on a fixed step: before each
// drain of the ring the runner waits until the producer is blocked, so the records a drain
// finds, the engine time the producer reads and the frame at which a sleep ends are the same
// on every run. Without a fixed step no lock-step exists and the producer runs free.
//
// The producer is blocked when it sleeps until an engine time still to come, waits for a ring
// record to be consumed, or has finished. Only the frame loop ends a block (it publishes a new
// engine time, or it has drained the awaited record), and it does so while it holds the
// producer still, so the producer never runs between a drain and the runner's look at it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

enum class ProducerState : uint8_t {
  Running,
  Sleeping,     // until the engine time reaches wakeTick
  WaitingRing,  // until the record at ringPosition is consumed
  Finished,
};

struct cLockstep {
  std::mutex mutex;
  std::condition_variable changed;
  uint32_t now = 0;                         // engine time published by the frame loop
  ProducerState state = ProducerState::Running;
  uint32_t wakeTick = 0;                    // while Sleeping
  int32_t ringPosition = -1;                // while WaitingRing
  const std::atomic<bool>* cancel = nullptr;  // set when the producer's handle closes
};

// ---- the frame loop's side ----

// Waits until the producer is blocked, publishes `now`, ends a sleep whose wake-up time has come
// and waits until the producer is blocked again. Call before draining the ring.
// While the producer computes, `keepWaiting` (when given) is called about ten times a second
// without the lock held; when it returns false the wait ends and so does this call, with false.
bool awaitBlockedProducer(cLockstep& lockstep, uint32_t now, bool (*keepWaiting)() = nullptr);
// Ends the producer's wait for a ring record that the drain has consumed. Call after the drain.
void releaseProducerAfterDrain(cLockstep& lockstep);
// Wakes a producer blocked in a wait, after its cancel flag was set.
void wakeCancelledProducer(cLockstep& lockstep);

// ---- the producer's side ----

// Engine time published at the last drain.
uint32_t lockstepTime(cLockstep& lockstep);
// Blocks until the first drain whose engine time is at least `ms` after the current one.
// Returns early when cancelled.
void lockstepSleep(cLockstep& lockstep, uint32_t ms);
// Blocks, when the record at `position` is pending, until a drain has consumed it. False when
// cancelled first.
bool lockstepAwaitRecord(cLockstep& lockstep, int position);
// The producer will not block again.
void lockstepFinish(cLockstep& lockstep);
