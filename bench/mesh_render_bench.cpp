// The mesh passes at scale: 1,000 objects of 1,280 triangles each, every one active and in view,
// drawn inside the scene's own frame (begin, camera, opaque pass, transparent pass, present) on
// a headless 1200 x 800 context. The object pool holds 999 objects, so the bench owns its
// objects and hands each to the full mesh pass itself, as the opaque pass does for pool objects.
// Reports the median frame time, the indexed draws and the buffer uploads per frame; the draws
// are counted at the GL entry point itself.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_engine.h"
#include "app/frame_passes.h"
#include "app/main_loop.h"
#include "core/engine.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "render/textures.h"
#include "scene/geometry.h"
#include "scene/lights.h"
#include "scene/mesh_render.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

constexpr int kObjects = 1000;
constexpr int kColumns = 40;           // objects per row of the wall
constexpr int kQuadsWide = 16;         // 16 x 40 quads = 1,280 triangles per object
constexpr int kQuadsHigh = 40;
constexpr float kWallDistance = 70.0f;

uint64_t gDrawElementsCalls = 0;
uint64_t gBufferUploads = 0;
PFNGLBUFFERDATAARBPROC gRealBufferData = nullptr;

void APIENTRY countingBufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage) {
  ++gBufferUploads;
  gRealBufferData(target, size, data, usage);
}

// The shared engine, with every buffer upload counted through this entry point.
cEngine* countingEngine() {
  cEngine* engine = benchEngine();
  if (engine && !gRealBufferData) {
    gRealBufferData = ext::glBufferDataARB;
    ext::glBufferDataARB = countingBufferData;
  }
  return engine;
}

// A gently curved 16 x 40 grid, 1.6 x 2 units, facing the camera.
void buildGrid(cObject& object) {
  constexpr int kVertsWide = kQuadsWide + 1, kVertsHigh = kQuadsHigh + 1;
  setGroupCount(object, 1);
  cMeshGroup& group = object.groups[0];
  setVertexCount(group, kVertsWide * kVertsHigh);
  setTexCoordCount(group, kVertsWide * kVertsHigh);
  for (int y = 0; y < kVertsHigh; ++y) {
    for (int x = 0; x < kVertsWide; ++x) {
      const size_t v = size_t(y * kVertsWide + x);
      const float u = float(x) / kQuadsWide, w = float(y) / kQuadsHigh;
      group.positions[v * 3] = (u - 0.5f) * 1.6f;
      group.positions[v * 3 + 1] = (w - 0.5f) * 2.0f;
      group.positions[v * 3 + 2] = 0.2f * std::sin(u * 3.1416f);
      group.texCoords[v * 2] = u;
      group.texCoords[v * 2 + 1] = w;
    }
  }
  setSurfaceCount(group, 1);
  cSurface& surface = group.surfaces[0];
  setTriangleCount(surface, kQuadsWide * kQuadsHigh * 2);
  size_t i = 0;
  for (int y = 0; y < kQuadsHigh; ++y) {
    for (int x = 0; x < kQuadsWide; ++x) {
      const uint16_t a = uint16_t(y * kVertsWide + x), b = uint16_t(a + 1);
      const uint16_t c = uint16_t(a + kVertsWide), d = uint16_t(c + 1);
      for (uint16_t index : {a, b, d, a, d, c}) surface.indices[i++] = index;
    }
  }
  std::fill(surface.diffuse, surface.diffuse + 4, 1.0f);
  std::fill(surface.ambient, surface.ambient + 4, 1.0f);
  computeVertexNormals(object);
  computeBoundingBoxes(object);
}

using cWall = std::vector<std::unique_ptr<cObject>>;

// The wall of objects, all in view of the default camera.
cWall buildWall(cEngine& engine, TexIndex texture, bool lit) {
  cWall wall;
  const int rows = (kObjects + kColumns - 1) / kColumns;
  for (int n = 0; n < kObjects; ++n) {
    wall.push_back(std::make_unique<cObject>());
    cObject& object = *wall.back();
    object.engine = &engine;
    buildGrid(object);
    object.groups[0].surfaces[0].baseTexture = texture;
    object.position[0] = (float(n % kColumns) - (kColumns - 1) * 0.5f) * 2.2f;
    object.position[1] = (float(n / kColumns) - (rows - 1) * 0.5f) * 2.6f;
    object.position[2] = -kWallDistance;
    object.unlit = lit ? 0 : 1;
    object.active = 1;
    updateTransform(object);
    createBuffers(object);
  }
  return wall;
}

// A 64 x 64 checker. Entry 0 means "no texture", and without a data directory nothing (not
// even the font) holds it, so a stand-in takes it first when it is free.
TexIndex checkerTexture(cEngine& engine) {
  std::vector<uint8_t> pixels(64 * 64 * 3);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint8_t value = ((x / 8 + y / 8) % 2) ? 230 : 60;
      for (int c = 0; c < 3; ++c) pixels[size_t((y * 64 + x) * 3 + c)] = value;
    }
  }
  return createRenderTexture(engine, pixels.data(), 64, 64, GL_REPEAT);
}

// One frame as the main loop runs it in mono, the wall drawn where the opaque pass draws pool
// objects; finished so that the driver's drawing is in the time.
void drawOneFrame(cEngine& engine, cWall& wall) {
  if (!beginFrame(engine)) return;
  setupMonoView(engine);
  drawOpaquePass(engine);  // lights and the client arrays; the pool itself is empty
  for (auto& object : wall) drawObjectFull(*object, 0);
  for (auto& object : wall) {
    if (object->transparent) drawObjectFull(*object, 1);
  }
  drawTransparentPass(engine);
  presentFrame(engine);
  for (auto& object : wall) object->updateFlag = 0;  // as the frame's end does for pool objects
  glFinish();
}

void BM_MeshFrame(benchmark::State& state) {
  cEngine* engine = countingEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context");
    return;
  }
  const bool lit = state.range(0) != 0;
  const TexIndex texture = checkerTexture(*engine);
  if (texture <= 0) {
    state.SkipWithError("no texture entry for the wall");
    return;
  }
  cWall wall = buildWall(*engine, texture, lit);
  if (lit) {
    cLight& light = *lightAt(*engine, createLight(*engine));
    setLightPosition(light, 0.0f, 20.0f, 0.0f, 1.0f);
    setLightActive(light, true);
  }
  for (int i = 0; i < 3; ++i) drawOneFrame(*engine, wall);  // the driver builds its shaders here
  int visible = 0;
  for (auto& object : wall) visible += object->visible ? 1 : 0;

  std::vector<double> frameMs;
  gDrawElementsCalls = 0;
  gBufferUploads = 0;
  int64_t triangles = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    drawOneFrame(*engine, wall);
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    triangles += engine->primitiveCount;
  }
  std::sort(frameMs.begin(), frameMs.end());
  const double frames = double(frameMs.size());
  state.counters["median_ms"] = frameMs[frameMs.size() / 2];
  state.counters["draws_per_frame"] = double(gDrawElementsCalls) / frames;
  state.counters["triangles_per_frame"] = double(triangles) / frames;
  state.counters["uploads_per_frame"] = double(gBufferUploads) / frames;
  state.counters["objects_visible"] = visible;

  for (auto& object : wall) destroyObject(*object);
  deleteAllLights(*engine);
  deleteTexture(*engine, texture);
}
// The yardstick: the same wall drawn with the least GL a textured indexed draw needs (one
// transform, three array pointers and one glDrawElements per object), inside the same frame.
void BM_PlainDrawSameWall(benchmark::State& state) {
  cEngine* engine = countingEngine();
  if (!engine) {
    state.SkipWithError("no headless GL context");
    return;
  }
  const TexIndex texture = checkerTexture(*engine);
  cWall wall = buildWall(*engine, texture, false);
  auto frame = [&]() {
    if (!beginFrame(*engine)) return;
    setupMonoView(*engine);
    drawOpaquePass(*engine);
    // Plain GL inside the frame's tracked span: pending state out first, the tracker told after.
    flushTrackedState();
    glBindTexture(GL_TEXTURE_2D, engine->textures[texture].glName);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (auto& object : wall) {
      const cMeshGroup& group = object->groups[0];
      glPushMatrix();
      glTranslatef(object->position[0], object->position[1], object->position[2]);
      ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufTexCoords);
      glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
      ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufNormals);
      glNormalPointer(GL_FLOAT, 0, nullptr);
      ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufPositions);
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, group.surfaces[0].indexBuffer);
      glDrawElements(GL_TRIANGLES, 3 * group.surfaces[0].triangleCount, GL_UNSIGNED_SHORT, nullptr);
      glPopMatrix();
    }
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    forgetTrackedState();
    drawTransparentPass(*engine);
    presentFrame(*engine);
    glFinish();
  };
  for (int i = 0; i < 3; ++i) frame();
  std::vector<double> frameMs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["median_ms"] = frameMs[frameMs.size() / 2];
  for (auto& object : wall) destroyObject(*object);
  deleteTexture(*engine, texture);
}

BENCHMARK(BM_MeshFrame)->ArgName("lit")->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainDrawSameWall)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Counts every glDrawElements the engine makes, then hands the call to the GL library. The
// engine is linked statically into this program, so its calls bind here; the driver's own
// calls do not.
extern "C" void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  using DrawElements = void(GLAPIENTRY*)(GLenum, GLsizei, GLenum, const GLvoid*);
  static const DrawElements real = reinterpret_cast<DrawElements>(dlsym(RTLD_NEXT, "glDrawElements"));
  ++gDrawElementsCalls;
  real(mode, count, type, indices);
}
