// The interpreter's inner loop: ten million iterations of one assignment, the figure that
// bench/compare_lua.sh sets beside Lua 5.4 running the same loop; and the same loop with the
// console's statement feed attached and idle, as every script runs in the engine (the safe point
// looks at the feed's flag before each statement).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "script/interpreter.h"
#include "script/parser.h"

namespace {

void scriptLoop(benchmark::State& state, cStatementFeed* feed) {
  const std::string text = "x = 0; for (i = 0; i < " + std::to_string(state.range(0)) + "; i++) { x = x + i * 2; }";
  cProgram program;
  cScriptError error;
  if (!parseScript(text.data(), text.size(), "bench.ks", program, error)) {
    state.SkipWithError("parse failed");
    return;
  }
  cScriptHost host;
  host.feed = feed;
  for (auto _ : state) {
    cScriptResult result = runScript(program, host, cScriptLimits{});
    benchmark::DoNotOptimize(result.steps);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScriptLoop(benchmark::State& state) { scriptLoop(state, nullptr); }

void BM_ScriptLoopWithConsoleFeed(benchmark::State& state) {
  cStatementFeed feed;
  feed.take = [](void*) { return std::shared_ptr<const cProgram>(); };
  scriptLoop(state, &feed);
}

BENCHMARK(BM_ScriptLoop)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptLoopWithConsoleFeed)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace
