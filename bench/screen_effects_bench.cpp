// Blur, glow and bloom at 1200 x 800: what each effect adds to a whole frame, beside its floor,
// the same GL work done with bare GL calls: the same number of whole-view and texture-sized
// quads, clears and copies into textures of the same sizes, and nothing else. Frames with and
// without the effect and the floor alternate inside one run, so the ratio compares like with like.
// The scene is the generated cube in front of the camera, as the effects' tests draw it.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_engine.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "render/screen_quad.h"
#include "scene/object.h"

namespace {

enum class Effect { Blur = 1, Glow, WindowedBloom, FullScreenBloom };

cEngine* sceneEngine() {
  static int cube = -2;
  if (cube != -2) return cube >= 0 ? gEngine : nullptr;
  cube = -1;
  if (!benchEngine()) return nullptr;
  cEngine& engine = *gEngine;
  if (std::snprintf(engine.dataPath, kPathSize, "%s../Data/", engine.exeDir) >= kPathSize) return nullptr;
  cube = createObject(engine, "cube");
  cObject* object = objectAt(engine, cube);
  if (!object || object->groups.empty()) return nullptr;
  object->position[2] = -300.0f;
  object->rotation[1] = 30.0f;
  updateTransform(*object);
  object->active = 1;
  return gEngine;
}

double elapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void switchEffect(cEngine& engine, Effect effect, bool on) {
  switch (effect) {
    case Effect::Blur: blurEffect(engine)->active = on; break;
    case Effect::Glow: glowEffect(engine)->active = on; break;
    case Effect::WindowedBloom:
    case Effect::FullScreenBloom:
      bloomEffect(engine)->fullscreen = effect == Effect::FullScreenBloom;
      setBloomActive(*bloomEffect(engine), on);
      break;
  }
}

// ---- the floor: the effect's quads, clears and copies with bare GL ----

struct cFloorTextures {
  GLuint frame = 0;   // frame-sized: 2048 x 1024 holds 1200 x 800
  GLuint square = 0;  // the glow's and bloom's 512 x 512
};

GLuint blankTexture(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * height * 3);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return name;
}

void quad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(-1, 1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glEnd();
}

void copy(GLuint texture, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

// Four taps along x, copy, four along y, copy: the tap blur's work at 512 x 512.
void floorBlur(GLuint texture) {
  glViewport(0, 0, 512, 512);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  for (int axis = 0; axis < 2; ++axis) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (int tap = 0; tap < 4; ++tap) quad();
    copy(texture, 512, 512);
  }
  glDisable(GL_BLEND);
}

void floorComposite(GLuint texture, int width, int height) {
  glViewport(0, 0, width, height);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  quad();
  glDisable(GL_BLEND);
}

// The square pass that draws a source at 512 x 512 and copies it (the glow's objects, the
// windowed bloom's second scene render are the scene's cost, counted in the frame without them
// only once: here the clear and copy that frame them).
void floorSquarePass(GLuint texture) {
  glViewport(0, 0, 512, 512);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  copy(texture, 512, 512);
}

void floorBrightPass(GLuint source, GLuint target) {
  glViewport(0, 0, 512, 512);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_2D, source);
  quad();
  copy(target, 512, 512);
}

void drawFloor(const cEngine& engine, Effect effect, const cFloorTextures& t) {
  const int width = engine.viewWidth, height = engine.viewHeight;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  pushClipSpaceMatrices();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 0.3f);
  switch (effect) {
    case Effect::Blur:  // the background quad, then the capture
      glViewport(0, 0, width, height);
      glBindTexture(GL_TEXTURE_2D, t.frame);
      quad();
      copy(t.frame, width, height);
      break;
    case Effect::Glow:
      floorSquarePass(t.square);
      floorBlur(t.square);
      floorComposite(t.square, width, height);
      break;
    case Effect::WindowedBloom:
      floorSquarePass(t.square);
      floorBrightPass(t.square, t.square);
      floorBlur(t.square);
      floorComposite(t.square, width, height);
      break;
    case Effect::FullScreenBloom:
      floorBrightPass(t.frame, t.square);
      floorBlur(t.square);
      glViewport(0, 0, width, height);
      copy(t.frame, width, height);
      floorComposite(t.square, width, height);
      break;
  }
  popClipSpaceMatrices();
  glPopAttrib();
}

void BM_ScreenEffect(benchmark::State& state) {
  cEngine* engine = sceneEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context or no cube model");
    return;
  }
  const Effect effect = Effect(state.range(0));
  createBlur(*engine);
  createGlow(*engine);
  createBloom(*engine);
  cFloorTextures textures{blankTexture(2048, 1024), blankTexture(512, 512)};
  // The textures are made before timing starts.
  switchEffect(*engine, effect, true);
  drawBenchFrame(*engine);
  drawBenchFrame(*engine);
  switchEffect(*engine, effect, false);
  glFinish();

  std::vector<double> without, with, floor;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    drawBenchFrame(*engine);
    glFinish();
    without.push_back(elapsedMs(start));

    switchEffect(*engine, effect, true);
    start = std::chrono::steady_clock::now();
    drawBenchFrame(*engine);
    glFinish();
    with.push_back(elapsedMs(start));
    switchEffect(*engine, effect, false);

    start = std::chrono::steady_clock::now();
    drawFloor(*engine, effect, textures);
    glFinish();
    floor.push_back(elapsedMs(start));
  }
  for (auto* samples : {&without, &with, &floor}) std::sort(samples->begin(), samples->end());
  const size_t middle = without.size() / 2;
  const double added = with[middle] - without[middle];
  state.counters["frame_ms"] = without[middle];
  state.counters["added_ms"] = added;
  state.counters["floor_ms"] = floor[middle];
  state.counters["ratio"] = added / floor[middle];

  glDeleteTextures(1, &textures.frame);
  glDeleteTextures(1, &textures.square);
  deleteBlur(*engine);
  deleteGlow(*engine);
  deleteBloom(*engine);
}

BENCHMARK(BM_ScreenEffect)
    ->ArgName("effect")  // 1 blur, 2 glow, 3 windowed bloom, 4 full-screen bloom
    ->DenseRange(1, 4)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
