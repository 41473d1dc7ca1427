// The console: line editing and history on the main thread, and the 2D pass that shows them with
// the scrollback (core/console_output.h, which the interpreter's thread writes into). Running a line is the
// submit function's business; see script/console_statements.h for the one the program installs.
#include "app/console.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "app/overlays.h"
#include "core/data_paths.h"
#include "render/text.h"

cConsole gConsole;

namespace {

// Virtual-key codes the editor acts on.
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyEnd = 35;
constexpr int32_t kKeyHome = 36;
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;
constexpr int32_t kKeyDelete = 46;

constexpr float kTextScale = 0.45f;
constexpr float kLineHeight = 26.0f;   // pixels per text line at kTextScale
constexpr float kMargin = 8.0f;
constexpr float kBandShare = 0.4f;     // the band covers at most this much of the view's height
constexpr const char* kPrompt = "> ";

// The lines the console draws, copied out of the scrollback so that no lock is held while GL
// runs (the driver takes locks of its own). Main thread only.
char shownLines[kConsoleOutputLines][kConsoleLineBytes];

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
int characterBytes(unsigned char lead) {
  if (lead >= 0xf0 && lead < 0xf8) return 4;
  if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
  if (lead >= 0xc0) return 2;
  return 1;
}

void removeBytes(cConsoleLine& line, int32_t at, int32_t count) {
  std::memmove(line.text + at, line.text + at + count, size_t(line.length - at - count + 1));
  line.length -= count;
}

void browseTo(cConsoleHistory& history, cConsoleLine& line, int32_t entry) {
  history.browse = entry;
  lineSet(line, entry < 0 ? history.draft.c_str() : history.entries[size_t(entry)].c_str());
}

bool isBlank(const char* text) {
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t') return false;
  }
  return true;
}

// Keys while open: editing, Enter, Escape; every other key is swallowed.
void handleConsoleKey(cEngine& engine, int32_t key) {
  cConsoleLine& line = gConsole.line;
  switch (key) {
    case kKeyEscape: closeConsole(); break;
    case kConsoleKey: closeConsole(); break;
    case kKeyEnter: consoleEnter(engine); break;
    case kKeyBackspace: lineBackspace(line); break;
    case kKeyDelete: lineDelete(line); break;
    case kKeyLeft: lineLeft(line); break;
    case kKeyRight: lineRight(line); break;
    case kKeyHome: lineHome(line); break;
    case kKeyEnd: lineEnd(line); break;
    case kKeyUp: historyUp(gConsole.history, line); break;
    case kKeyDown: historyDown(gConsole.history, line); break;
    default: break;
  }
}

// The edited line with the prompt, and the cursor as an underscore under the character it
// stands before.
void drawEditLine(cEngine& engine, float y) {
  char shown[kConsoleLineBytes + 2];
  std::snprintf(shown, sizeof shown, "%s%s", kPrompt, gConsole.line.text);
  drawText(engine, kMargin, y, 0.0f, kTextScale, kTextScale, shown, 1.0f, 1.0f, 0.6f, 1.0f);
  shown[std::strlen(kPrompt) + size_t(gConsole.line.cursor)] = '\0';
  const int pen = layoutText(engine, shown, [](const cGlyph&, int) {});
  drawText(engine, kMargin + float(pen) * kTextScale, y + 4.0f, 0.0f, kTextScale, kTextScale, "_", 1.0f, 1.0f,
           0.6f, 1.0f);
}

}  // namespace

void lineInsert(cConsoleLine& line, const char* text) {
  for (const char* c = text; *c;) {
    const unsigned char lead = static_cast<unsigned char>(*c);
    int bytes = characterBytes(lead);
    for (int i = 1; i < bytes; ++i) {
      if (!continuationByte(c[i])) bytes = 1;  // a cut or malformed sequence: one byte
    }
    if (lead < 0x20 || lead == 0x7f || (bytes == 1 && lead >= 0x80)) {
      c += bytes;
      continue;
    }
    if (size_t(line.length + bytes) >= kConsoleLineBytes) return;
    std::memmove(line.text + line.cursor + bytes, line.text + line.cursor, size_t(line.length - line.cursor + 1));
    std::memcpy(line.text + line.cursor, c, size_t(bytes));
    line.length += bytes;
    line.cursor += bytes;
    c += bytes;
  }
}

void lineBackspace(cConsoleLine& line) {
  if (line.cursor == 0) return;
  const int32_t end = line.cursor;
  lineLeft(line);
  removeBytes(line, line.cursor, end - line.cursor);
}

void lineDelete(cConsoleLine& line) {
  if (line.cursor >= line.length) return;
  const int32_t start = line.cursor;
  lineRight(line);
  removeBytes(line, start, line.cursor - start);
  line.cursor = start;
}

void lineLeft(cConsoleLine& line) {
  while (line.cursor > 0) {
    --line.cursor;
    if (!continuationByte(line.text[line.cursor])) return;
  }
}

void lineRight(cConsoleLine& line) {
  while (line.cursor < line.length) {
    ++line.cursor;
    if (!continuationByte(line.text[line.cursor])) return;
  }
}

void lineHome(cConsoleLine& line) { line.cursor = 0; }

void lineEnd(cConsoleLine& line) { line.cursor = line.length; }

void lineSet(cConsoleLine& line, const char* text) {
  line = cConsoleLine{};
  lineInsert(line, text);
}

void historyAdd(cConsoleHistory& history, const char* text) {
  history.browse = -1;
  history.draft.clear();
  if (isBlank(text) || (!history.entries.empty() && history.entries.back() == text)) return;
  if (history.entries.size() >= kConsoleHistoryLines) history.entries.erase(history.entries.begin());
  history.entries.emplace_back(text);
}

void historyUp(cConsoleHistory& history, cConsoleLine& line) {
  if (history.entries.empty()) return;
  if (history.browse < 0) {
    history.draft = line.text;
    browseTo(history, line, int32_t(history.entries.size()) - 1);
  } else if (history.browse > 0) {
    browseTo(history, line, history.browse - 1);
  }
}

void historyDown(cConsoleHistory& history, cConsoleLine& line) {
  if (history.browse < 0) return;
  browseTo(history, line, history.browse + 1 < int32_t(history.entries.size()) ? history.browse + 1 : -1);
}

void loadHistory(cConsoleHistory& history, const char* path) {
  history = cConsoleHistory{};
  std::FILE* file = std::fopen(path, "r");
  if (!file) return;
  char buffer[kConsoleLineBytes];
  bool lineStart = true;  // a line longer than the buffer goes on in the next read: skip the rest
  while (std::fgets(buffer, sizeof buffer, file)) {
    const size_t length = std::strlen(buffer);
    const bool complete = length > 0 && buffer[length - 1] == '\n';
    if (complete) buffer[length - 1] = '\0';
    if (lineStart) {
      cConsoleLine line;
      lineInsert(line, buffer);  // drops what the editor could not hold or show
      historyAdd(history, line.text);
    }
    lineStart = complete;
  }
  std::fclose(file);
}

bool saveHistory(const cConsoleHistory& history, const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) return false;
  for (const std::string& entry : history.entries) {
    std::fputs(entry.c_str(), file);
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0;
}

int consoleHandleMessage(cEngine& engine, const cMessage& message) {
  if (!gConsole.open) {
    if (message.kind != MSG_KEYDOWN || int32_t(message.wParam) != kConsoleKey) return 0;
    openConsole(engine);
    return 1;
  }
  if (message.kind == MSG_TEXT) {
    const bool opening = gConsole.swallowOpeningText && std::strcmp(message.text, "`") == 0;
    gConsole.swallowOpeningText = 0;
    if (!opening) lineInsert(gConsole.line, message.text);
    return 1;
  }
  if (message.kind != MSG_KEYDOWN) return 0;  // the pointer, resizing and closing go on as usual
  gConsole.swallowOpeningText = 0;
  handleConsoleKey(engine, int32_t(message.wParam));
  return 1;
}

void openConsole(cEngine& engine) {
  if (!gConsole.historyLoaded) {
    gConsole.historyLoaded = 1;
    if (!writableDataPath(engine, kConsoleHistoryName, "txt", gConsole.historyPath)) gConsole.historyPath[0] = '\0';
    if (gConsole.historyPath[0]) loadHistory(gConsole.history, gConsole.historyPath);
  }
  gConsole.open = 1;
  gConsole.swallowOpeningText = 1;
  startTextInput();
}

void closeConsole() {
  if (!gConsole.open) return;
  gConsole.open = 0;
  gConsole.swallowOpeningText = 0;
  stopTextInput();
}

void consoleEnter(cEngine& engine) {
  char text[kConsoleLineBytes];
  std::memcpy(text, gConsole.line.text, sizeof text);
  lineSet(gConsole.line, "");
  historyAdd(gConsole.history, text);
  if (isBlank(text)) return;
  if (gConsole.historyPath[0] && !saveHistory(gConsole.history, gConsole.historyPath)) {
    consoleOutput("console: cannot write the history file");
  }
  char echo[kConsoleLineBytes + 2];
  std::snprintf(echo, sizeof echo, "%s%s", kPrompt, text);
  consoleOutput(echo);
  if (gConsole.submit) {
    gConsole.submit(engine, text);
  } else {
    consoleOutput("console: no interpreter in this program");
  }
}

void drawConsole(cEngine& engine) {
  if (!gConsole.open) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  beginOverlay2D(engine);

  const float bottom = float(engine.viewHeight);
  const int room = int((bottom * kBandShare) / kLineHeight) - 1;  // output lines above the edit line
  const int shown = copyNewestConsoleOutput(shownLines, room);
  const float top = bottom - float(shown + 1) * kLineHeight - kMargin;
  drawDarkBand(engine, top, bottom, 0.7f);
  for (int i = 0; i < shown; ++i) {
    drawText(engine, kMargin, top + float(i) * kLineHeight, 0.0f, kTextScale, kTextScale, shownLines[i], 0.85f,
             0.85f, 0.85f, 1.0f);
  }
  drawEditLine(engine, bottom - kLineHeight - kMargin * 0.5f);

  endOverlay2D();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
