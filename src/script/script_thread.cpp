// The host side of the interpreter on the script thread: commands become ring records (a value
// that is used waits for its result), print goes to stdout, sleeps wake up early when the runner
// is deleted, and a run-time error ends the script with one log line.
#include "script/script_thread.h"

#include <cstdio>

#include "commands/script_errors.h"
#include "commands/script_runner.h"
#include "core/file_bytes.h"
#include "core/log.h"
#include "platform/platform.h"
#include "script/console_statements.h"
#include "script/interpreter.h"
#include "script/parser.h"

namespace {

constexpr size_t kMaxScriptBytes = 16u << 20;

float sendCommand(void* context, const cCommandSite& site, float index, const float args[4], bool wait,
                  bool* stopped) {
  cCommandWriter& writer = *static_cast<cCommandWriter*>(context);
  int position = postCommand(writer, site.kind, site.name, index, args[0], args[1], args[2], args[3], site.line);
  float result = 0.0f;
  if (position < 0 || (wait && !waitCommandResult(writer, position, &result))) *stopped = true;
  return result;
}

void printLine(void*, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool stopRequested(void* context) { return writerCancelled(*static_cast<cCommandWriter*>(context)); }

// Under a fixed step the script sleeps on the engine clock (command_queue.h).
void sleepInSlices(void* context, uint32_t ms) { sleepProducer(*static_cast<cCommandWriter*>(context), ms); }

uint32_t currentTime(void* context) {
  cCommandWriter& writer = *static_cast<cCommandWriter*>(context);
  return writer.lockstep ? lockstepTime(*writer.lockstep) : tickCount();
}

// Records a deleted runner's producer left in the ring (a script stopped at an unknown word, or
// one whose commands waited behind a bake) belong to the scene that went with it: a new script
// or console session must not run them first.
void dropLeftoverCommands() {
  const int dropped = discardPendingCommands();
  if (dropped > 0) logMessage("%d commands of the stopped script were dropped", dropped);
}

// The script live reload parsed last, waiting for the old scene to go.
struct cReloadedScript {
  std::shared_ptr<const cProgram> program;
  uint32_t seed = 0;
  bool lockStep = false;
};

cReloadedScript gReloadedScript;

bool parseForReload(void* context, const char* path, std::string& error) {
  auto program = std::make_shared<cProgram>();
  if (!loadScriptFile(path, *program, error)) return false;
  static_cast<cReloadedScript*>(context)->program = std::move(program);
  return true;
}

bool startReloaded(void* context, cEngine& engine) {
  const cReloadedScript& script = *static_cast<cReloadedScript*>(context);
  if (!script.program || scriptRunner(engine)) return false;
  dropLeftoverCommands();
  return startScript(engine, script.program, script.seed, script.lockStep);
}

// The host of both the script's and the console's own interpreter: the ring, stdout, sleeps that
// end early on a stop, and the console's statements at the safe points.
cScriptHost threadHost(cCommandWriter& writer) {
  cScriptHost host;
  host.context = &writer;
  host.command = sendCommand;
  host.print = printLine;
  host.sleep = sleepInSlices;
  host.time = currentTime;
  host.stopRequested = stopRequested;
  host.feed = &consoleFeed();
  return host;
}

void runOnScriptThread(const cProgram& program, uint32_t seed, cCommandWriter& writer) {
  const cScriptHost host = threadHost(writer);
  cScriptLimits limits;
  limits.seed = seed;
  cScriptResult result = runScript(program, host, limits);
  if (result.outcome == ScriptOutcome::Failed) {
    gScriptErrors.fetch_add(1, std::memory_order_relaxed);
    reportScriptError("%s:%d: %s", program.fileName.c_str(), result.line, result.message.c_str());
  }
}

}  // namespace

bool loadScriptFile(const char* path, cProgram& program, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes, kMaxScriptBytes)) {
    error = std::string("kalvero: cannot read the script ") + path;
    return false;
  }
  cScriptError parseError;
  if (!parseScript(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path, program, parseError)) {
    error = formatScriptError(path, parseError);
    return false;
  }
  for (const cScriptError& warning : program.warnings) logMessage("%s", formatScriptError(path, warning).c_str());
  return true;
}

bool startScript(cEngine& engine, std::shared_ptr<const cProgram> program, uint32_t seed, bool lockStep) {
  if (scriptRunner(engine)) return false;
  attachConsole(program);  // before the thread can reach a safe point
  cRunnerHandle handle = startProducerThread(
      [program, seed](cCommandWriter& writer) { runOnScriptThread(*program, seed, writer); },
      program->fileName.c_str(), lockStep, engine.nowTick);
  if (!createScriptRunner(engine, 0, handle)) {
    handle.close(handle.owner);
    return false;
  }
  setConsoleServer(handle.owner);
  return true;
}

bool startConsoleSession(cEngine& engine) {
  if (scriptRunner(engine)) return false;
  dropLeftoverCommands();
  attachConsole(std::make_shared<const cProgram>());
  cRunnerHandle handle = startProducerThread(
      [](cCommandWriter& writer) {
        const cScriptHost host = threadHost(writer);
        serveStatements(host, cScriptLimits{});
      },
      kConsoleSourceName);
  if (!createScriptRunner(engine, 0, handle)) {
    handle.close(handle.owner);
    return false;
  }
  setConsoleServer(handle.owner);
  return true;
}

cScriptReloadHooks scriptReloadHooks(uint32_t seed, bool lockStep) {
  gReloadedScript.seed = seed;
  gReloadedScript.lockStep = lockStep;
  cScriptReloadHooks hooks;
  hooks.context = &gReloadedScript;
  hooks.parse = parseForReload;
  hooks.start = startReloaded;
  return hooks;
}
