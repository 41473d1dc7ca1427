// The command queue: a process-wide ring of 100 fixed-layout records, the runner's read position,
// and the producer side (cCommandWriter) that a script interpreter or a test uses to fill it.
// Consuming records is the runner's business (script_runner.h); this file owns only the hand-over.
//
// Hand-over, with no lock: a record belongs to the producer while its kind is 99 and to the runner
// otherwise. The producer writes name, index and args, then stores kind with release; the runner
// loads kind with acquire, reads the fields, writes the result into index and stores 99 with
// release. The ring starts zeroed, i.e. 100 pending records with empty names: the first runner
// step consumes them, so a producer's first post waits for that step.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int kCommandRingSize = 100;
constexpr uint8_t kCommandConsumed = 99;  // kind of a record that is free for the producer
constexpr int kCommandNameBytes = 23;      // bytes of the name field, terminator included

struct cCommand {
  std::atomic<uint8_t> kind{0};      // dispatcher kind; 99 = consumed. The hand-over flag.
  char name[kCommandNameBytes] = {};  // command word, terminated when the producer is ours
  float index = 0.0f;                // in: target position or first value; out: the result
  float args[4] = {};                // A1..A4
};

static_assert(std::atomic<uint8_t>::is_always_lock_free, "the hand-over flag must not hide a lock");
static_assert(sizeof(std::atomic<uint8_t>) == 1, "kind is one byte of the shared layout");
static_assert(offsetof(cCommand, kind) == 0);
static_assert(offsetof(cCommand, name) == 1);
static_assert(offsetof(cCommand, index) == 24);
static_assert(offsetof(cCommand, args) == 28);
static_assert(sizeof(cCommand) == 44, "the record layout is shared with producers");

extern cCommand gCommandRing[kCommandRingSize];
// Beside the ring, outside the shared record layout: the line of the producer's source that wrote
// each record (0 = not known), for the runner's error messages. Handed over with the record.
extern int32_t gCommandSourceLine[kCommandRingSize];
// The source line of records that console statements post: an unrecognised word there is the
// typist's slip, reported on the console, and does not stop the runner.
constexpr int32_t kConsoleSourceLine = -1;
// Next record the runner consumes. Only the runner moves it; a writer reads it once when made.
extern std::atomic<int32_t> gCommandReadPosition;

constexpr int nextCommandPosition(int position) {
  return position + 1 == kCommandRingSize ? 0 : position + 1;
}

// What a producer thread that runs free of the frames is waiting for, published by its waits so
// that the runner can tell a script that waits for the engine from one that is still computing
// (and may be about to send more). Written by the producer, read by the runner.
struct cProducerWait {
  std::atomic<int32_t> ringPosition{-1};  // record it waits to see consumed; -1 = none
  std::atomic<uint8_t> sleeping{0};       // inside a sleep
  std::atomic<uint32_t> wakeTick{0};      // while sleeping: the tick the sleep ends at
};

// True when the producer can send nothing more until the runner consumes a record or the tick
// count reaches `now` and beyond: it waits for a record that is still pending, or sleeps past now.
bool producerWaitsForEngine(const cProducerWait& wait, uint32_t now);

// The producer's side. One writer at a time: it writes in ring order from the runner's read
// position at the moment it is made, so make it while no other producer has records pending.
struct cLockstep;
struct cCommandWriter {
  int32_t position = 0;                        // next record this writer fills
  const std::atomic<bool>* cancel = nullptr;   // when it becomes true, waits give up
  cLockstep* lockstep = nullptr;               // under a fixed step: waits go through it (lockstep.h)
  cProducerWait* wait = nullptr;               // when set, waits publish what they wait for
};

cCommandWriter makeCommandWriter(const std::atomic<bool>* cancel = nullptr);

// True when the record at the read position waits for the runner.
bool commandsPending();
// Marks every pending record consumed without running it and moves the read position past them;
// returns how many had a name (the zeroed records of a new process have none). Only while no
// producer runs, before a new one starts.
int discardPendingCommands();

// Waits until the record at the write position is consumed, fills it and hands it over.
// Returns the record's position, or -1 when cancelled or when kind is 99 (which would be a
// record the runner never consumes, stalling the ring behind it). Names longer than 22
// characters are cut; the stored name is always terminated.
int postCommand(cCommandWriter& writer, uint8_t kind, const char* name, float index = 0.0f,
                float a1 = 0.0f, float a2 = 0.0f, float a3 = 0.0f, float a4 = 0.0f, int32_t sourceLine = 0);

// Waits until the record at `position` is consumed and reads its result. Valid until the
// writer has posted 100 more records. Returns false when cancelled first.
bool waitCommandResult(const cCommandWriter& writer, int position, float* result);

bool writerCancelled(const cCommandWriter& writer);

// Sleeps `ms` milliseconds of the producer's time: under a fixed step until the first drain whose
// engine time has reached the wake-up time, else on the wall clock in slices that end early
// when the writer is cancelled.
void sleepProducer(const cCommandWriter& writer, uint32_t ms);
