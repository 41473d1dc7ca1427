// Statements fed to a running interpreter (the console's hand-over): they continue the script's
// program, see and change its globals, call its functions, and run at safe points without
// disturbing the script; with no script, one machine keeps its globals from line to line.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "script_test_support.h"
#include "script/console_statements.h"

namespace {

// A feed with lines parsed in advance, each continuing the one before, released on demand.
struct cTestFeed {
  cStatementFeed feed;
  std::deque<std::shared_ptr<const cProgram>> queue;
  std::shared_ptr<const cProgram> base;
  std::vector<std::string> printed;
  std::vector<cScriptResult> results;
  std::vector<std::string> failures;

  explicit cTestFeed(std::shared_ptr<const cProgram> start) : base(std::move(start)) {
    feed.context = this;
    feed.take = [](void* c) {
      auto* self = static_cast<cTestFeed*>(c);
      if (self->queue.empty()) {
        self->feed.pending = false;
        return std::shared_ptr<const cProgram>();
      }
      auto next = self->queue.front();
      self->queue.pop_front();
      return next;
    };
    feed.print = [](void* c, const std::string& line) { static_cast<cTestFeed*>(c)->printed.push_back(line); };
    feed.finished = [](void* c, const cProgram& program, const cScriptResult& result) {
      auto* self = static_cast<cTestFeed*>(c);
      self->results.push_back(result);
      if (result.outcome == ScriptOutcome::Failed) {
        const bool own = result.node >= program.firstOwnNode;
        self->failures.push_back(std::string(own ? "console" : "script") + ":" + std::to_string(result.line) + ":" +
                                 std::to_string(result.column) + ": " + result.message);
      }
    };
  }

  // Parses a line against the last one; false (and the error) when it does not parse.
  bool add(const std::string& line, std::string* error = nullptr) {
    auto program = std::make_shared<cProgram>();
    cScriptError e;
    if (!parseContinuation(*base, line.data(), line.size(), "console", kConsoleSourceLine, *program, e)) {
      if (error) *error = formatScriptError("console", e);
      return false;
    }
    base = program;
    queue.push_back(program);
    return true;
  }
};

// Runs the script with the feed; the queued lines become pending once it sleeps, as a typist's
// would.
cScriptResult runFed(const cProgram& script, cTestFeed& fed, cRecordingHost& recorder) {
  static cTestFeed* current;
  current = &fed;
  cScriptHost host = recorder.host();
  host.feed = &fed.feed;
  host.sleep = [](void* c, uint32_t ms) {
    static_cast<cRecordingHost*>(c)->now += ms;
    current->feed.pending = !current->queue.empty();
  };
  return runScript(script, host, {});
}

std::shared_ptr<const cProgram> parsed(const std::string& text) {
  auto program = std::make_shared<cProgram>();
  cScriptError error;
  EXPECT_TRUE(parseText(text, *program, error)) << formatScriptError("test.ks", error);
  return program;
}

TEST(ConsoleFeed, AStatementFedDuringASleepSeesAndChangesTheScriptsGlobals) {
  auto script = parsed(
      "x = 7; n = 0;\n"
      "function twice(a) { return a * 2; }\n"
      "while (n < 3) { n++; sleep(100); }\n"
      "print(x);\n");
  cTestFeed fed(script);
  ASSERT_TRUE(fed.add("x = twice(x) + 1; print(\"fed\", x, n); y = 3;"));
  ASSERT_TRUE(fed.add("print(y + x);"));  // y is a global since the line before
  cRecordingHost recorder;
  const cScriptResult result = runFed(*script, fed, recorder);
  EXPECT_EQ(result.outcome, ScriptOutcome::Finished);
  EXPECT_EQ(fed.printed, (std::vector<std::string>{"fed 15 1", "18"}));
  EXPECT_EQ(recorder.printed, (std::vector<std::string>{"15"}));  // the script's own print, its x changed
  EXPECT_EQ(fed.results.size(), 2u);
}

TEST(ConsoleFeed, ErrorsOfAFedStatementAreItsOwnAndTheScriptGoesOn) {
  auto script = parsed(
      "k = 0; a = array(2);\n"
      "function bad(v) { return 1 / v; }\n"
      "while (k < 4) { k++; sleep(10); }\n"
      "print(k, a[1]);\n");
  cTestFeed fed(script);
  std::string error;
  EXPECT_FALSE(fed.add("print(nope);", &error));
  EXPECT_EQ(error, "console:1:7: unknown variable 'nope' (never assigned)");
  ASSERT_TRUE(fed.add("q = 1 +  a[5];"));
  ASSERT_TRUE(fed.add("print(bad(0));"));
  ASSERT_TRUE(fed.add("a[1] = 9; exit;"));  // exit ends the line, not the script
  cRecordingHost recorder;
  const cScriptResult result = runFed(*script, fed, recorder);
  EXPECT_EQ(result.outcome, ScriptOutcome::Finished);
  EXPECT_EQ(recorder.printed, (std::vector<std::string>{"4 9"}));
  ASSERT_EQ(fed.failures.size(), 2u);
  EXPECT_EQ(fed.failures[0], "console:1:10: array index 5 is outside 0..2-1");
  EXPECT_EQ(fed.failures[1], "script:2:28: division by zero");  // inside the script's function
  ASSERT_EQ(fed.results.size(), 3u);
  EXPECT_EQ(fed.results[2].outcome, ScriptOutcome::Exited);
}

TEST(ConsoleFeed, WithNoScriptOneMachineKeepsItsGlobalsUntilStopped) {
  cTestFeed fed(std::make_shared<const cProgram>());
  ASSERT_TRUE(fed.add("a = 2; function sq(v) { return v * v; }"));
  ASSERT_TRUE(fed.add("a += sq(3);"));
  ASSERT_TRUE(fed.add("print(a); scene.color(1, 0, 0);"));
  cRecordingHost recorder;
  cScriptHost host = recorder.host();
  host.feed = &fed.feed;
  fed.feed.pending = true;
  static int idle;
  idle = 0;
  host.sleep = [](void* c, uint32_t) {
    if (++idle > 3) static_cast<cRecordingHost*>(c)->stopped = true;
  };
  serveStatements(host, {});
  EXPECT_EQ(fed.printed, (std::vector<std::string>{"11"}));
  ASSERT_EQ(recorder.sent.size(), 1u);
  EXPECT_EQ(recorder.sent[0].name, "color");
  EXPECT_FALSE(recorder.sent[0].waited);
}

}  // namespace
