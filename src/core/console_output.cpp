// The scrollback under a lock: the interpreter's thread appends while the main thread draws.
#include "core/console_output.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex outputMutex;
std::vector<std::string> output;  // oldest first, at most kConsoleOutputLines

}  // namespace

// Output lines are kept whole up to the editor's size, so a long error stays readable there.
void consoleOutput(const char* text) {
  if (!text) text = "";
  std::lock_guard<std::mutex> lock(outputMutex);
  if (output.size() >= kConsoleOutputLines) output.erase(output.begin());
  output.emplace_back(text, strnlen(text, kConsoleLineBytes - 1));
}

std::vector<std::string> consoleOutputLines() {
  std::lock_guard<std::mutex> lock(outputMutex);
  return output;
}

void clearConsoleOutput() {
  std::lock_guard<std::mutex> lock(outputMutex);
  output.clear();
}

int copyNewestConsoleOutput(char (*lines)[kConsoleLineBytes], int room) {
  std::lock_guard<std::mutex> lock(outputMutex);
  int count = room < 0 ? 0 : (int(output.size()) < room ? int(output.size()) : room);
  if (count > int(kConsoleOutputLines)) count = int(kConsoleOutputLines);
  for (int i = 0; i < count; ++i) {
    const std::string& text = output[output.size() - size_t(count) + size_t(i)];
    std::snprintf(lines[i], kConsoleLineBytes, "%s", text.c_str());
  }
  return count;
}
