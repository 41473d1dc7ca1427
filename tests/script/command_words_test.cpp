// Command words checked before a script runs: the verdicts against the kinds' real tables, the
// warnings and errors the parser makes of them, and the examples that ship with the engine.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/command_words.h"
#include "script_test_support.h"

namespace {

TEST(CommandWords, NamesAreJudgedByTheFirstWordOfTheirKindsTable) {
  struct Row { uint8_t kind; const char* name; WordVerdict verdict; const char* word; };
  const Row rows[] = {
      {0, "fogcolor", WordVerdict::Exact, nullptr},
      {0, "cameraposition", WordVerdict::Contained, "camera"},
      {0, "fovy", WordVerdict::Contained, "fov"},
      {0, "colour", WordVerdict::Unknown, "color"},
      {0, "FogColor", WordVerdict::Unknown, "fogcolor"},  // the table's words are lower case
      {0, "postiion", WordVerdict::Unknown, "position"},
      {1, "inactive", WordVerdict::Contained, "active"},
      {1, "positon", WordVerdict::Unknown, "position"},
      {1, "glsl", WordVerdict::Exact, nullptr},
      {8, "totalkeys", WordVerdict::Exact, nullptr},  // a table word, though "total" before it wins
      {8, "object", WordVerdict::Exact, nullptr},
      {7, "dusk", WordVerdict::Open, nullptr},         // the sky's face images
      {7, "colorful", WordVerdict::Contained, "color"},
      {50, "spaceship", WordVerdict::Open, nullptr},   // a file, looked for when it runs
      {53, "cCamPX", WordVerdict::Exact, nullptr},
      {53, "cCamPx", WordVerdict::Unknown, "cCamPX"},
      {52, "cParticle", WordVerdict::Exact, nullptr},
      {51, "cRadio", WordVerdict::Exact, nullptr},
  };
  for (const Row& row : rows) {
    const cWordCheck check = checkCommandWord(row.kind, row.name);
    EXPECT_EQ(check.verdict, row.verdict) << row.name;
    EXPECT_STREQ(check.word, row.word) << row.name;
  }
}

TEST(CommandWords, DistanceCountsEditsAndSwapsIgnoringCase) {
  struct Row { const char* a; const char* b; size_t distance; };
  const Row rows[] = {
      {"color", "color", 0}, {"FOV", "fov", 0},        {"colour", "color", 1}, {"postiion", "position", 1},
      {"", "fade", 4},       {"kitten", "sitting", 3}, {"fov", "", 3},         {"ab", "ba", 1},
  };
  for (const Row& row : rows) EXPECT_EQ(wordDistance(row.a, row.b), row.distance) << row.a << " " << row.b;
  const std::string longName(100, 'x');
  EXPECT_EQ(wordDistance(longName.c_str(), "fov"), 100u);
}

// A word that contains no table word is a parse error: ScriptParser.ErrorsNameLineAndColumn.
TEST(CommandWords, ParsingWarnsOfAWordThatRunsAnother) {
  cProgram program;
  cScriptError error;
  ASSERT_TRUE(parseText("x = 1;\n  scene.cameraposition(0, 0, 0);\nobject[1].inactive(1);\nscene.fov(60);", program,
                        error))
      << error.message;
  ASSERT_EQ(program.warnings.size(), 2u);
  EXPECT_EQ(formatScriptError("a.ks", program.warnings[0]), "a.ks:2:9: \"cameraposition\" runs \"camera\"");
  EXPECT_EQ(formatScriptError("a.ks", program.warnings[1]), "a.ks:3:11: \"inactive\" runs \"active\"");
  EXPECT_EQ(program.commands[0].name, std::string("cameraposition")) << "sent as written: the rule stays";
}

// The parser makes the class names of new and delete itself: each must be one the
// engine's tables hold, or every script that uses the class would stop. Objects come from load.
TEST(CommandWords, EveryClassWordMakesNamesTheEngineKnows) {
  cProgram program;
  cScriptError error;
  EXPECT_TRUE(parseText("delete object(0);", program, error)) << error.message;
  EXPECT_FALSE(parseText("p = new object(0);", program, error));
  EXPECT_EQ(formatScriptError("a.ks", error), "a.ks:1:9: objects are made by load(\"model\"), not by new");
  const char* const classes[] = {"texgfx", "water", "particle", "flare", "light", "skybox", "keyfr",
                                 "deform", "radio", "bloom", "blur", "shadow", "csg", "fluide", "glow"};
  for (const char* word : classes) {
    const std::string text = "p = new " + std::string(word) + "(0);\ndelete " + word + "(p);";
    EXPECT_TRUE(parseText(text, program, error)) << word << ": " << error.message;
    EXPECT_TRUE(program.warnings.empty()) << word;
  }
}

TEST(CommandWords, AConsoleLineWarnsOfItsOwnWordsOnly) {
  cProgram base;
  cScriptError error;
  ASSERT_TRUE(parseText("scene.fovy(60);", base, error)) << error.message;
  ASSERT_EQ(base.warnings.size(), 1u);
  cProgram line;
  const std::string text = "object[2].inactive(0);";
  ASSERT_TRUE(parseContinuation(base, text.data(), text.size(), "console", 1, line, error)) << error.message;
  ASSERT_EQ(line.warnings.size(), 1u);
  EXPECT_EQ(line.warnings[0].message, "\"inactive\" runs \"active\"");
}

// What ships must run as it is written: no example leans on a word that runs another.
TEST(CommandWords, TheExamplesParseWithoutWarnings) {
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(KALVERO_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() != ".ks") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    cProgram program;
    cScriptError error;
    EXPECT_TRUE(parseText(text.str(), program, error)) << formatScriptError(entry.path().string(), error);
    for (const cScriptError& warning : program.warnings) {
      ADD_FAILURE() << formatScriptError(entry.path().string(), warning);
    }
    ++scripts;
  }
  EXPECT_GE(scripts, 20);
}

}  // namespace
