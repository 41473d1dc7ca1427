// Runs a parsed scene script. The interpreter owns no thread and no engine: everything it does
// to the outside goes through the host's functions, so the same code runs on the script thread
// against the command ring, in tests against a recording host, and in the fuzzer with a budget.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "script/program.h"

struct cScriptResult;

// Statements handed to an interpreter from outside while it runs (the console). Each program
// continues the one the interpreter runs (parseContinuation): its nodes start with all of that
// program's, so the running globals and functions keep their slots. The interpreter runs them at
// its next safe point: before a statement, or between slices of a sleep.
struct cStatementFeed {
  std::atomic<bool> pending{false};  // set by the producer of statements, cleared by take
  void* context = nullptr;
  // The next statement program, or null when none is queued (then pending is cleared).
  std::shared_ptr<const cProgram> (*take)(void* context) = nullptr;
  void (*print)(void* context, const std::string& line) = nullptr;  // what the statements print
  void (*finished)(void* context, const cProgram& program, const cScriptResult& result) = nullptr;
};

struct cScriptHost {
  void* context = nullptr;
  // Sends one command; when `wait` is set, returns its result. `stopped` is set when the host
  // is shutting down and the script must end.
  float (*command)(void* context, const cCommandSite& site, float index, const float args[4], bool wait,
                   bool* stopped) = nullptr;
  void (*print)(void* context, const std::string& line) = nullptr;
  void (*sleep)(void* context, uint32_t ms) = nullptr;   // returns early once a stop is requested
  uint32_t (*time)(void* context) = nullptr;             // milliseconds
  bool (*stopRequested)(void* context) = nullptr;
  cStatementFeed* feed = nullptr;  // statements to run at safe points; null: none
};

struct cScriptLimits {
  uint64_t maxSteps = 0;        // statements and calls executed; 0 = no limit
  int maxCallDepth = 1000;
  uint64_t maxArrayElements = 64ull << 20;  // all arrays together
  uint32_t seed = 1;            // random()
};

enum class ScriptOutcome { Finished, Exited, Stopped, Failed };

struct cScriptResult {
  ScriptOutcome outcome = ScriptOutcome::Finished;
  int line = 0;                 // where a run-time error happened
  int column = 0;
  int32_t node = -1;            // the node that failed, -1 when none
  std::string message;
  uint64_t steps = 0;
};

cScriptResult runScript(const cProgram& program, const cScriptHost& host, const cScriptLimits& limits);

// With no script of its own: runs what host.feed hands over, on one machine whose globals persist
// from statement to statement, until a stop is requested. Sleeps in the host's sleep while idle.
cScriptResult serveStatements(const cScriptHost& host, const cScriptLimits& limits);

// "%g" as print writes numbers.
std::string formatNumber(double value);
