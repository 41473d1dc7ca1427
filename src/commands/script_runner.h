// The script runner in single-instance slot 8004: it consumes the command ring on the main thread,
// one bounded step per main-loop pass, and owns a handle to whatever produces the records.
// The producer itself (a script interpreter) is not here; startProducerThread gives it a thread
// whose waits end when the runner is deleted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "commands/command_queue.h"
#include "commands/dispatcher.h"
#include "commands/lockstep.h"
#include "core/engine.h"

// The producer side's handle: closing it must leave no producer running or blocked.
// An empty handle (no close) is valid: tests and benchmarks run runners with no thread.
struct cRunnerHandle {
  void (*close)(void* owner) = nullptr;
  void* owner = nullptr;
  const std::atomic<bool>* finished = nullptr;  // set by the producer when it has ended, if known
  const char* sourceName = nullptr;  // the producer's file (a script), named with its lines in errors
  cLockstep* lockstep = nullptr;     // a producer thread held in lock-step with the frames (lockstep.h)
  const cProducerWait* wait = nullptr;  // a free-running producer thread's current wait, if known
  // A producer on the main thread (a replay): called before each drain to post what is due.
  // Returns true when due records are left because the ring was full: the step drains and calls
  // it again.
  bool (*feed)(void* owner) = nullptr;
};

// Errors that scripts met while running since start-up: unrecognised commands, loads that found
// nothing, run-time errors of the interpreter. The program's exit code reports them.
extern std::atomic<uint32_t> gScriptErrors;

// Called while a step waits for a script in lock-step that is still computing (a loop that
// never sleeps holds every frame): the frame loop handles its window's messages there, so the
// window still closes. False ends the wait and the step drains nothing. Unset: wait on.
extern bool (*gWhileWaitingForScript)();

struct cScriptRunner {
  cRunnerHandle handle;          // the producer's; closed when the runner is deleted
  cEngine* engine = nullptr;
  uint8_t active = 0;            // the frame loop steps the runner only while set
  int32_t nextTick = 0;          // tick before which a step does nothing (compared wrap-safe)
  int32_t interval = 0;          // ms between two steps
  uint8_t stepping = 0;          // inside runnerStep: deletion then waits for the step's end
  uint8_t deleteAfterStep = 0;   // deleted by one of its own commands ("cleanup")
  uint32_t recordsConsumed = 0;  // records handed back so far
  uint32_t commandsRun = 0;      // of them, those with a name: what the producer really sent
  uint8_t started = 0;           // a drain has run what the producer sent while it waited for us
};

// Places an active runner in slot 8004, due at once. Returns 1, or 0 when the slot is taken.
int createScriptRunner(cEngine& engine, int32_t interval, cRunnerHandle handle = {});
// Clears active, closes the handle, nulls the slot and frees the runner. Returns 1.
// Called from inside the runner's own step (the "cleanup" command), the free waits for the
// step to end.
int deleteScriptRunner(cEngine& engine);
cScriptRunner* scriptRunner(const cEngine& engine);

// One step: when due, consumes the pending records in ring order, at most one lap (100), through
// `dispatch`. A producer in lock-step is first waited for until it blocks; a main-thread feed
// posts its due records first, and gets further laps until it has posted all of them.
// Returns 1 if it ran, 0 if its time had not come.
int runnerStep(cScriptRunner& runner, CommandDispatch dispatch = dispatchCommand);

// The frame loop's call on every pass: one step of the runner in slot 8004 if it exists and is
// active (an unrecognised command clears active and so stops consumption). Returns runnerStep's
// result, or 0.
int stepActiveRunner(cEngine& engine);

// True once the producer of the runner in slot 8004 has had its chance at the scene: a drain has
// run records it really sent (the zeroed records of a new ring are not its own) while it waited
// for the engine (for a result, in a sleep, or finished), so that everything it meant to send
// first was there. Also true when it ended without sending anything, when the runner has stopped
// at an error, or when there is no runner. A frame limit counts frames from there, so that a
// slow-starting script is not cut off before it drew anything.
bool scriptHasStarted(const cEngine& engine);

// True when the runner in slot 8004 will run nothing more: its producer has finished and every
// record it sent has run (a bake that holds them has finished too), it has stopped at an error,
// or there is no runner.
bool scriptHasEnded(const cEngine& engine);

// Runs body on a new thread with a writer whose waits give up once the returned handle is
// closed; closing then joins the thread. `sourceName` must outlive the handle. The body should also test writerCancelled between
// long stretches of work that do not wait on the ring. With `lockStep` the thread runs in
// lock-step with the runner's drains (the writer's waits and the handle share one cLockstep,
// whose engine time starts at `now`).
cRunnerHandle startProducerThread(std::function<void(cCommandWriter&)> body, const char* sourceName = nullptr,
                                  bool lockStep = false, uint32_t now = 0);
