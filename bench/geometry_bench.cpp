// Normals and tangents of a grid mesh at two sizes: four times the triangles should cost about
// four times the time (the work is linear in the mesh).
#include <benchmark/benchmark.h>

#include <cmath>

#include "scene/geometry.h"
#include "scene/object.h"

namespace {

// A grid of groups of at most 65536 vertices, `triangles` triangles in all.
void gridObject(cObject& object, int triangles) {
  constexpr int kSide = 181;  // 181 x 181 vertices = 32761, 64800 triangles per group
  constexpr int kTrianglesPerGroup = (kSide - 1) * (kSide - 1) * 2;
  const int groups = (triangles + kTrianglesPerGroup - 1) / kTrianglesPerGroup;
  setGroupCount(object, groups);
  int left = triangles;
  for (cMeshGroup& group : object.groups) {
    setVertexCount(group, kSide * kSide);
    setTexCoordCount(group, kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const size_t v = size_t(y * kSide + x);
        group.positions[v * 3] = float(x);
        group.positions[v * 3 + 1] = std::sin(float(x) * 0.1f) * std::cos(float(y) * 0.1f);
        group.positions[v * 3 + 2] = float(y);
        group.texCoords[v * 2] = float(x) / kSide;
        group.texCoords[v * 2 + 1] = float(y) / kSide;
      }
    }
    const int count = left < kTrianglesPerGroup ? left : kTrianglesPerGroup;
    left -= count;
    setSurfaceCount(group, 1);
    cSurface& surface = group.surfaces[0];
    setTriangleCount(surface, count);
    for (int t = 0; t < count; ++t) {
      const int cell = t / 2;
      const int x = cell % (kSide - 1), y = cell / (kSide - 1);
      const uint16_t a = uint16_t(y * kSide + x), b = uint16_t(a + 1), c = uint16_t(a + kSide), d = uint16_t(c + 1);
      const uint16_t tri[2][3] = {{a, c, b}, {b, c, d}};
      for (int k = 0; k < 3; ++k) surface.indices[size_t(t) * 3 + size_t(k)] = tri[t % 2][k];
    }
  }
}

void BM_VertexNormals(benchmark::State& state) {
  cObject object;
  gridObject(object, int(state.range(0)));
  for (auto _ : state) computeVertexNormals(object);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Tangents(benchmark::State& state) {
  cObject object;
  gridObject(object, int(state.range(0)));
  computeVertexNormals(object);
  for (auto _ : state) computeTangents(object, true);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_VertexNormals)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tangents)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
