// Lens flares on a headless 1200 x 800 context: one flare draw with the driver's work finished,
// for a free flare in each occlusion mode with and without its ghost chain, and for an object
// flare of 100 points whose every point reads one depth pixel. The scene behind is a cleared
// depth buffer: the draw itself is what is measured.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "bench_engine.h"
#include "app/frame_passes.h"
#include "core/engine.h"
#include "entities/flares.h"
#include "render/gl_extensions.h"
#include "render/textures.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

TexIndex glowTexture(cEngine& engine) {
  std::vector<uint8_t> pixels(32 * 32 * 3, 200);
  return createRenderTexture(engine, pixels.data(), 32, 32, GL_REPEAT);
}

// Clear, camera at the origin, the transparent pass's state (as drawTransparentPass sets it).
void beginPass(cEngine& engine) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  setupMonoView(engine);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDepthMask(GL_FALSE);
  glEnable(GL_DEPTH_TEST);
}

void endPass() {
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CCW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Arguments: occlusion mode, ghosts (0 none, 1 chain 0 on 6-sided discs).
void BM_FreeFlare(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no headless context");
    return;
  }
  cFlare& flare = *flareAt(*engine, createFlare(*engine));
  addFlareTexture(flare, glowTexture(*engine));
  flare.position[2] = -100.0f;
  flare.size = 10.0f;
  flare.occlusion = int32_t(state.range(0));
  flare.lens = state.range(1) ? 0.5f : 0.0f;
  flare.fade[0] = 275;
  flare.active = 1;
  beginPass(*engine);
  for (auto _ : state) {
    drawFlare(flare);
    glFinish();
  }
  endPass();
  deleteAllFlares(*engine);
}
BENCHMARK(BM_FreeFlare)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMicrosecond);

// 100 points on a 10 x 10 grid object in front of the camera, depth-read fading, no ghosts.
void BM_ObjectFlare100Points(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no headless context");
    return;
  }
  const int slot = createObject(*engine, "absent");
  cObject& object = *objectAt(*engine, slot);
  setGroupCount(object, 1);
  setVertexCount(object.groups[0], 100);
  for (int v = 0; v < 100; ++v) {
    object.groups[0].positions[size_t(v) * 3] = float(v % 10) * 8.0f - 36.0f;
    object.groups[0].positions[size_t(v) * 3 + 1] = float(v / 10) * 8.0f - 36.0f;
  }
  object.groups[0].visible = 1;
  object.visible = 1;
  object.active = 1;
  object.position[2] = -150.0f;
  updateTransform(object);

  cFlare& flare = *flareAt(*engine, createFlare(*engine));
  addFlareTexture(flare, glowTexture(*engine));
  for (int v = 0; v < 100; ++v) addFlarePoint(flare, slot, 0, v);
  flare.size = 2.0f;
  flare.occlusion = 2;
  for (int v = 0; v < 100; ++v) flare.fade[v] = 275;
  flare.active = 1;
  beginPass(*engine);
  for (auto _ : state) {
    drawFlare(flare);
    glFinish();
  }
  endPass();
  state.counters["points"] = 100;
  deleteAllFlares(*engine);
  deleteObject(*engine, slot);
}
BENCHMARK(BM_ObjectFlare100Points)->Unit(benchmark::kMicrosecond);

}  // namespace
