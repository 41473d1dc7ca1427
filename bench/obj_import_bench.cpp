// OBJ import speed against tinyobjloader on the same generated 200,000-triangle text, from
// memory (parsing alone) and from a file (reading included). Argument 1 = with "vt" lines and
// "v/vt" corners, 0 = positions and plain corners only. The material runs take the textured text
// with a "usemtl" line before every 50th face, cycling through 8 materials of a library: their
// ratio to BM_ParseObj/1 is what sorting triangles into surfaces costs.
#include <benchmark/benchmark.h>

#include <tiny_obj_loader.h>

#include <cstdio>
#include <filesystem>
#include <streambuf>
#include <string>
#include <vector>

#include "bench_models.h"
#include "scene/obj_import.h"

namespace {

constexpr int kTriangles = 200000;

// Both texts are generated on the first call, which each benchmark makes before its timed loop,
// and are then shared by every later run.
const std::string& modelText(bool withTexCoords) {
  static const std::string plain = makeObjText(kTriangles, false);
  static const std::string textured = makeObjText(kTriangles, true);
  return withTexCoords ? textured : plain;
}

// The model written once to a temporary file, for the file-level comparisons.
const std::string& modelPath(bool withTexCoords) {
  // One cached path per flag, where an empty string means not yet written; the path is set before
  // writing, so later calls return it without writing again.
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
  // The stream reads straight from the string's bytes, so the string must outlive the buffer; the
  // const_cast only satisfies setg's char* parameters.
  cMemoryBuffer(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// Sums triangleCount over every surface of every group, the figure each run checks against
// kTriangles.
int ourTriangles(const cObject& object) {
  int triangles = 0;
  for (const cMeshGroup& group : object.groups) {
    for (const cSurface& surface : group.surfaces) triangles += surface.triangleCount;
  }
  return triangles;
}

constexpr int kMaterials = 8;
constexpr int kFacesPerMaterialRun = 50;

// Built once: each line starting with 'f' bumps the face counter, and every 50th face gets a
// usemtl line first. The first face reads 0 (0 % 50 == 0), so the count becomes 1 and 1 / 50 % 8 =
// 0 gives "m0". The 51st face gives 51 / 50 = 1, so "m1". After eight runs the cycle wraps back to
// m0.
const std::string& materialText() {
  static const std::string text = [] {
    const std::string& plain = modelText(true);
    std::string out;
    // The extra twentieth of the size is room for the inserted usemtl lines.
    out.reserve(plain.size() + plain.size() / 20);
    int faces = 0;
    for (size_t at = 0; at < plain.size();) {
      size_t end = plain.find('\n', at);
      // The range keeps the newline; a final line without one runs to the end of the text.
      end = end == std::string::npos ? plain.size() : end + 1;
      if (plain[at] == 'f' && faces++ % kFacesPerMaterialRun == 0) {
        out += "usemtl m" + std::to_string(faces / kFacesPerMaterialRun % kMaterials) + "\n";
      }
      out.append(plain, at, end - at);
      at = end;
    }
    return out;
  }();
  return text;
}

std::vector<cObjMaterial> benchMaterials() {
  std::string library;
  // Eight newmtl entries whose last Kd channel is m / 8 (0 for m0, 0.5 for m4), so the materials
  // differ.
  for (int m = 0; m < kMaterials; ++m) library += "newmtl m" + std::to_string(m) + "\nKd 0.5 0.25 " + std::to_string(m / 8.0) + "\n";
  std::vector<cObjMaterial> materials;
  parseMtl(library.data(), library.size(), materials);
  return materials;
}

int tinyTriangles(const std::vector<tinyobj::shape_t>& shapes) {
  size_t triangles = 0;
  // num_face_vertices holds one entry per face, so this counts faces.
  for (const tinyobj::shape_t& shape : shapes) triangles += shape.mesh.num_face_vertices.size();
  return int(triangles);
}

void reportSize(benchmark::State& state, const std::string& text) {
  // Bytes and items are scaled by the iteration count, so the reported rates compare across
  // parsers on the same text.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
}

void BM_ParseObj(benchmark::State& state) {
  const std::string& text = modelText(state.range(0) != 0);
  for (auto _ : state) {
    cObject object;
    parseObj(text.data(), text.size(), object);
    // The count runs inside the timed loop; tinyobjloader pays the same with tinyTriangles.
    if (ourTriangles(object) != kTriangles) state.SkipWithError("triangles lost");
    // Keeps the parsed result from being optimised away.
    benchmark::DoNotOptimize(object.groups.data());
  }
  reportSize(state, text);
}
BENCHMARK(BM_ParseObj)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ParseObjMaterials(benchmark::State& state) {
  const std::string& text = materialText();
  const std::vector<cObjMaterial> materials = benchMaterials();
  for (auto _ : state) {
    cObject object;
    parseObj(text.data(), text.size(), object, materials);
    // Eight materials in the text should leave exactly eight surfaces in the first group.
    if (ourTriangles(object) != kTriangles || object.groups[0].surfaceCount != kMaterials) {
      state.SkipWithError("triangles or surfaces lost");
    }
    benchmark::DoNotOptimize(object.groups.data());
  }
  reportSize(state, text);
}
BENCHMARK(BM_ParseObjMaterials)->Unit(benchmark::kMillisecond);

void tinyObjParse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // A fresh buffer each iteration, because reading consumes the get area.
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

void BM_TinyObjParse(benchmark::State& state) { tinyObjParse(state, modelText(state.range(0) != 0)); }
BENCHMARK(BM_TinyObjParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TinyObjParseMaterials(benchmark::State& state) { tinyObjParse(state, materialText()); }
BENCHMARK(BM_TinyObjParseMaterials)->Unit(benchmark::kMillisecond);

void BM_ImportObjFile(benchmark::State& state) {
  // Called before the loop, so writing the file is not timed.
  const std::string& path = modelPath(state.range(0) != 0);
  for (auto _ : state) {
    cObject object;
    importObjFile(object, path.c_str());
    if (ourTriangles(object) != kTriangles) state.SkipWithError("triangles lost");
    benchmark::DoNotOptimize(object.groups.data());
  }
  // Bytes come from the text that was written to the file, so file and memory runs report the same
  // size.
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
    // This overload opens and reads the file itself, so reading is included in the timing.
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str());
    if (tinyTriangles(shapes) != kTriangles) state.SkipWithError("tinyobjloader lost triangles");
    benchmark::DoNotOptimize(attrib.vertices.data());
  }
  reportSize(state, modelText(state.range(0) != 0));
}
BENCHMARK(BM_TinyObjFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
