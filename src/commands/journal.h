// The command journal and its replay. With a journal open, every record the dispatcher runs is
// written as one text line with the frame at which it ran, before it runs, so that a crash
// leaves every line up to the command that crashed. A replay reads such a file and, as the
// producer in place of a script, posts each record into the ring at its frame.
//
// Format (docs/journal.md): the first line is "# kalvero journal 1"; then one record a line,
//   FRAME KIND "NAME" INDEX A1 A2 A3 A4
// FRAME and KIND are decimal integers, NAME is the record's name in double quotes (\\, \" and
// \xHH escape a backslash, a quote and bytes outside printable ASCII), the five numbers are
// floats printed with 9 significant digits, which read back to the same float. Other lines
// starting with '#', and empty lines, are comments. Every line ends with a line feed: a last
// line without one was cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_queue.h"
#include "commands/dispatcher.h"
#include "core/engine.h"

// ---- writing ----

// Creates or replaces the journal file. False with a one-line reason.
bool openJournal(const char* path, std::string& error);
// Flushes and closes it. Returns false when a write failed since it was opened (already logged).
bool closeJournal();
// Appends one record at the current frame when a journal is open; the dispatcher calls it for
// every record it runs. A failed write is logged once and ends the journal.
void journalCommand(int kind, const char* name, const cCommandValues& values);

// One record's line, line feed included, into `out`; returns its length. `name` is terminated
// and at most kCommandNameBytes - 1 bytes are written of it.
size_t formatJournalLine(char* out, size_t size, uint32_t frame, int kind, const char* name,
                         const cCommandValues& values);

// ---- reading ----

struct cJournalRecord {
  uint32_t frame = 0;
  uint8_t kind = 0;
  char name[kCommandNameBytes] = {};  // terminated, not empty
  cCommandValues values;
  int32_t line = 0;                   // line in the file, for the runner's error messages
};

struct cJournal {
  std::string fileName;
  std::vector<cJournalRecord> records;  // every record before the first bad line
  int32_t errorLine = 0;                // first bad line; 0 = none
  std::string error;                    // what is wrong with it
};

// Parses the journal text; the records before the first bad line are kept. False when a line
// is bad (errorLine and error say which and why).
bool parseJournal(const char* bytes, size_t size, cJournal& out);
// Reads and parses a file. False with a one-line reason only when it cannot be read; a bad line
// is left in the journal for the replay to report when it gets there.
bool loadJournalFile(const char* path, cJournal& out, std::string& error);

// ---- replay ----

// Creates the runner with the replay as its producer: before each drain, the records whose frame
// has come are posted in order. Reaching a bad line stops the replay there with one log line
// "FILE:LINE: message" (counted as a script error). False when a runner already exists.
bool startReplay(cEngine& engine, std::shared_ptr<const cJournal> journal);
