/*
 * Formats printf-style lines into a stack buffer; logMessage sends them to debugOutput and logNote
 * to logFileOutput.
 */
#include "core/log.h"

#include <cstdio>

#include "platform/platform.h"

size_t formatLogLine(char (&out)[kLogBufferSize], const char* format, va_list args) {
  int n = std::vsnprintf(out, kLogTextLimit + 1, format, args);
  // vsnprintf returns the untruncated length, so it is clamped: a 2000-character message keeps
  // 1022, with the line feed at 1022 and the terminator at 1023.
  size_t length = n < 0 ? 0 : (size_t(n) > kLogTextLimit ? kLogTextLimit : size_t(n));
  out[length] = '\n';
  out[length + 1] = '\0';
  return length + 1;
}

namespace {

void sendLogLine(void (*sink)(const char* text), const char* format, va_list args) {
  char line[kLogBufferSize];
  formatLogLine(line, format, args);
  sink(line);
}

}  // namespace

void logMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  sendLogLine(debugOutput, format, args);
  va_end(args);
}

void logNote(const char* format, ...) {
  va_list args;
  va_start(args, format);
  sendLogLine(logFileOutput, format, args);
  va_end(args);
}
