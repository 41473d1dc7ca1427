// Edge adjacency of a shadow-casting surface: the sorted-edge builder the engine uses against the
// pair search on the same 2,000-triangle surface (their tables must be equal, or the benchmark
// stops), and the sorted builder alone on 20,000 triangles, whose goal is under 50 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scene/edge_adjacency.h"

namespace {

// A wavy grid of quads with four corners of its own per quad, so that neighbours meet only by
// position, as they do in models whose corners were split for texture seams.
struct cGridSurface {
  std::vector<float> positions;
  cSurface surface;
};

cGridSurface makeGrid(int columns, int rows) {
  cGridSurface grid;
  auto height = [](int x, int z) { return std::sin(float(x) * 0.3f) * std::cos(float(z) * 0.2f); };
  for (int z = 0; z < rows; ++z) {
    for (int x = 0; x < columns; ++x) {
      const int corners[4][2] = {{x, z}, {x + 1, z}, {x + 1, z + 1}, {x, z + 1}};
      const uint16_t base = uint16_t(grid.positions.size() / 3);
      for (const auto& c : corners) {
        grid.positions.insert(grid.positions.end(), {float(c[0]), height(c[0], c[1]), float(c[1])});
      }
      grid.surface.indices.insert(grid.surface.indices.end(),
                                  {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                   uint16_t(base + 3)});
    }
  }
  grid.surface.triangleCount = int32_t(grid.surface.indices.size() / 3);
  return grid;
}

const cGridSurface& grid2000() {
  static const cGridSurface grid = [] {
    cGridSurface g = makeGrid(40, 25);
    std::vector<cAdjacency> pairs, sorted;
    const int32_t vertices = int32_t(g.positions.size() / 3);
    buildAdjacencyByPairs(g.positions.data(), vertices, g.surface, pairs);
    buildAdjacencySorted(g.positions.data(), vertices, g.surface, sorted);
    for (size_t t = 0; t < pairs.size(); ++t) {
      for (int e = 0; e < 3; ++e) {
        if (pairs[t].neighbours[e] != sorted[t].neighbours[e]) {
          std::fprintf(stderr, "edge adjacency: the builders differ at triangle %zu edge %d\n", t, e);
          std::abort();
        }
      }
    }
    return g;
  }();
  return grid;
}

const cGridSurface& grid20000() {
  static const cGridSurface grid = makeGrid(100, 100);
  return grid;
}

void run(benchmark::State& state, const cGridSurface& grid, bool sorted) {
  std::vector<cAdjacency> out;
  const int32_t vertices = int32_t(grid.positions.size() / 3);
  for (auto _ : state) {
    if (sorted) {
      buildAdjacencySorted(grid.positions.data(), vertices, grid.surface, out);
    } else {
      buildAdjacencyByPairs(grid.positions.data(), vertices, grid.surface, out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triangles"] = double(grid.surface.triangleCount);
}

void BM_AdjacencyPairSearch2k(benchmark::State& state) { run(state, grid2000(), false); }
void BM_AdjacencySorted2k(benchmark::State& state) { run(state, grid2000(), true); }
void BM_AdjacencySorted20k(benchmark::State& state) { run(state, grid20000(), true); }

BENCHMARK(BM_AdjacencyPairSearch2k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjacencySorted2k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjacencySorted20k)->Unit(benchmark::kMillisecond);

}  // namespace
