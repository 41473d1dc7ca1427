// Runs a scene script as the engine's command producer: the interpreter on its own thread,
// writing records into the command ring through the runner in slot 8004.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/engine.h"
#include "app/live_reload.h"
#include "script/program.h"

// Reads and parses a script file. False with "FILE:LINE:COLUMN: message" (or a read error).
bool loadScriptFile(const char* path, cProgram& program, std::string& error);

// Creates the runner (stepping on every main-loop pass) and starts the interpreter thread.
// Returns false when a runner already exists. Deleting the runner (shutdown, "cleanup")
// stops and joins the thread, also while the script sleeps or waits for the ring.
bool startScript(cEngine& engine, std::shared_ptr<const cProgram> program, uint32_t seed);

// The interpreter as live reload reads and starts scripts: parse keeps the program, start runs
// it with `seed` on a new runner.
cScriptReloadHooks scriptReloadHooks(uint32_t seed);

// With no runner: creates one whose thread serves console statements on an interpreter of its
// own (its globals persist from line to line) until the runner is deleted. False when a runner
// exists.
bool startConsoleSession(cEngine& engine);
