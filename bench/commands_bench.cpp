// Records per second through the command path: the producer's posts into the ring, one runner
// step consuming a full lap, the dispatcher and the scene table. No GL: the commands measured
// only set engine fields.
#include <benchmark/benchmark.h>

#include <memory>

#include "commands/command_queue.h"
#include "commands/script_runner.h"

namespace {

struct cCommandBench {
  std::unique_ptr<cEngine> engine = std::make_unique<cEngine>();
  cScriptRunner* runner = nullptr;
  cCommandWriter writer;

  cCommandBench() {
    createScriptRunner(*engine, 0);
    runner = scriptRunner(*engine);
    runnerStep(*runner);  // consumes whatever the ring holds (the zeroed records of a new process)
    writer = makeCommandWriter();
  }
  ~cCommandBench() { deleteScriptRunner(*engine); }
};

// Batches of one lap: 100 posts, then the step that consumes them.
void runBatches(benchmark::State& state, const char* const* names, int nameCount) {
  cCommandBench bench;
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCommandRingSize; ++i, ++n) {
      postCommand(bench.writer, 0, names[n % nameCount], float(n & 1023) * 0.001f, 1.0f);
    }
    runnerStep(*bench.runner);
  }
  benchmark::DoNotOptimize(bench.engine->alphaCutoff);
  state.SetItemsProcessed(int64_t(state.iterations()) * kCommandRingSize);
}

// Words in the middle of the scene table.
void BM_SceneRecords(benchmark::State& state) {
  const char* names[] = {"transp", "speed"};
  runBatches(state, names, 2);
}
BENCHMARK(BM_SceneRecords);

// The last words of the table: every earlier word is searched for first.
void BM_SceneRecordsLastWords(benchmark::State& state) {
  const char* names[] = {"collide", "fpparm"};
  runBatches(state, names, 2);
}
BENCHMARK(BM_SceneRecordsLastWords);

// Records of a kind whose slot is empty: table lookup and target check only.
void BM_IgnoredEntityRecords(benchmark::State& state) {
  cCommandBench bench;
  for (auto _ : state) {
    for (int i = 0; i < kCommandRingSize; ++i) postCommand(bench.writer, 4, "texture", float(i), 1.0f);
    runnerStep(*bench.runner);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCommandRingSize);
}
BENCHMARK(BM_IgnoredEntityRecords);

}  // namespace
