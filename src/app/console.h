// The in-engine console on the backquote key: a line editor with a history kept in the data
// directory, the output of the statements above it, and the hand-over of an entered line to
// whatever interprets it (installed by the program: the engine library knows no interpreter).
// While open it takes every key, so none moves the camera, and Escape closes it instead of
// quitting. It draws at the bottom of the view over everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/console_output.h"
#include "core/engine.h"
#include "platform/platform.h"

constexpr int32_t kConsoleKey = 192;              // backquote (the key below Escape)
constexpr size_t kConsoleHistoryLines = 200;      // kept in memory and in the file
constexpr const char* kConsoleHistoryName = "console_history";  // ".txt" in the data directory

// ---- line editor ----
// UTF-8 text; the cursor is a byte offset that always stands at the start of a character, and
// editing moves and deletes whole characters.
struct cConsoleLine {
  char text[kConsoleLineBytes] = {};  // always terminated
  int32_t length = 0;                 // bytes before the terminator
  int32_t cursor = 0;                 // byte offset, 0..length
};

// Inserts at the cursor. Control characters are dropped; a character that does not fit whole is
// dropped with everything after it.
void lineInsert(cConsoleLine& line, const char* text);
void lineBackspace(cConsoleLine& line);  // the character before the cursor
void lineDelete(cConsoleLine& line);     // the character at the cursor
void lineLeft(cConsoleLine& line);
void lineRight(cConsoleLine& line);
void lineHome(cConsoleLine& line);
void lineEnd(cConsoleLine& line);
void lineSet(cConsoleLine& line, const char* text);  // replaces the text, cursor at the end

// ---- history ----
struct cConsoleHistory {
  std::vector<std::string> entries;  // oldest first, at most kConsoleHistoryLines
  int32_t browse = -1;               // entry shown by Up/Down; -1 = the line being typed
  std::string draft;                 // the line being typed when Up was first pressed
};

// Appends an entered line (not a blank one, nor a repeat of the last entry) and ends browsing.
void historyAdd(cConsoleHistory& history, const char* text);
// Up: one entry older (from the line being typed: the newest); stays on the oldest.
void historyUp(cConsoleHistory& history, cConsoleLine& line);
// Down: one entry newer; past the newest, the line that was being typed comes back.
void historyDown(cConsoleHistory& history, cConsoleLine& line);
// One entry a line, oldest first. Loading keeps the newest kConsoleHistoryLines lines, skips
// blank ones and cuts each to the line's size; a missing file is an empty history.
void loadHistory(cConsoleHistory& history, const char* path);
bool saveHistory(const cConsoleHistory& history, const char* path);

// ---- the console ----
// Hands a line to the interpreter; what it prints and its errors come back through
// consoleOutput (core/console_output.h), from any thread.
using ConsoleSubmit = void (*)(cEngine& engine, const char* line);

struct cConsole {
  uint8_t open = 0;
  uint8_t swallowOpeningText = 0;  // the backquote's own text may follow the key that opened it
  uint8_t historyLoaded = 0;       // read from the file at the first opening
  cConsoleLine line;
  cConsoleHistory history;
  char historyPath[kPathSize] = {};  // empty: no writable place for it
  ConsoleSubmit submit = nullptr;
};

extern cConsole gConsole;

// The window procedure's first look at a message: 1 when the console took it. Closed, it takes
// only the backquote key (which opens it); open, it takes every key and all text.
int consoleHandleMessage(cEngine& engine, const cMessage& message);
void openConsole(cEngine& engine);
void closeConsole();
// Runs the line being edited: into the history (and its file), echoed to the output as
// "> line", then to the submit function. A blank line does nothing.
void consoleEnter(cEngine& engine);

// The console's 2D pass: a dark band at the bottom of the view with the output lines above the
// edited line and its cursor, in the engine's font. Nothing when closed. Leaves lighting and fog
// off, blending on with the additive blend function, depth test and culling on, depth writes on,
// the colour white and the matrices as they were.
void drawConsole(cEngine& engine);
