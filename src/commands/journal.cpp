// Writing, parsing and replaying the command journal. The writer is line buffered: each record
// reaches the file before the dispatcher runs it. The parser works on memory, one line at a
// time, and stops at the first bad line. The replay posts from the main thread, so the frame at
// which a record enters the ring does not depend on any thread's timing.
#include "commands/journal.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/script_runner.h"
#include "core/engine_clock.h"
#include "core/file_bytes.h"
#include "core/log.h"

namespace {

constexpr char kHeader[] = "# kalvero journal 1";
// Passed to readFileBytes as the limit when loadJournalFile reads a journal.
constexpr size_t kMaxJournalBytes = 256u << 20;
// The worst case comes to 92 + 75 + 20 = 187 bytes, so a record line fits with room to spare.
constexpr size_t kLineBytes = 256;  // a record's longest line: 4 x 23 name bytes + 5 x 15 + 20

// The one journal being written. `failed` outlives the file: journalCommand closes the file on a
// write error but keeps the flag so that closeJournal can still return false.
struct cJournalFile {
  FILE* file = nullptr;
  std::string path;
  bool failed = false;
};

// Shared by openJournal, closeJournal and journalCommand with no lock.
cJournalFile gJournal;

// ---- writing ----

size_t appendEscapedName(char* out, size_t at, size_t size, const char* name) {
  // put stores a byte only while it and a terminator still fit, but it counts every byte. The
  // return value is therefore the length the full text needs, as with snprintf, and
  // formatJournalLine detects overflow by comparing it with `size`.
  auto put = [&](char c) {
    if (at + 1 < size) out[at] = c;
    ++at;
  };
  put('"');
  // Stops at the terminator or after 22 bytes, the most a name field holds.
  for (size_t i = 0; i + 1 < kCommandNameBytes && name[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '"' || c == '\\') {
      put('\\');
      put(char(c));
    } else if (c < 0x20 || c >= 0x7f) {
      static const char kHex[] = "0123456789abcdef";
      put('\\');
      put('x');
      put(kHex[c >> 4]);
      put(kHex[c & 15]);
    } else {
      put(char(c));
    }
  }
  put('"');
  return at;
}

// ---- reading ----

// One line's fields, read left to right. Fields are separated by spaces or tabs.
struct cLineReader {
  // `at` only moves forward; `end` excludes the line feed and any carriage return, as parseJournal
  // cuts them off.
  const char* at;
  const char* end;

  void skipBlanks() {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
  }
  // Skips blanks first, so trailing spaces or tabs after the last number still count as the end.
  bool atEnd() {
    skipBlanks();
    return at == end;
  }
  // The next field up to a blank; empty at the end of the line.
  std::string field() {
    skipBlanks();
    const char* start = at;
    while (at < end && *at != ' ' && *at != '\t') ++at;
    return std::string(start, size_t(at - start));
  }
};

// Only digits are accepted: no sign or blanks, though leading zeros are fine ("007" gives 7). At
// most 10 digits are taken, which fits in uint64_t without overflow. The limit is checked
// afterwards, so "4294967296" fails against 0xffffffff.
bool parseUnsigned(const std::string& text, uint32_t limit, uint32_t& out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  if (value > limit) return false;
  out = uint32_t(value);
  return true;
}

bool parseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  // strtof sets errno only on a range error, so it is cleared first to tell this call's ERANGE
  // from an earlier one.
  errno = 0;
  char* stop = nullptr;
  out = std::strtof(text.c_str(), &stop);
  // "nan" and "inf" read back as written; a decimal beyond the float range is not one we wrote
  // (an underflow still gives the subnormal that was written).
  return *stop == '\0' && !(errno == ERANGE && std::isinf(out));
}

// Both cases are accepted, although appendEscapedName writes only lowercase.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The quoted name; false with the reason in `error`.
bool parseName(cLineReader& reader, char (&name)[kCommandNameBytes], std::string& error) {
  reader.skipBlanks();
  if (reader.at == reader.end) {
    error = "truncated line (the record ends before its name)";
    return false;
  }
  if (*reader.at != '"') {
    error = "the name must be in double quotes";
    return false;
  }
  ++reader.at;
  size_t length = 0;
  while (true) {
    if (reader.at == reader.end) {
      error = "truncated line (the name has no closing quote)";
      return false;
    }
    char c = *reader.at++;
    if (c == '"') break;
    if (c == '\\') {
      // The backslash was the line's last byte; the next round finds `at == end` and reports the
      // missing closing quote.
      if (reader.at == reader.end) continue;  // reported as a missing quote next round
      const char escaped = *reader.at++;
      if (escaped == 'x') {
        // A hex digit is read only when two bytes remain, and the second only when the first is
        // valid, so "\x4" at the end of a line and "\xg1" both end with low = -1.
        const int high = reader.end - reader.at >= 2 ? hexDigit(reader.at[0]) : -1;
        const int low = high >= 0 ? hexDigit(reader.at[1]) : -1;
        if (low < 0) {
          error = "bad escape in the name (\\x needs two hex digits)";
          return false;
        }
        reader.at += 2;
        c = char(high * 16 + low);
      } else if (escaped == '"' || escaped == '\\') {
        c = escaped;
      } else {
        error = std::string("bad escape \\") + escaped + " in the name";
        return false;
      }
    }
    // A zero byte would end the terminated name early, leaving a record that differs from the
    // line, so it is refused.
    if (c == '\0') {
      error = "the name contains a zero byte";
      return false;
    }
    // length + 1 >= 23 means 22 bytes are already stored, so the 23rd is refused and the
    // terminator keeps its byte. This is the same cap that appendEscapedName writes.
    if (length + 1 >= kCommandNameBytes) {
      error = "the name is longer than 22 bytes";
      return false;
    }
    name[length++] = c;
  }
  name[length] = '\0';
  if (length == 0) {
    error = "empty name";
    return false;
  }
  // Text glued to the name, as in "abc"1, is rejected rather than read as the first number.
  if (reader.at < reader.end && *reader.at != ' ' && *reader.at != '\t') {
    error = "the name's closing quote must be followed by a blank";
    return false;
  }
  return true;
}

// One record line; false with the reason in `error`.
bool parseRecordLine(const char* begin, const char* end, cJournalRecord& record, std::string& error) {
  cLineReader reader{begin, end};
  const std::string frame = reader.field();
  // A line holding only blanks gets past parseJournal's empty-line test and fails here with an
  // empty frame, reported as bad frame number "".
  if (!parseUnsigned(frame, 0xffffffffu, record.frame)) {
    error = "bad frame number \"" + frame + "\"";
    return false;
  }
  const std::string kind = reader.field();
  // Tested before parseUnsigned so that a missing kind is reported as a cut line and not as a bad
  // number.
  if (kind.empty()) {
    error = "truncated line (the record ends after its frame)";
    return false;
  }
  uint32_t kindNumber = 0;
  if (!parseUnsigned(kind, 255, kindNumber)) {
    error = "bad kind \"" + kind + "\"";
    return false;
  }
  // Only kinds in the dispatcher's table pass. kCommandConsumed (99) is not one of them, so a
  // replay never posts the hand-over value as a kind.
  if (!isCommandKind(int(kindNumber))) {
    error = "unknown kind " + kind;
    return false;
  }
  record.kind = uint8_t(kindNumber);
  if (!parseName(reader, record.name, error)) return false;
  // Pointers let one loop fill INDEX and then A1 to A4 in file order.
  float* numbers[5] = {&record.values.index, &record.values.args[0], &record.values.args[1],
                       &record.values.args[2], &record.values.args[3]};
  for (int i = 0; i < 5; ++i) {
    const std::string text = reader.field();
    if (text.empty()) {
      // `i` counts the numbers already read: a line that stops after INDEX and A1 reports "(2 of 5
      // numbers)".
      error = "truncated line (" + std::to_string(i) + " of 5 numbers)";
      return false;
    }
    if (!parseFloat(text, *numbers[i])) {
      error = "bad number \"" + text + "\"";
      return false;
    }
  }
  if (!reader.atEnd()) {
    error = "unexpected text after the record";
    return false;
  }
  return true;
}

// ---- replay ----

struct cReplay {
  // Holding the journal here keeps its records and fileName alive for as long as the runner holds
  // the replay.
  std::shared_ptr<const cJournal> journal;
  size_t next = 0;                 // next record to post
  cCommandWriter writer;
  // Set once every record is posted or the bad line is reached. The runner reads it through
  // handle.finished.
  std::atomic<bool> finished{false};
};

// The runner's close hook; `owner` is the cReplay that startReplay allocated.
void closeReplay(void* owner) { delete static_cast<cReplay*>(owner); }

// Called before each drain. It posts, in order, every record whose frame is at most the current
// frame number. With records at frames 9, 10 and 12 and the clock at 10, it posts two and returns
// false. It returns true only when the ring is full, asking to be called again after the drain.
bool feedReplay(void* owner) {
  cReplay& replay = *static_cast<cReplay*>(owner);
  if (replay.finished.load(std::memory_order_relaxed)) return false;
  const cJournal& journal = *replay.journal;
  const uint32_t frame = gEngineClock.frameNumber;
  while (replay.next < journal.records.size()) {
    const cJournalRecord& record = journal.records[replay.next];
    // parseJournal guarantees non-decreasing frames, so the first record from the future ends this
    // batch.
    if (record.frame > frame) return false;
    // The ring is full: the step drains it and asks again.
    if (gCommandRing[replay.writer.position].kind.load(std::memory_order_acquire) != kCommandConsumed) return true;
    const cCommandValues& v = record.values;
    // record.line goes in as the source line, so the runner's error messages name the journal
    // line.
    postCommand(replay.writer, record.kind, record.name, v.index, v.args[0], v.args[1], v.args[2], v.args[3],
                record.line);
    replay.next += 1;
  }
  // The parse error is reported only here, after every good record before it has been posted.
  // Because finished is set right after, it is counted and logged once.
  if (journal.errorLine > 0) {
    gScriptErrors.fetch_add(1, std::memory_order_relaxed);
    logMessage("%s:%d: %s", journal.fileName.c_str(), journal.errorLine, journal.error.c_str());
  }
  // Release ordering: a reader that loads finished with acquire also sees the posts made before
  // it.
  replay.finished.store(true, std::memory_order_release);
  return false;
}

}  // namespace

// Any journal already open is closed first, and "w" empties an existing file.
bool openJournal(const char* path, std::string& error) {
  closeJournal();
  FILE* file = std::fopen(path, "w");
  if (!file) {
    error = std::string("cannot write the journal ") + path + ": " + std::strerror(errno);
    return false;
  }
  // Each line ends in a line feed, so line buffering pushes every record out as a whole;
  // journalCommand also flushes explicitly.
  std::setvbuf(file, nullptr, _IOLBF, BUFSIZ);
  gJournal.file = file;
  gJournal.path = path;
  gJournal.failed = false;
  if (std::fprintf(file, "%s\n", kHeader) < 0) {
    error = std::string("cannot write the journal ") + path + ": " + std::strerror(errno);
    // failed is still false here, so this close returns true; its result is not needed.
    closeJournal();
    return false;
  }
  return true;
}

// `ok` is read before the reset, so a second call, with the state cleared, returns true.
bool closeJournal() {
  const bool ok = !gJournal.failed;
  if (gJournal.file) std::fclose(gJournal.file);
  gJournal = cJournalFile{};
  return ok;
}

// Returns at once when no journal was opened or after a write failure has closed it.
void journalCommand(int kind, const char* name, const cCommandValues& values) {
  if (!gJournal.file) return;
  char line[kLineBytes];
  // The frame comes from gEngineClock.frameNumber, the same counter that feedReplay compares
  // record frames against.
  const size_t length = formatJournalLine(line, sizeof(line), gEngineClock.frameNumber, kind, name, values);
  // A short write or failed flush closes the file and nulls it. Later calls then return at the
  // null check, so the failure is logged only once, and `failed` stays set for closeJournal.
  if (std::fwrite(line, 1, length, gJournal.file) != length || std::fflush(gJournal.file) != 0) {
    logMessage("kalvero: cannot write the journal %s: %s; it ends here", gJournal.path.c_str(), std::strerror(errno));
    std::fclose(gJournal.file);
    gJournal.file = nullptr;
    gJournal.failed = true;
  }
}

size_t formatJournalLine(char* out, size_t size, uint32_t frame, int kind, const char* name,
                         const cCommandValues& values) {
  // snprintf returns the length it wanted, or a negative value on error, which is treated as 0.
  int at = std::snprintf(out, size, "%u %d ", frame, kind);
  size_t length = appendEscapedName(out, at < 0 ? 0 : size_t(at), size, name);
  // The numbers are appended only when the name fit. Otherwise length is already at least `size`
  // and the line is cut below.
  if (length < size) {
    at = std::snprintf(out + length, size - length, " %.9g %.9g %.9g %.9g %.9g\n", double(values.index),
                       double(values.args[0]), double(values.args[1]), double(values.args[2]),
                       double(values.args[3]));
    if (at > 0) length += size_t(at);
  }
  // `size` must be at least 1. A line that did not fit is returned cut to size - 1 bytes, without
  // its line feed.
  if (length >= size) length = size - 1;
  out[length] = '\0';
  return length;
}

// `out` is cleared first. The first bad line returns through fail, keeping the records parsed
// before it.
bool parseJournal(const char* bytes, size_t size, cJournal& out) {
  out.records.clear();
  out.errorLine = 0;
  out.error.clear();
  const char* at = bytes;
  const char* end = bytes + size;
  uint32_t lastFrame = 0;
  for (int32_t line = 1; at < end; ++line) {
    // When no line feed is found, the rest of the file is a last line without one, which counts as
    // cut short.
    const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    const bool cut = lineEnd == nullptr;
    if (cut) lineEnd = end;
    const char* next = cut ? end : lineEnd + 1;
    // A carriage return before the line feed is dropped, so files with CRLF line ends parse the
    // same.
    const char* textEnd = lineEnd > at && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    auto fail = [&](const std::string& message) {
      out.errorLine = line;
      out.error = message;
      return false;
    };
    // The header is checked before the cut test. A file holding only "# kalvero journal 1" with no
    // line feed passes this check and then fails as a truncated line.
    if (line == 1 && std::string(at, size_t(textEnd - at)) != kHeader) {
      return fail(std::string("not a kalvero journal: the first line must be \"") + kHeader + "\"");
    }
    if (cut) return fail("truncated line (the file ends inside it)");
    // The header itself starts with '#' and is skipped here like any comment.
    if (textEnd == at || *at == '#') {
      at = next;
      continue;
    }
    cJournalRecord record;
    std::string error;
    if (!parseRecordLine(at, textEnd, record, error)) return fail(error);
    // Frames may repeat but never go back. lastFrame starts at 0, so the first record may carry
    // any frame.
    if (record.frame < lastFrame) {
      return fail("frame " + std::to_string(record.frame) + " comes after frame " + std::to_string(lastFrame));
    }
    lastFrame = record.frame;
    record.line = line;
    out.records.push_back(record);
    at = next;
  }
  if (size == 0) {
    out.errorLine = 1;
    out.error = "empty file: not a kalvero journal";
    return false;
  }
  return true;
}

// Returns true even when the text is bad; the bad line stays in `out` for the replay to report.
// fileName is set so that those reports name the file.
bool loadJournalFile(const char* path, cJournal& out, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes, kMaxJournalBytes)) {
    error = std::string("kalvero: cannot read the journal ") + path;
    return false;
  }
  out.fileName = path;
  parseJournal(reinterpret_cast<const char*>(bytes.data()), bytes.size(), out);
  return true;
}

// Refuses when a runner already exists. The cReplay belongs to the runner through the handle and
// is freed by closeReplay.
bool startReplay(cEngine& engine, std::shared_ptr<const cJournal> journal) {
  if (scriptRunner(engine)) return false;
  cReplay* replay = new cReplay;
  replay->journal = std::move(journal);
  // The writer starts at the runner's read position as it is now, with no cancel flag.
  replay->writer = makeCommandWriter();
  cRunnerHandle handle;
  handle.close = closeReplay;
  handle.owner = replay;
  handle.finished = &replay->finished;
  // The pointer stays valid because the replay keeps the journal alive until closeReplay.
  handle.sourceName = replay->journal->fileName.c_str();
  handle.feed = feedReplay;
  // On failure the replay is freed here with closeReplay.
  if (!createScriptRunner(engine, 0, handle)) {
    closeReplay(replay);
    return false;
  }
  return true;
}
