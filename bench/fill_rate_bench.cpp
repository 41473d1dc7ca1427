// The rasteriser's own fill rate on the engine's headless 1200 x 800 context (with whatever
// samples per pixel it got): one quad covering the whole view, drawn and finished, plain, with a
// blended bilinear texture and with a blended trilinear one. A frame that is fill-bound cannot be
// faster than the screens of such pixels it covers, so these figures are the floor the scene
// benchmarks are judged against. Reports the median time per quad and millions of pixels a second.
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

void drawWholeViewQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
}

void BM_WholeViewFill(benchmark::State& state) {
  cEngine* engine = benchEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context");
    return;
  }
  const Fill fill = Fill(state.range(0));
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  const GLuint texture = noiseTexture();
  pushClipSpaceMatrices();
  glViewport(0, 0, engine->viewWidth, engine->viewHeight);
  glDisable(GL_DEPTH_TEST);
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

  std::vector<double> quadMs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    drawWholeViewQuad();
    glFinish();
    quadMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(quadMs.begin(), quadMs.end());
  const double median = quadMs[quadMs.size() / 2];
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  state.counters["median_ms"] = median;
  state.counters["Mpixels_per_s"] = double(engine->viewWidth) * engine->viewHeight / (median * 1000.0);
  state.counters["samples"] = samples;

  popClipSpaceMatrices();
  glPopAttrib();
  glDeleteTextures(1, &texture);
}

BENCHMARK(BM_WholeViewFill)
    ->ArgName("fill")  // 0 plain, 1 blended bilinear texture, 2 blended trilinear texture
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
