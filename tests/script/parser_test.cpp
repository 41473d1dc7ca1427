/*
 * Checks the lexer and parser without running anything. lexScript must turn text into tokens that
 * carry their kind, value and position. parseText must reject bad scripts with a line, a column
 * and a message, and must record locals per function. The error table is matched on a piece of
 * each message, while the line and column must match exactly.
 */
#include "script_test_support.h"

namespace {

TEST(ScriptLexer, TokensCarryTheirPositions) {
  const std::string text = "x += 2.5e1; // note\n/* block\n */ if (x >= 3 && !y) print(\"a b\");";
  std::vector<cToken> tokens;
  cScriptError error;
  // The line comment and the block comment produce no tokens; T_EOF always closes the list.
  ASSERT_TRUE(lexScript(text.data(), text.size(), tokens, error)) << error.message;
  const TokenKind kinds[] = {T_ID, T_ADDTO, T_NUM, T_ENDSTMT, T_IF, T_OPENPAR, T_ID, T_GTE, T_NUM, T_AND,
                             T_NOT, T_ID, T_CLOSEPAR, T_PRINT, T_OPENPAR, T_COMMAS, T_CLOSEPAR, T_ENDSTMT, T_EOF};
  ASSERT_EQ(tokens.size(), std::size(kinds));
  for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].kind, kinds[i]) << i;
  // 2.5e1 is read as 25 in the token's number.
  EXPECT_EQ(tokens[2].number, 25.0);
  EXPECT_EQ(tokens[4].line, 3);
  EXPECT_EQ(tokens[4].column, 5);
  // The quoted string's text is kept without its quotes and keeps its inner space.
  EXPECT_EQ(tokens[15].text, "a b");
}

TEST(ScriptParser, ErrorsNameLineAndColumn) {
  struct Row { const char* text; int line; int column; const char* says; };
  // Each row holds bad source, where the error must point, and a piece of its message. Columns
  // count from 1 and point at the offending token.
  const Row rows[] = {
      {"x = 1;\ny = (2;", 2, 7, "expected ')'"},
      {"foo.bar(1);", 1, 1, "unknown class word 'foo'"},
      {"x = 1;\nx 2;", 2, 3, "expected an assignment but found a number"},
      {"new spaceship(1);", 1, 5, "unknown class word 'spaceship'"},
      {"x = sin(1, 2);", 1, 5, "sin takes 1 argument"},
      {"x = random();", 1, 5, "random takes 1 argument"},
      {"x = time(3);", 1, 5, "time takes 0 arguments"},
      {"print(y);", 1, 7, "unknown variable 'y'"},
      {"x = f(1);", 1, 5, "unknown function 'f'"},
      {"function f(a) { return a; }\nx = f(1, 2);", 2, 5, "'f' takes 1 arguments, not 2"},
      {"object.position(1, 2, 3);", 1, 1, "object needs a position"},
      {"scene[1].fov(3);", 1, 6, "scene takes no position"},
      {"scene.averyveryverylongcommandword(1);", 1, 7, "longer than 22 characters"},
      {"scene.fov(1, 2, 3, 4, 5, 6);", 1, 7, "too many values"},
      {"bloom.color(1, 2, 3, 4, 5);", 1, 7, "too many values"},
      {"x = \"text\";", 1, 5, "a string can only be printed or loaded"},
      {"return 3;", 1, 1, "return outside a function"},
      {"if (1) { function g() { } }", 1, 10, "functions are defined at the top level"},
      {"x = 1 $ 2;", 1, 7, "unexpected character '$'"},
      {"/* open", 1, 1, "comment never ends"},
      {"print(\"open);", 1, 7, "string never ends"},
      {"x = 1;\nscene.colour(1, 0, 0);", 2, 7, "unknown scene command \"colour\"; did you mean \"color\"?"},
      {"object[0].wobble(1);", 1, 11, "unknown object command \"wobble\""},
      {"keyfr[0].adkey(1);", 1, 10, "unknown keyfr command \"adkey\"; did you mean \"addkey\"?"},
      {"bloom.actve(1);", 1, 7, "unknown bloom command \"actve\"; did you mean \"active\"?"},
      {"x = status cObjPx(0);", 1, 12, "unknown status query \"cObjPx\"; did you mean \"cObjPX\"?"},
  };
  for (const Row& row : rows) {
    cProgram program;
    cScriptError error;
    EXPECT_FALSE(parseText(row.text, program, error)) << row.text;
    EXPECT_EQ(error.line, row.line) << row.text;
    EXPECT_EQ(error.column, row.column) << row.text;
    EXPECT_NE(error.message.find(row.says), std::string::npos) << row.text << " -> " << error.message;
  }
  // formatScriptError joins the name, line, column and message with colons.
  cScriptError error{4, 9, "boom"};
  EXPECT_EQ(formatScriptError("scene.ks", error), "scene.ks:4:9: boom");
}

TEST(ScriptParser, DeepNestingIsAnErrorNotAStackOverflow) {
  // Builds 5000 opening parentheses around a 1; the parser must refuse with a message instead of
  // recursing that deep.
  std::string text = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
  cProgram program;
  cScriptError error;
  EXPECT_FALSE(parseText(text, program, error));
  EXPECT_NE(error.message.find("nesting too deep"), std::string::npos);
}

TEST(ScriptParser, VariablesAssignedInAFunctionAreItsOwn) {
  cProgram program;
  cScriptError error;
  ASSERT_TRUE(parseText("g = 1;\nfunction f(a) { t = a; g = t; return t; }\nx = f(2);", program, error))
      << error.message;
  ASSERT_EQ(program.functions.size(), 1u);
  // The parameter a and the assigned t are f's locals; g is assigned at the top level and stays
  // global.
  EXPECT_EQ(program.functions[0].localCount, 2);  // a and t; g stays global
  // globals lists only top-level names, in the order they are first assigned, with none of f's
  // locals.
  EXPECT_EQ(program.globals, (std::vector<std::string>{"g", "x"}));
}

}  // namespace
