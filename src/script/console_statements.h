// Console lines as statements of the scene script. A line is parsed on the main thread as a
// continuation of the program its interpreter runs (the script's, or the console's own), then
// handed to that interpreter's thread, which runs it at its next safe point: the script sees it
// between two statements or while sleeping, with its globals and functions; with no script, a
// runner of the console's own serves the lines on an interpreter whose globals persist. Either
// way its commands go through the ring and the frame loop never waits for a statement.
#pragma once

#include <memory>

#include "core/engine.h"
#include "script/interpreter.h"
#include "script/program.h"

constexpr const char* kConsoleSourceName = "console";

// The feed the serving interpreter polls.
cStatementFeed& consoleFeed();

// A new interpreter serves the console: lines now continue `base`. Queued lines are dropped.
void attachConsole(std::shared_ptr<const cProgram> base);
// The handle owner of the runner whose thread serves the console (see submitConsoleLine).
void setConsoleServer(const void* owner);

// The console's submit function: the program puts it in gConsole.submit. Finds the serving
// interpreter: the running script; the console's own runner, started when there is none or when
// the script's thread has ended; and says so on the console when the runner has stopped or its
// records come from elsewhere (a replay). A line
// without a final ';' or '}' gets a ';'. Parse errors come back at once as
// "console:1:COLUMN: message"; run-time errors, print output and unrecognised words come back
// from the interpreter's thread.
void submitConsoleLine(cEngine& engine, const char* line);
