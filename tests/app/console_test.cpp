// The console's line editor and history, without a window: editing keys on ASCII and on
// multi-byte text, the bound of the line, walking the history and its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/console.h"
#include "support/test_support.h"

namespace {

enum Edit { Left, Right, Home, End, Back, Del };

void apply(cConsoleLine& line, Edit edit) {
  switch (edit) {
    case Left: lineLeft(line); break;
    case Right: lineRight(line); break;
    case Home: lineHome(line); break;
    case End: lineEnd(line); break;
    case Back: lineBackspace(line); break;
    case Del: lineDelete(line); break;
  }
}

struct EditCase {
  const char* typed;
  std::vector<Edit> edits;
  const char* insert;  // typed after the edits
  const char* text;    // the line afterwards
  int cursor;          // bytes
};

TEST(ConsoleLine, EditingKeysActOnWholeCharactersAtTheCursor) {
  const EditCase cases[] = {
      {"scene", {Back}, "", "scen", 4},
      {"scene", {Home, Del}, "", "cene", 0},
      {"scene", {Left, Left, Back}, "", "scne", 2},
      {"scne", {Home, Right, Right}, "e", "scene", 3},
      {"abc", {Home, Back, End, Del}, "d", "abcd", 4},           // both ends are no-ops
      {"x(1,0,0)", {Left, Left, Left, Left, Left, Left, Left, Back}, "y", "y(1,0,0)", 1},
      {"a\xc3\xa9z", {Left, Back}, "", "az", 1},                // é is two bytes, removed whole
      {"a\xe2\x82\xac", {Left}, "b", "ab\xe2\x82\xac", 2},      // € is three: Left skips all
      {"\xc3\xa9", {Home, Del}, "", "", 0},
      {"a\tb\x7f" "c\n", {}, "", "abc", 3},                     // control characters are dropped
      {"a\xc3", {}, "", "a", 1},                                // a cut sequence is dropped
  };
  for (const EditCase& c : cases) {
    cConsoleLine line;
    lineInsert(line, c.typed);
    for (Edit e : c.edits) apply(line, e);
    lineInsert(line, c.insert);
    EXPECT_STREQ(line.text, c.text) << c.typed;
    EXPECT_EQ(line.length, int(std::string(c.text).size())) << c.typed;
    EXPECT_EQ(line.cursor, c.cursor) << c.typed;
  }
}

TEST(ConsoleLine, AFullLineTakesNoMoreAndStaysTerminated) {
  cConsoleLine line;
  const std::string many(kConsoleLineBytes * 2, 'x');
  lineInsert(line, many.c_str());
  EXPECT_EQ(size_t(line.length), kConsoleLineBytes - 1);
  EXPECT_EQ(line.text[kConsoleLineBytes - 1], '\0');
  // One byte is free after a backspace: a two-byte character does not fit, one byte does.
  lineBackspace(line);
  lineInsert(line, "\xc3\xa9");
  EXPECT_EQ(size_t(line.length), kConsoleLineBytes - 2);
  lineInsert(line, "y");
  EXPECT_EQ(line.text[line.length - 1], 'y');
}

TEST(ConsoleHistory, UpAndDownWalkTheEntriesAndBringTheDraftBack) {
  cConsoleHistory history;
  cConsoleLine line;
  historyAdd(history, "one;");
  historyAdd(history, "two;");
  historyAdd(history, "two;");  // a repeat of the last entry is not kept twice
  historyAdd(history, "   ");   // nor a blank line
  ASSERT_EQ(history.entries.size(), 2u);
  lineInsert(line, "dra");
  historyUp(history, line);
  EXPECT_STREQ(line.text, "two;");
  EXPECT_EQ(line.cursor, line.length);
  historyUp(history, line);
  EXPECT_STREQ(line.text, "one;");
  historyUp(history, line);  // stays on the oldest
  EXPECT_STREQ(line.text, "one;");
  historyDown(history, line);
  EXPECT_STREQ(line.text, "two;");
  historyDown(history, line);
  EXPECT_STREQ(line.text, "dra");
  historyDown(history, line);  // nothing newer than the draft
  EXPECT_STREQ(line.text, "dra");
}

TEST(ConsoleHistory, IsBoundedAndSurvivesItsFile) {
  cConsoleHistory history;
  for (size_t i = 0; i < kConsoleHistoryLines + 5; ++i) historyAdd(history, ("x = " + std::to_string(i) + ";").c_str());
  ASSERT_EQ(history.entries.size(), kConsoleHistoryLines);
  EXPECT_EQ(history.entries.front(), "x = 5;");
  const std::string path = scratchPath("console_history.txt");
  ASSERT_TRUE(saveHistory(history, path.c_str()));
  cConsoleHistory loaded;
  loadHistory(loaded, path.c_str());
  EXPECT_EQ(loaded.entries, history.entries);

  // A file written by hand: blank lines skipped, an over-long line cut to what the editor holds,
  // more lines than the bound keep the newest.
  {
    std::ofstream file(path);
    file << "first;\n\n" << std::string(kConsoleLineBytes * 3, 'y') << "\n";
    for (size_t i = 0; i < kConsoleHistoryLines; ++i) file << "n" << i << ";\n";
    file << "last;";  // no final line feed
  }
  loadHistory(loaded, path.c_str());
  ASSERT_EQ(loaded.entries.size(), kConsoleHistoryLines);
  EXPECT_EQ(loaded.entries.back(), "last;");
  EXPECT_EQ(loaded.entries.front(), "n1;");

  {
    std::ofstream file(path);
    file << std::string(kConsoleLineBytes * 3, 'y') << "\nafter;\n";
  }
  loadHistory(loaded, path.c_str());
  ASSERT_EQ(loaded.entries.size(), 2u);
  EXPECT_EQ(loaded.entries[0].size(), kConsoleLineBytes - 1);
  EXPECT_EQ(loaded.entries[1], "after;");

  loadHistory(loaded, scratchPath("no_such_history.txt").c_str());
  EXPECT_TRUE(loaded.entries.empty());
}

}  // namespace
