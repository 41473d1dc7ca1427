// Runs a scene script as the engine's command producer: the interpreter on its own thread,
// writing records into the command ring through the runner in slot 8004.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/engine.h"
#include "script/program.h"

// How live reload reads and starts a script, without knowing the interpreter.
struct cScriptReloadHooks {
  void* context = nullptr;
  // Reads and parses the file and keeps the result; false with "FILE:LINE:COLUMN: message" (or a
  // read error) in `error`.
  bool (*parse)(void* context, const char* path, std::string& error) = nullptr;
  // Starts what the last successful parse kept; false when it cannot (a runner still exists).
  bool (*start)(void* context, cEngine& engine) = nullptr;
};

// Reads and parses a script file. False with "FILE:LINE:COLUMN: message" (or a read error);
// when it parses, its warnings are logged, one line each in the same form.
bool loadScriptFile(const char* path, cProgram& program, std::string& error);

// Creates the runner (stepping on every main-loop pass) and starts the interpreter thread.
// Returns false when a runner already exists. Deleting the runner (shutdown, "cleanup")
// stops and joins the thread, also while the script sleeps or waits for the ring.
// With `lockStep` (runs on a fixed step) the script runs in lock-step with the frames: time()
// reads the engine clock, sleep(ms) ends at the first frame whose engine time has reached the
// wake-up time, and each drain of the ring waits until the script is blocked.
bool startScript(cEngine& engine, std::shared_ptr<const cProgram> program, uint32_t seed, bool lockStep = false);

// The interpreter as live reload reads and starts scripts: parse keeps the program, start runs
// it with `seed` on a new runner, in lock-step with the frames when `lockStep` is set.
cScriptReloadHooks scriptReloadHooks(uint32_t seed, bool lockStep = false);

// With no runner: creates one whose thread serves console statements on an interpreter of its
// own (its globals persist from line to line) until the runner is deleted. False when a runner
// exists.
bool startConsoleSession(cEngine& engine);
