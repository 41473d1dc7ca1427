// The console's scrollback: lines that any thread may append (the interpreter's thread reports
// through it) and the console draws. Kept apart from the console itself so that the command
// runner and the interpreter, below the application, can write to it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kConsoleLineBytes = 240;    // one line, terminator included (also the edited line)
constexpr size_t kConsoleOutputLines = 100;  // scrollback

// Appends one output line (cut at kConsoleLineBytes). Thread-safe.
void consoleOutput(const char* text);
// The scrollback, oldest first (a copy, for tests and tools).
std::vector<std::string> consoleOutputLines();
void clearConsoleOutput();

// Copies the newest `room` lines (at most kConsoleOutputLines) into `lines`, oldest first;
// returns how many.
int copyNewestConsoleOutput(char (*lines)[kConsoleLineBytes], int room);
