// Runs a parsed scene script. The interpreter owns no thread and no engine: everything it does
// to the outside goes through the host's functions, so the same code runs on the script thread
// against the command ring, in tests against a recording host, and in the fuzzer with a budget.
#pragma once

#include <cstdint>
#include <string>

#include "script/program.h"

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
  std::string message;
  uint64_t steps = 0;
};

cScriptResult runScript(const cProgram& program, const cScriptHost& host, const cScriptLimits& limits);

// "%g" as print writes numbers.
std::string formatNumber(double value);
