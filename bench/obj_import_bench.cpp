// OBJ import speed against tinyobjloader on the same generated 200,000-triangle text, from
// memory (parsing alone) and from a file (reading included). Argument 1 = with "vt" lines and
// "v/vt" corners, 0 = positions and plain corners only.
#include <benchmark/benchmark.h>

#include <tiny_obj_loader.h>

#include <cstdio>
#include <filesystem>
#include <streambuf>
#include <string>

#include "bench_models.h"
#include "scene/obj_import.h"

namespace {

constexpr int kTriangles = 200000;

const std::string& modelText(bool withTexCoords) {
  static const std::string plain = makeObjText(kTriangles, false);
  static const std::string textured = makeObjText(kTriangles, true);
  return withTexCoords ? textured : plain;
}

// The model written once to a temporary file, for the file-level comparisons.
const std::string& modelPath(bool withTexCoords) {
  static std::string paths[2];
  std::string& path = paths[withTexCoords ? 1 : 0];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / (withTexCoords ? "kalvero_bench_uv.obj" : "kalvero_bench.obj")).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::string& text = modelText(withTexCoords);
    if (file) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
  }
  return path;
}

// An istream over the text without copying it, so tinyobjloader pays no more than we do.
struct cMemoryBuffer : std::streambuf {
  cMemoryBuffer(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

int ourTriangles(const cObject& object) {
  int triangles = 0;
  for (const cMeshGroup& group : object.groups) triangles += group.surfaces[0].triangleCount;
  return triangles;
}

int tinyTriangles(const std::vector<tinyobj::shape_t>& shapes) {
  size_t triangles = 0;
  for (const tinyobj::shape_t& shape : shapes) triangles += shape.mesh.num_face_vertices.size();
  return int(triangles);
}

void reportSize(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
}

void BM_ParseObj(benchmark::State& state) {
  const std::string& text = modelText(state.range(0) != 0);
  for (auto _ : state) {
    cObject object;
    parseObj(text.data(), text.size(), object);
    if (ourTriangles(object) != kTriangles) state.SkipWithError("triangles lost");
    benchmark::DoNotOptimize(object.groups.data());
  }
  reportSize(state, text);
}
BENCHMARK(BM_ParseObj)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TinyObjParse(benchmark::State& state) {
  const std::string& text = modelText(state.range(0) != 0);
  for (auto _ : state) {
    cMemoryBuffer buffer(text);
    std::istream stream(&buffer);
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, &stream);
    if (tinyTriangles(shapes) != kTriangles) state.SkipWithError("tinyobjloader lost triangles");
    benchmark::DoNotOptimize(attrib.vertices.data());
  }
  reportSize(state, text);
}
BENCHMARK(BM_TinyObjParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ImportObjFile(benchmark::State& state) {
  const std::string& path = modelPath(state.range(0) != 0);
  for (auto _ : state) {
    cObject object;
    importObjFile(object, path.c_str());
    if (ourTriangles(object) != kTriangles) state.SkipWithError("triangles lost");
    benchmark::DoNotOptimize(object.groups.data());
  }
  reportSize(state, modelText(state.range(0) != 0));
}
BENCHMARK(BM_ImportObjFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TinyObjFile(benchmark::State& state) {
  const std::string& path = modelPath(state.range(0) != 0);
  for (auto _ : state) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str());
    if (tinyTriangles(shapes) != kTriangles) state.SkipWithError("tinyobjloader lost triangles");
    benchmark::DoNotOptimize(attrib.vertices.data());
  }
  reportSize(state, modelText(state.range(0) != 0));
}
BENCHMARK(BM_TinyObjFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
