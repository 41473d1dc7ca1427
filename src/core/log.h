// The engine's one diagnostic channel: printf-style lines to the platform's log output.
#pragma once

#include <cstdarg>
#include <cstddef>

constexpr size_t kLogBufferSize = 1024;
constexpr size_t kLogTextLimit = kLogBufferSize - 2;  // room for the line feed and terminator

// Formats at most kLogTextLimit characters and appends a line feed. Returns the length written.
size_t formatLogLine(char (&out)[kLogBufferSize], const char* format, va_list args);

void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line worth keeping in the --log file but not worth showing on every run (notices about this
// machine that the user cannot act on).
void logNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
