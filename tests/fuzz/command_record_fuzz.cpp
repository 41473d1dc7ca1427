// Command records from anywhere: the bytes are read as 44-byte records in the shared layout
// (names without terminator, NaN and infinite numbers, any kind, 99 included), written into the
// ring in ring order and consumed by the runner of a headless engine, 100 records per step.
// The scene commands touch GL, hence the real engine with its context.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "commands/command_queue.h"
#include "commands/script_runner.h"
#include "core/engine.h"
#include "effects/screen_fade.h"
#include "platform/platform.h"

namespace {

void stopEngine() { shutdownEngine(); }

cEngine* fuzzEngine() {
  if (!gEngine) {
    cStartupOptions options;
    options.headless = true;
    options.demo = false;
    options.seeded = true;
    if (!startupEngine(options)) std::abort();
    setLogQuiet(true);  // unrecognised words log a line each
    std::atexit(stopEngine);
  }
  return gEngine;
}

// Ring order from the read position, the kind byte stored last as a producer must.
void writeBatch(const uint8_t* data, int count) {
  int position = gCommandReadPosition.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) {
    const uint8_t* bytes = data + size_t(i) * sizeof(cCommand);
    cCommand& record = gCommandRing[position];
    std::memcpy(record.name, bytes + offsetof(cCommand, name), sizeof(record.name));
    std::memcpy(&record.index, bytes + offsetof(cCommand, index), sizeof(record.index));
    std::memcpy(record.args, bytes + offsetof(cCommand, args), sizeof(record.args));
    record.kind.store(bytes[offsetof(cCommand, kind)], std::memory_order_release);
    position = nextCommandPosition(position);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cEngine& engine = *fuzzEngine();
  size_t records = size / sizeof(cCommand);
  while (records > 0) {
    const int batch = records > size_t(kCommandRingSize) ? kCommandRingSize : int(records);
    // An active runner each batch: an unknown word stops it.
    if (!scriptRunner(engine)) createScriptRunner(engine, 0);
    scriptRunner(engine)->active = 1;
    // Whatever an earlier batch left pending (behind a 99 record, or behind a bake) is dropped,
    // so the ring starts idle.
    for (cCommand& record : gCommandRing) record.kind.store(kCommandConsumed, std::memory_order_relaxed);
    writeBatch(data, batch);
    stepActiveRunner(engine);
    drawScreenFade(engine);
    data += size_t(batch) * sizeof(cCommand);
    records -= size_t(batch);
  }
  return 0;
}
