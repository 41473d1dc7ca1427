// The rasteriser's own fill rate on the engine's headless 1200 x 800 context (with whatever
// samples per pixel it got): one quad covering the whole view, drawn and finished, plain, with a
// blended bilinear texture and with a blended trilinear one. A frame that is fill-bound cannot be
// faster than the screens of such pixels it covers, so these figures are the floor the scene
// benchmarks are judged against. Reports the median time per quad and millions of pixels a second.
// BM_DemoSceneFill draws only the built-in scene's large blended surfaces with bare GL, at their
// on-screen sizes: what any engine pays for that scene here before drawing a single asteroid.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_engine.h"
#include "render/screen_quad.h"

namespace {

enum class Fill { Plain, Bilinear, Trilinear };

// 256 x 256 noise with its mipmaps: magnified over the view, as the sky and smoke textures are.
GLuint noiseTexture() {
  std::vector<uint8_t> pixels(256 * 256 * 3);
  uint32_t seed = 1;
  for (uint8_t& p : pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = uint8_t(seed >> 24);
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return name;
}

// Deep in the depth range, behind what the scene fill draws over it.
void drawWholeViewQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, 0.9f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.9f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(1.0f, 1.0f, 0.9f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-1.0f, 1.0f, 0.9f);
  glEnd();
}

// State for drawing textured, blended pixels (or plain ones) in clip space over the whole view;
// the attribute push and the matrices are undone by endFill.
GLuint beginFill(const cEngine& engine, Fill fill, bool depthTested) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  const GLuint texture = noiseTexture();
  pushClipSpaceMatrices();
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
  if (depthTested) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  if (fill == Fill::Plain) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    fill == Fill::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  }
  glFinish();
  return texture;
}

void endFill(GLuint texture) {
  popClipSpaceMatrices();
  glPopAttrib();
  glDeleteTextures(1, &texture);
}

// Runs draw once per iteration, each finished on its own; stores the median and the samples per
// pixel as counters and returns the median in milliseconds.
template <typename Draw>
double timeFinishedDraws(benchmark::State& state, Draw draw) {
  std::vector<double> drawMs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    draw();
    glFinish();
    drawMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(drawMs.begin(), drawMs.end());
  const double median = drawMs[drawMs.size() / 2];
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  state.counters["median_ms"] = median;
  state.counters["samples"] = samples;
  return median;
}

void BM_WholeViewFill(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context");
    return;
  }
  const GLuint texture = beginFill(*engine, Fill(state.range(0)), false);
  const double median = timeFinishedDraws(state, drawWholeViewQuad);
  state.counters["Mpixels_per_s"] = double(engine->viewWidth) * engine->viewHeight / (median * 1000.0);
  endFill(texture);
}

BENCHMARK(BM_WholeViewFill)
    ->ArgName("fill")  // 0 plain, 1 blended bilinear texture, 2 blended trilinear texture
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A rectangle in pixels of a 1200 x 800 view, drawn through the clip-space matrices.
void drawPixelQuad(float centreX, float centreY, float halfSide, float width, float height) {
  const float left = (centreX - halfSide) / width * 2.0f - 1.0f, right = (centreX + halfSide) / width * 2.0f - 1.0f;
  const float bottom = (centreY - halfSide) / height * 2.0f - 1.0f, top = (centreY + halfSide) / height * 2.0f - 1.0f;
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(left, bottom, 0.5f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(right, bottom, 0.5f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(right, top, 0.5f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(left, top, 0.5f);
  glEnd();
}

// The built-in scene's sizes at 1200 x 800 with its 90-degree view: the emitter and the star sit
// 3000 right of and 3400 in front of the camera, at (953, 400) on screen; a smoke billboard's
// half-size of 1000 spans 118 pixels there and the star's 3000 spans 353. The 50 smoke puffs are
// spread over the area their start velocities carry them to. Smoke and star together cover about
// 3.35 views here; an occlusion query around the seeded scene's transparent pass counted 3.2.
constexpr float kEmitterX = 953.0f, kEmitterY = 400.0f;
constexpr float kSmokeHalfSide = 118.0f, kStarHalfSide = 353.0f;
constexpr int kSmokeCount = 50;

void drawDemoSceneFill(float width, float height) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Sky: the whole view, blended and trilinear, depth-tested and written.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);
  drawWholeViewQuad();
  // Smoke and star: additive, depth-tested, not written.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDepthMask(GL_FALSE);
  uint32_t seed = 7;
  for (int i = 0; i < kSmokeCount; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float dx = float(int(seed >> 24) - 128) / 128.0f * kSmokeHalfSide;
    seed = seed * 1664525u + 1013904223u;
    const float dy = float(int(seed >> 24) - 128) / 128.0f * kSmokeHalfSide;
    drawPixelQuad(kEmitterX + dx, kEmitterY + dy, kSmokeHalfSide, width, height);
  }
  drawPixelQuad(kEmitterX, kEmitterY, kStarHalfSide, width, height);
}

void BM_DemoSceneFill(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context");
    return;
  }
  const GLuint texture = beginFill(*engine, Fill::Trilinear, true);
  const float width = float(engine->viewWidth), height = float(engine->viewHeight);
  timeFinishedDraws(state, [&] { drawDemoSceneFill(width, height); });
  endFill(texture);
}

BENCHMARK(BM_DemoSceneFill)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
