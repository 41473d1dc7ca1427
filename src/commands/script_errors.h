// The line a running script's error leaves: "FILE:LINE: message", written once to the log (the
// terminal and the --log file) and kept as the last one, so that live reload can show it in its
// band as it shows a script that does not parse. The command runner reports what it meets on the
// main thread (a load that found no file), the interpreter what it meets on the script's thread.
#pragma once

#include <cstdint>
#include <string>

// Logs the line and keeps it as the last error. Thread-safe.
void reportScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// How many errors have been reported since start-up: a reader that remembers the count sees
// whether a new one came.
uint32_t scriptErrorCount();
// The last reported line, without its line feed; "" before the first.
std::string lastScriptError();
