// The console through the real message path: synthetic SDL key and text events, the window
// procedure, the interpreter thread that serves the console and the command ring the runner
// drains, as the main loop does; then the pixels of a frame with the console drawn over it.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/font_fixture.h"
#include "app/sdl_events.h"
#include "commands/script_runner.h"
#include "core/console_output.h"
#include "platform/platform.h"
#include "script/console_statements.h"
#include "script/parser.h"
#include "script/script_thread.h"

namespace {

void pushText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  SDL_PushEvent(&event);
}

// Opens the console with the backquote (whose own text arrives too, as on a real keyboard),
// types the line in two text events and presses Enter.
void typeLine(const char* first, const char* rest) {
  pushKey(SDLK_BACKQUOTE);
  pushText("`");
  pushText(first);
  pushText(rest);
  pushKey(SDLK_RETURN);
}

std::string allOutput() {
  std::string text;
  for (const std::string& line : consoleOutputLines()) text += line + "\n";
  return text;
}

bool outputHas(const std::string& line) {
  const std::vector<std::string> lines = consoleOutputLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct ConsoleGlTest : ::testing::Test {
  cEngine& e = glEngine();
  float savedClear[4] = {};

  void SetUp() override {
    pumpMessages();
    gConsole = cConsole{};
    gConsole.submit = submitConsoleLine;
    clearConsoleOutput();
    std::memcpy(savedClear, e.clearColor, sizeof savedClear);
    e.running = 1;
    e.keyboardEnabled = 1;
  }
  void TearDown() override {
    closeConsole();
    deleteScriptRunner(e);  // joins the interpreter's thread
    gConsole = cConsole{};
    clearConsoleOutput();
    std::memcpy(e.clearColor, savedClear, sizeof savedClear);
    glClearColor(savedClear[0], savedClear[1], savedClear[2], savedClear[3]);
    for (float& v : e.viewTranslate) v = 0.0f;
    for (float& v : e.viewRotate) v = 0.0f;
    e.stereo = 0;
    e.running = 1;
  }

  // Messages and runner steps as the main loop interleaves them, until `done` or 5 s.
  template <typename Done>
  bool runUntil(Done done) {
    const uint32_t start = tickCount();
    while (tickCount() - start < 5000) {
      pumpMessages();
      e.nowTick = tickCount();
      stepActiveRunner(e);
      if (done()) return true;
      sleepMilliseconds(1);
    }
    return false;
  }

  // Clears with the engine's clear colour, draws the console over it and reads one pixel (y down).
  std::vector<uint8_t> frameWithConsole() {
    glViewport(0, 0, e.viewWidth, e.viewHeight);
    glDrawBuffer(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    drawConsole(e);
    std::vector<uint8_t> rgba(size_t(e.viewWidth) * size_t(e.viewHeight) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, e.viewWidth, e.viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  const uint8_t* pixel(const std::vector<uint8_t>& rgba, int x, int yDown) const {
    return &rgba[(size_t(e.viewHeight - 1 - yDown) * size_t(e.viewWidth) + size_t(x)) * 4];
  }
};

TEST_F(ConsoleGlTest, ATypedStatementTurnsTheClearColourRedAndKeysStayInTheConsole) {
  FontFixture font(e, "console-data");
  ASSERT_TRUE(font.loadGeneratedFont());
  typeLine("scene.color(1,", "0,0);");
  pushKey(SDLK_s);     // the stereo toggle, were the console closed
  pushKey(SDLK_DOWN);  // a step backwards
  ASSERT_TRUE(runUntil([&] { return e.clearColor[0] == 1.0f; })) << allOutput();
  EXPECT_EQ(e.clearColor[1], 0.0f);
  EXPECT_EQ(e.clearColor[2], 0.0f);
  EXPECT_EQ(e.stereo, 0);
  EXPECT_EQ(e.viewTranslate[2], 0.0f);
  EXPECT_TRUE(gConsole.open);
  EXPECT_STREQ(gConsole.line.text, "");  // the opening backquote was not typed into the line
  EXPECT_TRUE(outputHas("> scene.color(1,0,0);"));

  // The picture: red above the console's band; the band darker, with the echoed line in it.
  const std::vector<uint8_t> rgba = frameWithConsole();
  const uint8_t* top = pixel(rgba, e.viewWidth / 2, 2);
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[1], 0);
  const uint8_t* band = pixel(rgba, e.viewWidth - 2, e.viewHeight - 2);
  EXPECT_LT(band[0], 128);
  int textPixels = 0;
  for (int y = e.viewHeight / 2; y < e.viewHeight; ++y) {
    for (int x = 0; x < e.viewWidth; ++x) textPixels += pixel(rgba, x, y)[1] > 100 ? 1 : 0;
  }
  EXPECT_GT(textPixels, 50);

  // The history is in the data directory; Up brings the line back.
  std::ifstream history(font.dir + "console_history.txt");
  std::string saved;
  std::getline(history, saved);
  EXPECT_EQ(saved, "scene.color(1,0,0);");
  pushKey(SDLK_UP);
  pumpMessages();
  EXPECT_STREQ(gConsole.line.text, "scene.color(1,0,0);");

  // Escape closes the console and does not quit; the next Escape quits.
  pushKey(SDLK_ESCAPE);
  pumpMessages();
  EXPECT_FALSE(gConsole.open);
  EXPECT_EQ(e.running, 1);
  pushKey(SDLK_ESCAPE);
  pumpMessages();
  EXPECT_EQ(e.running, 0);
}

TEST_F(ConsoleGlTest, TheRunningScriptsGlobalsAreVisibleAndASlipDoesNotStopIt) {
  auto program = std::make_shared<cProgram>();
  cScriptError error;
  const std::string text = "t = 21; scene.fov(50); while (1) { t += 0; sleep(5); }";
  ASSERT_TRUE(parseScript(text.data(), text.size(), "live.ks", *program, error));
  const float fov = e.fov;
  ASSERT_TRUE(startScript(e, program, 1));
  ASSERT_TRUE(runUntil([&] { return e.fov == 50.0f; }));  // the script is past t = 21
  e.fov = fov;
  gConsole.historyLoaded = 1;  // no history file for this test
  typeLine("print(t * 2", ", t > 0)");  // no ';': the console adds it
  ASSERT_TRUE(runUntil([] { return outputHas("42 1"); })) << allOutput();

  pushKey(SDLK_BACKQUOTE);  // closes it (and drops text not taken yet: none is waiting)
  pumpMessages();
  EXPECT_FALSE(gConsole.open);
  // A typo is caught before the line runs, a word that runs another is warned of, and a file
  // that is not there is found missing when the line runs: none of them stops the script.
  const auto enter = [&](const char* first, const char* rest, const std::string& says) {
    if (gConsole.open) {
      pushKey(SDLK_BACKQUOTE);
      pumpMessages();
    }
    typeLine(first, rest);
    EXPECT_TRUE(runUntil([&] {
      for (const std::string& line : consoleOutputLines()) {
        if (line.rfind(says, 0) == 0) return true;
      }
      return false;
    })) << allOutput();
  };
  enter("scene.zzz", "(1);", "console:1:7: unknown scene command \"zzz\"; did you mean \"fov\"?");
  enter("scene.fovy", "(50);", "console:1:7: \"fovy\" runs \"fov\"");
  enter("load(\"ghost\"", ");", "console: no file named ghost in ");
  ASSERT_NE(scriptRunner(e), nullptr);
  EXPECT_EQ(scriptRunner(e)->active, 1);  // the script's runner goes on

  pushText("print(t +");
  pushText(");");
  pushKey(SDLK_RETURN);
  pumpMessages();
  EXPECT_TRUE(outputHas("console:1:10: expected a value but found ')'"));
}

TEST_F(ConsoleGlTest, WithoutAScriptTheConsolesOwnGlobalsPersist) {
  ASSERT_EQ(scriptRunner(e), nullptr);
  gConsole.historyLoaded = 1;  // no history file for this test
  typeLine("v = 3; scene.color(0, 0, v / 3)", ";");
  ASSERT_TRUE(runUntil([&] { return e.clearColor[2] == 1.0f; }));
  pushText("print(v + 1);");
  pushKey(SDLK_RETURN);
  ASSERT_TRUE(runUntil([] { return outputHas("4"); }));
  pushText("print(1 / (v - 3));");
  pushKey(SDLK_RETURN);
  ASSERT_TRUE(runUntil([] { return outputHas("console:1:9: division by zero"); }));
}

}  // namespace
