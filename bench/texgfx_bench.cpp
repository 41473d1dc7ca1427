// Live render-to-texture cost, on a scene of 40 asteroids all around the camera: one planar
// live view (256 x 256) and one live cube map (six 256 x 256 faces), each timed on its own and
// against one plain extra render of the same scene into a 256 x 256 framebuffer at the 90-degree
// field of view of a cube face (the planar view keeps the scene's, here also 90). The samples
// are interleaved and their medians compared, so the ratios come from one run:
//   planar_per_scene = planar view / extra scene render, goal <= 1.1
//   cube_per_scene   = cube map / extra scene render, goal <= 6.6
// frame_ms is the window's own frame at 256 x 256 for scale.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "app/frame_passes.h"
#include "effects/texgfx.h"
#include "render/gl_extensions.h"
#include "render/textures.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

constexpr int kAsteroids = 40;
constexpr int kViewSize = 256;
constexpr int kFramesPerSample = 5;

// The window's view without the pre-passes: the live views are timed on their own.
void frame(cEngine& engine) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  setupMonoView(engine);
  drawOpaquePass(engine);
  drawTransparentPass(engine);
}

// One extra scene render of kViewSize square into its own framebuffer, as a yardstick.
struct cExtraRender {
  GLuint framebuffer = 0, colour = 0, depth = 0;
  void make() {
    ext::glGenRenderbuffers(1, &colour);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, colour);
    ext::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kViewSize, kViewSize);
    ext::glGenRenderbuffers(1, &depth);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, depth);
    ext::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kViewSize, kViewSize);
    ext::glGenFramebuffers(1, &framebuffer);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  void draw(cEngine& engine) const {
    const int16_t width = engine.viewWidth, height = engine.viewHeight;
    ext::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    resizeView(engine, kViewSize, kViewSize, 0.0f);
    drawOffscreenScene(engine);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    resizeView(engine, width, height, 0.0f);
  }
  void release() const {
    ext::glDeleteFramebuffers(1, &framebuffer);
    const GLuint buffers[2] = {colour, depth};
    ext::glDeleteRenderbuffers(2, buffers);
  }
};

void BM_LiveTextures(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine || !ext::glGenFramebuffers) {
    state.SkipWithError("no headless context with framebuffers");
    return;
  }
  char savedDataPath[kPathSize];
  std::memcpy(savedDataPath, engine->dataPath, kPathSize);
  if (!useBuildData(*engine)) {
    state.SkipWithError("no data directory");
    return;
  }
  // Asteroids on a sphere of radius 150 around the camera: every view direction has some.
  std::vector<int> objects;
  for (int i = 0; i < kAsteroids; ++i) {
    const int slot = createObject(*engine, "ast1");
    if (slot < 0 || objectAt(*engine, slot)->groups.empty()) {
      state.SkipWithError("the ast1 model did not load");
      return;
    }
    objects.push_back(slot);
    cObject& o = *objectAt(*engine, slot);
    const float t = float(i) / kAsteroids, angle = float(i) * 2.39996f;  // golden-angle spiral
    const float y = 1.0f - 2.0f * t, r = std::sqrt(1.0f - y * y);
    o.position[0] = 150.0f * r * std::cos(angle);
    o.position[1] = 150.0f * y;
    o.position[2] = 150.0f * r * std::sin(angle);
    updateTransform(o);
    o.active = 1;
  }
  // The mirror object: one more asteroid ahead, carrying the render targets.
  std::vector<uint8_t> blank(size_t(kViewSize) * kViewSize * 3, 0);
  const TexIndex screen = createRenderTexture(*engine, blank.data(), kViewSize, kViewSize, GL_CLAMP);
  const TexIndex cube = createRenderTexture(*engine, blank.data(), 1, 1, GL_CLAMP_TO_EDGE);
  const int16_t savedWidth = engine->viewWidth, savedHeight = engine->viewHeight;
  engine->viewWidth = engine->viewHeight = kViewSize;  // resetRenderTexture sizes from the view
  resetRenderTexture(*engine, cube, true);
  engine->viewWidth = savedWidth;
  engine->viewHeight = savedHeight;
  cObject& mirror = *objectAt(*engine, objects[0]);
  mirror.position[0] = mirror.position[1] = 0.0f;
  mirror.position[2] = -60.0f;
  updateTransform(mirror);
  mirror.groups[0].surfaces[0].baseTexture = screen;
  mirror.cubeMap = cube;

  const int planar = createTexgfx(*engine, objects[0]);
  const int cubic = createTexgfx(*engine, objects[0]);
  cTexgfx& planarEffect = *texgfxAt(*engine, planar);
  cTexgfx& cubeEffect = *texgfxAt(*engine, cubic);
  for (cTexgfx* effect : {&planarEffect, &cubeEffect}) {
    effect->object = objects[0];
    effect->render = 1;
    effect->renderInterval = 0;
    effect->nextRender = engine->nowTick;  // due now and, with interval 0, at every frame
  }
  planarEffect.viewAngle[1] = 180.0f;
  cubeEffect.target = kTargetCubeMap;
  cExtraRender extra;
  extra.make();

  // The window's view at the same size as the live views, so that the ratios compare like with like,
  // and the 90-degree field of view of a cube face: the yardstick render sees as much of the
  // scene as one face does.
  const int16_t windowWidth = engine->viewWidth, windowHeight = engine->viewHeight;
  const float windowFov = engine->fov;
  resizeView(*engine, kViewSize, kViewSize, 0.0f);
  setProjection(*engine, engine->nearClip, engine->farClip, 90.0f);
  frame(*engine);  // visibility of the mirror for the first pre-pass
  planarEffect.active = cubeEffect.active = 1;
  decideTexgfxRender(planarEffect);
  const int planarDrew = renderTexgfx(planarEffect);
  frame(*engine);  // the planar view left the visibility of its own camera behind
  decideTexgfxRender(cubeEffect);
  if (planarDrew != 1 || renderTexgfx(cubeEffect) != 1) {
    state.SkipWithError("the live views do not render");
    return;
  }

  using Clock = std::chrono::steady_clock;
  std::vector<double> samples[4];  // ms: the frame, one extra scene render, the planar view, the cube map
  auto timed = [&](int variant, auto&& draw) {
    glFinish();
    const Clock::time_point start = Clock::now();
    draw();
    glFinish();
    samples[variant].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  for (auto _ : state) {
    // Each live view follows a frame of the window's view, which leaves the visibility it tests.
    timed(0, [&] { frame(*engine); });
    timed(1, [&] { extra.draw(*engine); });
    frame(*engine);
    decideTexgfxRender(planarEffect);
    timed(2, [&] { renderTexgfx(planarEffect); });
    frame(*engine);
    decideTexgfxRender(cubeEffect);
    timed(3, [&] { renderTexgfx(cubeEffect); });
  }
  double median[4];
  for (int v = 0; v < 4; ++v) {
    std::sort(samples[v].begin(), samples[v].end());
    median[v] = samples[v][samples[v].size() / 2];
  }
  state.counters["frame_ms"] = median[0];
  state.counters["extra_render_ms"] = median[1];
  state.counters["planar_ms"] = median[2];
  state.counters["cube_ms"] = median[3];
  state.counters["planar_per_scene"] = median[2] / median[1];
  state.counters["cube_per_scene"] = median[3] / median[1];
  resizeView(*engine, windowWidth, windowHeight, 0.0f);
  setProjection(*engine, engine->nearClip, engine->farClip, windowFov);

  extra.release();
  deleteAllTexgfx(*engine);
  mirror.cubeMap = 0;  // the bench's own, deleted below
  for (int slot : objects) deleteObject(*engine, slot);
  deleteTexture(*engine, screen);
  deleteTexture(*engine, cube);
  std::memcpy(engine->dataPath, savedDataPath, kPathSize);
}
BENCHMARK(BM_LiveTextures)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
