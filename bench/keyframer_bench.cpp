// The update pass's share of keyframers and deforms, without drawing: one pass that advances N
// object keyframers of K keys each by one frame (the pose found, interpolated and put on the
// object), and one pass that steps N deforms turning and moving their objects. Compare the
// per-framer time across N and K: the key search is linear in the keys before the frame played.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/frame_passes.h"
#include "core/engine.h"
#include "core/pools.h"
#include "entities/deform.h"
#include "entities/keyframer.h"
#include "scene/object.h"

namespace {

struct cBareScene {
  std::unique_ptr<cEngine> engine = std::make_unique<cEngine>();

  explicit cBareScene(int objects) {
    for (int i = 0; i < objects; ++i) {
      cObject* object = new cObject;
      object->engine = engine.get();
      object->active = 1;
      occupyPosition(*engine, PoolKind::Object, i, object);
    }
  }
  ~cBareScene() {
    deleteAllFramers(*engine);
    deleteAllDeforms(*engine);
    for (int i = 0; i < engine->objectCount; ++i) deleteObject(*engine, i);
  }
};

// N framers, each driving its own object along K keys 10 frames apart, looping.
void BM_FramerPass(benchmark::State& state) {
  const int framers = int(state.range(0));
  const int keys = int(state.range(1));
  cBareScene scene(framers);
  cEngine& engine = *scene.engine;
  for (int i = 0; i < framers; ++i) {
    cFramer& framer = *framerAt(engine, createFramer(engine));
    framer.target = i;
    framer.loop = 1;
    addKeys(framer, keys, 10);
    for (int k = 0; k < keys; ++k) {
      framer.keys[size_t(k)].keyPos[0] = float(k * 7 % 13);
      framer.keys[size_t(k)].keyRot[1] = float(k * 30);
    }
    prepareFramer(framer);
  }
  for (auto _ : state) {
    engine.nowTick += 10;  // one frame due per pass
    updateEntities(engine);
  }
  state.counters["per framer"] =
      benchmark::Counter(double(framers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramerPass)->Args({1, 8})->Args({999, 8})->Args({999, 100})->Args({1, 10000});

// N deforms turning and moving their own objects every pass.
void BM_DeformPass(benchmark::State& state) {
  const int deforms = int(state.range(0));
  cBareScene scene(deforms);
  cEngine& engine = *scene.engine;
  for (int i = 0; i < deforms; ++i) {
    cDeform& deform = *deformAt(engine, createDeform(engine));
    deform.object = int16_t(i);
    deform.spinning = deform.moving = 1;
    deform.spin[1] = 1.0f;
    deform.move[0] = 0.1f;
    deform.active = 1;
  }
  for (auto _ : state) {
    engine.nowTick += 10;
    updateEntities(engine);
  }
  state.counters["per deform"] =
      benchmark::Counter(double(deforms), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeformPass)->Arg(1)->Arg(999);

}  // namespace
