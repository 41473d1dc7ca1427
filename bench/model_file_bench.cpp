// Loading a model file of about 200,000 triangles against reading its bytes alone. The whole
// load, with every count, index and coordinate checked, should take at most three reads' time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "scene/geometry.h"
#include "scene/model_file.h"

namespace {

constexpr int kGroups = 4;
constexpr int kGridSide = 159;  // 159 x 159 vertices: 49,928 triangles per group

// A grid of kGridSide x kGridSide vertices, two triangles per cell, normals and tangents set.
void fillGridGroup(cMeshGroup& group, int g) {
  std::snprintf(group.name, kGroupNameSize, "grid%d", g);
  setVertexCount(group, kGridSide * kGridSide);
  setTexCoordCount(group, kGridSide * kGridSide);
  for (int y = 0; y < kGridSide; ++y) {
    for (int x = 0; x < kGridSide; ++x) {
      const size_t v = size_t(y) * kGridSide + size_t(x);
      group.positions[v * 3] = float(x);
      group.positions[v * 3 + 1] = float(y);
      group.positions[v * 3 + 2] = float((x * 7 + y * 13) % 5) * 0.25f + float(g);
      group.texCoords[v * 2] = float(x) / kGridSide;
      group.texCoords[v * 2 + 1] = float(y) / kGridSide;
    }
  }
  setSurfaceCount(group, 1);
  cSurface& surface = group.surfaces[0];
  setTriangleCount(surface, 2 * (kGridSide - 1) * (kGridSide - 1));
  size_t i = 0;
  for (int y = 0; y + 1 < kGridSide; ++y) {
    for (int x = 0; x + 1 < kGridSide; ++x) {
      const uint16_t a = uint16_t(y * kGridSide + x), b = uint16_t(a + 1);
      const uint16_t c = uint16_t(a + kGridSide), d = uint16_t(c + 1);
      for (uint16_t index : {a, b, d, a, d, c}) surface.indices[i++] = index;
    }
  }
  for (int c = 0; c < 4; ++c) surface.diffuse[c] = 1.0f;
}

// The model file, written once per process into the temporary directory.
const std::string& modelPath() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "kalvero_model_file_bench.gfx").string();
    auto engine = std::make_unique<cEngine>();
    auto object = std::make_unique<cObject>();
    object->engine = engine.get();
    setGroupCount(*object, kGroups);
    for (int g = 0; g < kGroups; ++g) fillGridGroup(object->groups[size_t(g)], g);
    computeVertexNormals(*object);
    computeTangents(*object, true);
    if (!writeModelFile(*object, file.c_str(), *engine)) std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return file;
  }();
  return path;
}

// In both benchmarks the previous result is released only after the next one is made, as a
// loaded model stays alive: otherwise the allocator may hand the pages back to the system at
// every iteration, and the figure would measure page faults of fresh memory (which a single cold
// read of the bytes pays just as well), or one buffer kept warm in the cache against a model
// that is not.
void BM_ReadModelBytes(benchmark::State& state) {
  const std::string& path = modelPath();
  size_t bytes = 0;
  std::vector<uint8_t> previous;
  for (auto _ : state) {
    std::vector<uint8_t> data;
    if (!readFileBytes(path.c_str(), data)) state.SkipWithError("model file missing");
    bytes = data.size();
    benchmark::DoNotOptimize(data.data());
    previous.swap(data);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_ReadModelBytes)->Unit(benchmark::kMillisecond);

// What the load chain does for a model file: read the bytes, then parse them into an object.
void BM_LoadModelFile(benchmark::State& state) {
  const std::string& path = modelPath();
  cEngine engine;
  size_t bytes = 0, triangles = 0;
  std::unique_ptr<cObject> previous;
  for (auto _ : state) {
    std::vector<uint8_t> data;
    auto object = std::make_unique<cObject>();
    object->engine = &engine;
    if (!readFileBytes(path.c_str(), data) || !parseModelFile(data.data(), data.size(), *object, {}, nullptr)) {
      state.SkipWithError("model file did not load");
    }
    bytes = data.size();
    triangles = 0;
    for (const cMeshGroup& group : object->groups) triangles += size_t(group.surfaces[0].triangleCount);
    benchmark::DoNotOptimize(object->groups.data());
    previous = std::move(object);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_LoadModelFile)->Unit(benchmark::kMillisecond);

}  // namespace
