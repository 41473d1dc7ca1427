// The interpreter's inner loop: ten million iterations of one assignment, the figure that
// bench/compare_lua.sh sets beside Lua 5.4 running the same loop.
#include <benchmark/benchmark.h>

#include <string>

#include "script/interpreter.h"
#include "script/parser.h"

namespace {

void BM_ScriptLoop(benchmark::State& state) {
  const std::string text = "x = 0; for (i = 0; i < " + std::to_string(state.range(0)) + "; i++) { x = x + i * 2; }";
  cProgram program;
  cScriptError error;
  if (!parseScript(text.data(), text.size(), "bench.ks", program, error)) {
    state.SkipWithError("parse failed");
    return;
  }
  cScriptHost host;
  for (auto _ : state) {
    cScriptResult result = runScript(program, host, cScriptLimits{});
    benchmark::DoNotOptimize(result.steps);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ScriptLoop)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace
