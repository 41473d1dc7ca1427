// The hand-over between the console (main thread) and the interpreter thread that serves it: a
// queue of parsed lines under a lock, with the feed's pending flag set while it holds any. The
// parse base lives on the main thread only: each line continues the one before it, so two lines
// entered before the first has run still agree on the slots of the globals they share.
#include "script/console_statements.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "commands/script_runner.h"
#include "core/console_output.h"
#include "core/log.h"
#include "script/parser.h"
#include "script/script_thread.h"

namespace {

struct cConsoleChannel {
  std::mutex mutex;
  std::deque<std::shared_ptr<const cProgram>> queue;  // under mutex
  std::string baseName;                     // under mutex: the file whose functions lines may call
  std::shared_ptr<const cProgram> base;     // main thread: what the next line continues
  const void* server = nullptr;             // main thread: the serving runner's handle owner
  cStatementFeed feed;
};

std::shared_ptr<const cProgram> takeStatement(void* context);
void printStatementLine(void* context, const std::string& line);
void statementFinished(void* context, const cProgram& program, const cScriptResult& result);

cConsoleChannel& channel() {
  static cConsoleChannel* instance = [] {
    cConsoleChannel* c = new cConsoleChannel;  // lives as long as the threads that may use it
    c->feed.context = c;
    c->feed.take = takeStatement;
    c->feed.print = printStatementLine;
    c->feed.finished = statementFinished;
    return c;
  }();
  return *instance;
}

std::shared_ptr<const cProgram> takeStatement(void* context) {
  cConsoleChannel& c = *static_cast<cConsoleChannel*>(context);
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.queue.empty()) {
    c.feed.pending.store(false, std::memory_order_release);
    return nullptr;
  }
  std::shared_ptr<const cProgram> next = std::move(c.queue.front());
  c.queue.pop_front();
  c.feed.pending.store(!c.queue.empty(), std::memory_order_release);
  return next;
}

void printStatementLine(void*, const std::string& line) { consoleOutput(line.c_str()); }

// A run-time error names the console line, or the script's line when it happened inside one of
// the script's functions.
void statementFinished(void* context, const cProgram& program, const cScriptResult& result) {
  if (result.outcome != ScriptOutcome::Failed) return;
  cConsoleChannel& c = *static_cast<cConsoleChannel*>(context);
  std::string where = kConsoleSourceName;
  if (result.node >= 0 && result.node < program.firstOwnNode) {
    std::lock_guard<std::mutex> lock(c.mutex);
    where = c.baseName;
  }
  const std::string text = where + ":" + std::to_string(result.line) + ":" + std::to_string(result.column) + ": " +
                           result.message;
  logMessage("%s", text.c_str());
  consoleOutput(text.c_str());
}

void dropQueued(cConsoleChannel& c, const std::string& baseName) {
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.queue.empty()) consoleOutput("console: lines that had not run yet were dropped");
  c.queue.clear();
  c.baseName = baseName;
  c.feed.pending.store(false, std::memory_order_release);
}

// The runner that will run the line, starting the console's own when there is none. False,
// with the reason on the console, when no interpreter can take it now.
bool findServer(cEngine& engine, cConsoleChannel& c) {
  cScriptRunner* runner = scriptRunner(engine);
  if (runner && runner->handle.finished && runner->handle.finished->load(std::memory_order_acquire)) {
    if (commandsPending()) {
      consoleOutput("console: the script's last commands are still waiting (a bake?); try again when they have run");
      return false;
    }
    deleteScriptRunner(engine);  // the script has ended; the console goes on with its own
    runner = nullptr;
  }
  if (!runner) {
    if (startConsoleSession(engine)) return true;
    consoleOutput("console: cannot start the interpreter");
    return false;
  }
  if (runner->handle.owner != c.server || !c.base) {
    consoleOutput("console: the commands come from elsewhere (a replay); statements cannot run now");
    return false;
  }
  if (!runner->active) {
    consoleOutput("console: the script's runner has stopped at an unrecognized command");
    return false;
  }
  return true;
}

}  // namespace

cStatementFeed& consoleFeed() { return channel().feed; }

void attachConsole(std::shared_ptr<const cProgram> base) {
  cConsoleChannel& c = channel();
  dropQueued(c, base ? base->fileName : std::string());
  c.base = std::move(base);
  c.server = nullptr;
}

void setConsoleServer(const void* owner) { channel().server = owner; }

void submitConsoleLine(cEngine& engine, const char* line) {
  cConsoleChannel& c = channel();
  if (!findServer(engine, c)) return;
  std::string source = line;
  while (!source.empty() && (source.back() == ' ' || source.back() == '\t')) source.pop_back();
  if (!source.empty() && source.back() != ';' && source.back() != '}') source += ';';
  auto program = std::make_shared<cProgram>();
  cScriptError error;
  if (!parseContinuation(*c.base, source.data(), source.size(), kConsoleSourceName, kConsoleSourceLine, *program,
                         error)) {
    consoleOutput(formatScriptError(kConsoleSourceName, error).c_str());
    return;
  }
  for (const cScriptError& warning : program->warnings) {
    consoleOutput(formatScriptError(kConsoleSourceName, warning).c_str());
  }
  c.base = program;
  std::lock_guard<std::mutex> lock(c.mutex);
  c.queue.push_back(std::move(program));
  c.feed.pending.store(true, std::memory_order_release);
}

