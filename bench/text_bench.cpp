// Text and overlays with the generated font: laying out a line (glyph and kerning lookups
// alone), the information line as a frame draws it, and the geometry overlay's modes on one
// asteroid of 642 vertices and 1,280 triangles, on a headless 1200 x 800 context. GL work is
// finished inside each iteration so the time is the driver's too.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "bench_engine.h"
#include "app/overlays.h"
#include "core/engine.h"
#include "render/gl_extensions.h"
#include "render/text.h"
#include "scene/object.h"

namespace {

// The engine with the font of the build's data directory (beside the bench's own folder).
cEngine* fontEngine() {
  static bool ready = false;
  if (ready) return gEngine;
  if (!benchEngine()) return nullptr;
  if (std::snprintf(gEngine->dataPath, kPathSize, "%s../Data/", gEngine->exeDir) >= kPathSize) return nullptr;
  if (loadFont(*gEngine) != 1) return nullptr;
  ready = true;
  return gEngine;
}

void BM_LayoutLine(benchmark::State& state, const char* text) {
  cEngine* engine = fontEngine();
  if (!engine) {
    state.SkipWithError("no font");
    return;
  }
  int glyphs = 0;
  for (auto _ : state) {
    const int pen = layoutText(*engine, text, [&](const cGlyph&, int) { ++glyphs; });
    benchmark::DoNotOptimize(pen);
  }
  state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_LayoutLine, info_line, "123456 @60");
BENCHMARK_CAPTURE(BM_LayoutLine, all_printable,
                  " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");

void BM_InfoLine(benchmark::State& state) {
  cEngine* engine = fontEngine();
  if (!engine) {
    state.SkipWithError("no font");
    return;
  }
  engine->showInfo = 1;
  for (auto _ : state) {
    engine->primitiveCount = 123456;
    drawOverlay2D(*engine);
    glFinish();
  }
  engine->showInfo = 0;
}
BENCHMARK(BM_InfoLine)->Unit(benchmark::kMicrosecond);

void BM_GeometryOverlay(benchmark::State& state) {
  cEngine* engine = fontEngine();
  const int position = engine ? createObject(*engine, "ast1") : -1;
  if (position < 0) {
    state.SkipWithError("no asteroid");
    return;
  }
  cObject& object = *objectAt(*engine, position);
  object.visible = 1;
  for (cMeshGroup& group : object.groups) group.visible = 1;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -150.0f);
  engine->geometryMode = int(state.range(0));
  for (auto _ : state) {
    engine->primitiveCount = 0;
    drawGeometryOverlay(*engine);
    glFinish();
  }
  state.counters["text primitives"] = double(engine->primitiveCount);
  engine->geometryMode = 0;
  deleteObject(*engine, position);
  glLoadIdentity();
}
BENCHMARK(BM_GeometryOverlay)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
