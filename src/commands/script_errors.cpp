/*
 * Each report is formatted once, written to the log and stored as the latest line under the mutex;
 * the count is raised only after the line is stored.
 */
#include "commands/script_errors.h"

#include <atomic>
#include <cstdarg>
#include <mutex>

#include "core/log.h"

namespace {

std::mutex gLastErrorMutex;
std::string gLastError;  // under gLastErrorMutex
std::atomic<uint32_t> gErrorCount{0};

}  // namespace

void reportScriptError(const char* format, ...) {
  char line[kLogBufferSize];
  va_list args;
  va_start(args, format);
  const size_t length = formatLogLine(line, format, args);
  va_end(args);
  line[length - 1] = '\0';  // the line feed logMessage adds again
  logMessage("%s", line);
  {
    std::lock_guard<std::mutex> lock(gLastErrorMutex);
    gLastError = line;
  }
  // With release here and acquire in scriptErrorCount, a reader that sees the new count and then
  // calls lastScriptError gets this line or a later one.
  gErrorCount.fetch_add(1, std::memory_order_release);
}

uint32_t scriptErrorCount() { return gErrorCount.load(std::memory_order_acquire); }

std::string lastScriptError() {
  std::lock_guard<std::mutex> lock(gLastErrorMutex);
  return gLastError;
}
