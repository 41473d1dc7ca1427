// One particle system of 10,000 particles on a headless 1200 x 800 context: the time of one
// update-and-draw pass (every pass an update step, the array fully ramped up, particles dying and
// being born as they run), measured with the driver's work finished and, apart, the submission
// alone. With "tiny" the puffs shrink below a pixel: what is left is simulation and submission,
// without the rasteriser's fill. Reports the median pass time and the particles drawn per pass.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench_engine.h"
#include "core/engine.h"
#include "entities/particles.h"
#include "render/gl_extensions.h"
#include "render/textures.h"
#include "scene/view.h"

namespace {

constexpr int kParticles = 10000;

// A soft round puff, 32 x 32, white with the falloff in every channel (additive blending).
TexIndex puffTexture(cEngine& engine) {
  std::vector<uint8_t> pixels(32 * 32 * 3);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float dx = (float(x) - 15.5f) / 16.0f, dy = (float(y) - 15.5f) / 16.0f;
      const float v = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
      for (int c = 0; c < 3; ++c) pixels[size_t((y * 32 + x) * 3 + c)] = uint8_t(v * 255.0f);
    }
  }
  return createRenderTexture(engine, pixels.data(), 32, 32, GL_REPEAT);
}

// A smoke column 60 units ahead of the camera: particles live up to 60 steps, rise and spread.
cParticle& smokeColumn(cEngine& engine, TexIndex texture, float size) {
  cParticle& system = *particleAt(engine, createParticle(engine));
  setParticleTotal(system, kParticles);
  system.position[1] = -10.0f;
  system.position[2] = -60.0f;
  system.size = size;
  system.life = 60;
  system.radius = 0.15f;
  system.volume[0] = system.volume[1] = system.volume[2] = 4.0f;
  system.direct[1] = 0.2f;
  system.texture = texture;
  setStartColour(system, 0.3f, 0.25f, 0.2f, 1.0f);
  system.active = 1;
  return system;
}

// The transparent pass's state around one pass of the system; each call is an update step.
double timedPass(cEngine& engine, cParticle& system, bool finish) {
  engine.nowTick += uint32_t(system.speed);
  const auto start = std::chrono::steady_clock::now();
  drawParticleSystem(system);
  if (finish) glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ParticlePass(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context");
    return;
  }
  const bool finish = state.range(0) != 0;
  const float size = state.range(1) != 0 ? 0.001f : 0.6f;  // about 14 pixels across, or none
  const TexIndex texture = puffTexture(*engine);
  cParticle& system = smokeColumn(*engine, texture, size);

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  setupMonoView(*engine);
  glDisable(GL_LIGHTING);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDepthMask(GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  // Skip the ramp-up (5,000 passes at two particles more each), then let births and deaths settle.
  system.rampStep = system.total;
  while (system.cursor < system.total) timedPass(*engine, system, false);
  for (int i = 0; i < 100; ++i) timedPass(*engine, system, false);
  glFinish();

  std::vector<double> passMs;
  int64_t primitives = 0;
  for (auto _ : state) {
    const int before = engine->primitiveCount;
    passMs.push_back(timedPass(*engine, system, finish));
    primitives += engine->primitiveCount - before;
  }
  std::sort(passMs.begin(), passMs.end());
  state.counters["median_ms"] = passMs[passMs.size() / 2];
  state.counters["particles_drawn"] = double(primitives) / 2.0 / double(passMs.size());

  glFinish();
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CCW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  deleteAllParticles(*engine);
  deleteTexture(*engine, texture);
}

BENCHMARK(BM_ParticlePass)
    ->ArgNames({"finish", "tiny"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
