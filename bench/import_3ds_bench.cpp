// 3DS import speed: a generated model of about 200,000 triangles (four grid meshes, as a 3DS
// mesh holds at most 65535 vertices and faces), two materials per mesh, one of them textured,
// parsed from memory into a fresh object per iteration. No GL: the texture loader is a stand-in.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/3ds_import.h"

namespace {

constexpr int kMeshes = 4;
constexpr int kGridSide = 158;  // quads per side: 158 * 158 * 2 = 49,928 triangles per mesh

// Builds a little-endian byte stream of nested chunks; `open` holds the start offset of each chunk
// whose length is not yet written, so every begin needs a matching end, innermost first.
struct cWriter {
  std::vector<uint8_t> bytes;
  std::vector<size_t> open;

  // The low byte goes first; u32 writes its low half first, so 0x01020304 comes out as 04 03 02
  // 01.
  void u16(uint16_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); }
  void u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  }
  // Writes the id and a zero length that end() fills in later.
  void begin(uint16_t id) {
    open.push_back(bytes.size());
    u16(id);
    u32(0);
  }
  // The length runs from the chunk's id to the last byte written, header included: a chunk holding
  // only the text "ab" gets 6 + 3 = 9.
  void end() {
    const size_t at = open.back();
    open.pop_back();
    const uint32_t length = uint32_t(bytes.size() - at);
    for (int i = 0; i < 4; ++i) bytes[at + 2 + i] = uint8_t(length >> (8 * i));
  }
};

// Writes the name, a three-byte colour whose first byte is `red`, and a nested texture-name chunk
// only when `texture` is non-null.
void writeMaterial(cWriter& w, const std::string& name, uint8_t red, const char* texture) {
  w.begin(0xAFFF);
  w.begin(0xA000);
  w.text(name);
  w.end();
  w.begin(0xA020);
  w.begin(0x0011);
  w.bytes.insert(w.bytes.end(), {red, 128, 64});
  w.end();
  w.end();
  if (texture) {
    w.begin(0xA200);
    w.begin(0xA300);
    w.text(texture);
    w.end();
    w.end();
  }
  w.end();
}

// A height-field grid; the left half of its quads takes one material, the right half the other.
void writeGridMesh(cWriter& w, int mesh) {
  // There is one more vertex per row than quads, so 159 x 159 = 25,281 vertices, which still fits
  // the u16 count.
  const int side = kGridSide + 1;
  w.begin(0x4000);
  w.text("Grid" + std::to_string(mesh));
  w.begin(0x4100);
  w.begin(0x4110);
  w.u16(uint16_t(side * side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Shifting x by mesh * kGridSide places the four meshes side by side.
      w.f32(float(x + mesh * kGridSide));
      w.f32(float((x * 7 + y * 13) % 5) * 0.1f);
      w.f32(float(y));
    }
  }
  w.end();
  w.begin(0x4140);
  w.u16(uint16_t(side * side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      w.f32(float(x) / kGridSide);
      w.f32(float(y) / kGridSide);
    }
  }
  w.end();
  // 158 * 158 * 2 = 49,928 faces, within the u16 count.
  const int faces = kGridSide * kGridSide * 2;
  w.begin(0x4120);
  w.u16(uint16_t(faces));
  for (int y = 0; y < kGridSide; ++y) {
    for (int x = 0; x < kGridSide; ++x) {
      const uint16_t a = uint16_t(y * side + x), b = uint16_t(a + 1), c = uint16_t(a + side), d = uint16_t(c + 1);
      for (uint16_t v : {a, c, b}) w.u16(v);
      w.u16(7);  // edge flags
      for (uint16_t v : {b, c, d}) w.u16(v);
      w.u16(7);
    }
  }
  // Face f lies in quad f / 2, in column (f / 2) % kGridSide. Columns 0 to 78 go to "stone" and 79
  // to 157 go to "moss". For example, f = 200 is quad 100, column 100, so it goes to "moss".
  for (int half = 0; half < 2; ++half) {
    w.begin(0x4130);
    w.text(half == 0 ? "stone" : "moss");
    std::vector<uint16_t> list;
    for (int f = 0; f < faces; ++f) {
      if ((f / 2 % kGridSide < kGridSide / 2) == (half == 0)) list.push_back(uint16_t(f));
    }
    w.u16(uint16_t(list.size()));
    for (uint16_t f : list) w.u16(f);
    w.end();
  }
  // Closes the face chunk, so both material lists sit inside it, then the chunk around the mesh
  // data, then the chunk that opened with the mesh name.
  w.end();
  w.end();
  w.end();
}

std::vector<uint8_t> generateModel() {
  cWriter w;
  w.begin(0x4D4D);
  w.begin(0x3D3D);
  writeMaterial(w, "stone", 200, "stone.jpg");
  writeMaterial(w, "moss", 40, nullptr);
  for (int mesh = 0; mesh < kMeshes; ++mesh) writeGridMesh(w, mesh);
  w.end();
  w.end();
  return w.bytes;
}

// Ignores its arguments and returns entry 1, so the textured material gets a non-zero base texture
// without any GL.
cTextureSet standInSet(void*, const char*) {
  cTextureSet set;
  set.baseTexture = 1;
  return set;
}

// The bytes are generated once, outside the timed loop. Each iteration parses into a fresh object,
// and that object is destroyed inside the loop, so its teardown is timed too.
void BM_Import3ds(benchmark::State& state) {
  const std::vector<uint8_t> bytes = generateModel();
  cTextureLoader textures;
  textures.loadSet = standInSet;
  int64_t triangles = 0;
  for (auto _ : state) {
    cObject object;
    if (!parse3ds(bytes.data(), bytes.size(), object, textures)) {
      state.SkipWithError("the generated model did not load");
      return;
    }
    triangles = 0;
    for (const cMeshGroup& group : object.groups) {
      for (const cSurface& surface : group.surfaces) triangles += surface.triangleCount;
    }
    benchmark::DoNotOptimize(object.groups.data());
  }
  state.counters["triangles"] = double(triangles);
  state.counters["file_bytes"] = double(bytes.size());
  // Items use the triangle count from the last iteration's parse.
  state.SetItemsProcessed(int64_t(state.iterations()) * triangles);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Import3ds)->Unit(benchmark::kMillisecond);

}  // namespace
