// The runner's step, its slot, and the ready-made producer thread.
//
// A step consumes at most one lap of the ring (100 records). An unbounded drain would let a
// producer that writes as fast as the runner consumes hold the main loop inside one step for
// ever; with the bound, whatever is left waits for the next pass, in order.
#include "commands/script_runner.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "bake/radiosity.h"
#include "commands/lifecycle_commands.h"
#include "commands/script_errors.h"
#include "core/console_output.h"
#include "core/log.h"
#include "core/pools.h"
#include "core/ticks.h"

std::atomic<uint32_t> gScriptErrors{0};

namespace {

constexpr uint8_t kLoadKind = 50;  // dispatcher kind of load

struct cProducerThread {
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  cProducerWait wait;
  std::unique_ptr<cLockstep> lockstep;  // null: the thread runs free
  std::thread thread;
};

void closeProducerThread(void* owner) {
  cProducerThread* producer = static_cast<cProducerThread*>(owner);
  producer->cancel.store(true, std::memory_order_release);
  if (producer->lockstep) wakeCancelledProducer(*producer->lockstep);
  if (producer->thread.joinable()) {
    // Joining itself would never return; a producer that ends its own runner just finishes.
    if (producer->thread.get_id() == std::this_thread::get_id()) {
      producer->thread.detach();
    } else {
      producer->thread.join();
    }
  }
  delete producer;
}

void closeHandle(cRunnerHandle& handle) {
  if (handle.close) handle.close(handle.owner);
  handle = cRunnerHandle{};
}

// The one line the terminal shows for an error: where in the script the record came from and,
// for a load, what was looked for where.
void reportSourceOfError(const cScriptRunner& runner, int position, uint8_t kind, const char* name) {
  gScriptErrors.fetch_add(1, std::memory_order_relaxed);
  if (!runner.handle.sourceName) return;
  const int line = gCommandSourceLine[position];
  if (kind == kLoadKind) {
    reportScriptError("%s:%d: %s", runner.handle.sourceName, line, describeLoadMiss(*runner.engine, name).c_str());
  } else {
    reportScriptError("%s:%d: unrecognized command \"%s\"", runner.handle.sourceName, line, name);
  }
}

void stopAtUnrecognized(cScriptRunner& runner, int position, uint8_t kind, const char* name) {
  runner.active = 0;
  logNote("script error\nunrecognized command: <%s>\n", name);  // the terminal gets the script's line
  reportSourceOfError(runner, position, kind, name);
}

void reportConsoleSlip(const cScriptRunner& runner, uint8_t kind, const char* name) {
  char line[kConsoleLineBytes];
  if (kind == kLoadKind) {
    std::snprintf(line, sizeof line, "console: %s", describeLoadMiss(*runner.engine, name).c_str());
  } else {
    std::snprintf(line, sizeof line, "console: unrecognized command \"%s\"", name);
  }
  logMessage("%s", line);
  consoleOutput(line);
}

// Runs one pending record and hands it back. The name is copied into a terminated buffer first:
// a producer may fill all 23 bytes, and the search must not run on into the index field.
void consumeRecord(cScriptRunner& runner, int position, uint8_t kind, CommandDispatch dispatch) {
  cCommand& record = gCommandRing[position];
  char name[kCommandNameBytes + 1];
  std::memcpy(name, record.name, kCommandNameBytes);
  name[kCommandNameBytes] = '\0';

  int32_t result = 0;
  if (name[0] != '\0') {
    cCommandValues values;
    values.index = record.index;
    std::memcpy(values.args, record.args, sizeof(values.args));
    if (dispatch(runner, kind, name, values, result) != 0) {
      // A load that found no file must not hand back 0, a valid object position.
      result = kind == kLoadKind ? kLoadNotFound : 0;
      if (gCommandSourceLine[position] == kConsoleSourceLine) {
        reportConsoleSlip(runner, kind, name);
      } else {
        stopAtUnrecognized(runner, position, kind, name);
      }
    }
  }
  record.index = float(result);
  record.kind.store(kCommandConsumed, std::memory_order_release);
  runner.recordsConsumed += 1;
  if (name[0] != '\0') runner.commandsRun += 1;
}

// Consumes the pending records in ring order, at most one lap.
void drainOneLap(cScriptRunner& runner, CommandDispatch dispatch) {
  int position = gCommandReadPosition.load(std::memory_order_relaxed);
  for (int consumed = 0; consumed < kCommandRingSize && !runner.deleteAfterStep; ++consumed) {
    const uint8_t kind = gCommandRing[position].kind.load(std::memory_order_acquire);
    if (kind == kCommandConsumed) break;
    // Records behind a command that started a bake wait, in order, until the bake has finished.
    if (bakeInProgress(*runner.engine)) break;
    consumeRecord(runner, position, kind, dispatch);
    position = nextCommandPosition(position);
    gCommandReadPosition.store(position, std::memory_order_relaxed);
  }
}

bool producerFinished(const cScriptRunner& runner) {
  return runner.handle.finished && runner.handle.finished->load(std::memory_order_acquire);
}

// Before a drain: the producer waits for the engine, so the ring holds all it can send now. A
// producer in lock-step has just been waited for; one on the main thread (a replay) has posted
// what is due; a thread that says nothing of its waits is taken as waiting.
bool producerWaitsForDrain(const cScriptRunner& runner, uint32_t now) {
  if (runner.handle.lockstep || !runner.handle.wait) return true;
  return producerFinished(runner) || producerWaitsForEngine(*runner.handle.wait, now);
}

}  // namespace

int createScriptRunner(cEngine& engine, int32_t interval, cRunnerHandle handle) {
  if (engine.slots[kScriptRunnerSlot]) return 0;  // the handle stays the caller's
  cScriptRunner* runner = new cScriptRunner;
  runner->handle = handle;
  runner->engine = &engine;
  runner->active = 1;
  // Ticks compare by the sign of their difference, so "due at once" must be near nowTick.
  runner->nextTick = int32_t(engine.nowTick);
  runner->interval = interval;
  engine.slots[kScriptRunnerSlot] = runner;
  return 1;
}

int deleteScriptRunner(cEngine& engine) {
  cScriptRunner* runner = scriptRunner(engine);
  if (!runner) return 1;
  engine.slots[kScriptRunnerSlot] = nullptr;
  runner->active = 0;
  closeHandle(runner->handle);
  if (runner->stepping) {
    runner->deleteAfterStep = 1;  // runnerStep frees it once the current record is handed back
  } else {
    delete runner;
  }
  return 1;
}

cScriptRunner* scriptRunner(const cEngine& engine) {
  return singleInstance<cScriptRunner>(engine, kScriptRunnerSlot);
}

bool (*gWhileWaitingForScript)() = nullptr;

int runnerStep(cScriptRunner& runner, CommandDispatch dispatch) {
  const uint32_t now = runner.engine->nowTick;
  if (tickBefore(now, uint32_t(runner.nextTick))) return 0;
  runner.nextTick = int32_t(now + uint32_t(runner.interval));

  if (runner.handle.lockstep && !awaitBlockedProducer(*runner.handle.lockstep, now, gWhileWaitingForScript)) return 1;
  const bool producerWaited = producerWaitsForDrain(runner, now);
  runner.stepping = 1;
  bool moreDue = false;
  do {
    // The feed's owner is freed when a drained command deletes the runner: ask it only before.
    moreDue = runner.handle.feed && runner.handle.feed(runner.handle.owner);
    drainOneLap(runner, dispatch);
  } while (moreDue && runner.active && !runner.deleteAfterStep && !bakeInProgress(*runner.engine));
  runner.stepping = 0;
  if (producerWaited && runner.commandsRun > 0) runner.started = 1;
  // A runner deleted during the step has closed its handle, lock-step included.
  if (runner.handle.lockstep) releaseProducerAfterDrain(*runner.handle.lockstep);
  if (runner.deleteAfterStep) delete &runner;
  return 1;
}

int stepActiveRunner(cEngine& engine) {
  cScriptRunner* runner = scriptRunner(engine);
  if (!runner || !runner->active) return 0;
  return runnerStep(*runner);
}

bool scriptHasStarted(const cEngine& engine) {
  const cScriptRunner* runner = scriptRunner(engine);
  if (!runner || runner->started || !runner->active) return true;
  // Records it posted just before it finished have not run yet.
  return producerFinished(*runner) && !commandsPending();
}

bool scriptHasEnded(const cEngine& engine) {
  const cScriptRunner* runner = scriptRunner(engine);
  if (!runner || !runner->active) return true;
  return producerFinished(*runner) && !commandsPending() && !bakeInProgress(engine);
}

cRunnerHandle startProducerThread(std::function<void(cCommandWriter&)> body, const char* sourceName, bool lockStep,
                                  uint32_t now) {
  cProducerThread* producer = new cProducerThread;
  cCommandWriter writer = makeCommandWriter(&producer->cancel);
  writer.wait = &producer->wait;
  if (lockStep) {
    producer->lockstep = std::make_unique<cLockstep>();
    producer->lockstep->now = now;
    producer->lockstep->cancel = &producer->cancel;
    writer.lockstep = producer->lockstep.get();
  }
  std::atomic<bool>* finished = &producer->finished;
  producer->thread = std::thread([writer, finished, body = std::move(body)]() mutable {
    body(writer);
    if (writer.lockstep) lockstepFinish(*writer.lockstep);
    finished->store(true, std::memory_order_release);
  });
  cRunnerHandle handle;
  handle.close = closeProducerThread;
  handle.owner = producer;
  handle.finished = finished;
  handle.sourceName = sourceName;
  handle.lockstep = producer->lockstep.get();
  handle.wait = &producer->wait;
  return handle;
}
