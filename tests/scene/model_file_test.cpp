// Model file reader and writer without GL. Files are described by small layout records and laid
// out byte by byte here, independently of the writer; textures go through a recording loader and
// a bare engine whose texture table the tests fill by hand.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "platform/platform.h"
#include "scene/geometry.h"
#include "scene/model_file.h"
#include "support/test_support.h"

namespace {

// Tests the model file parser, encoder, reader and writer by laying out files byte by byte from
// Layout records through Bytes and build, then comparing what parseModelFile and readModelFile
// produce with what encodeModelFile and writeModelFile emit. Every count field in a Layout
// defaults to kFromData, so build writes the real array length; any other value makes the count
// disagree with the stored data, which is how the bad-file cases are made. ModelFileTest owns a
// bare cEngine with "stone" in slot 5 and "glass" in slot 9, plus a RecordingTextures loader that
// answers from that table and logs every name asked. Each test gets a scratch directory named
// after it, so directory-entry counts see only that test's files.
constexpr uint32_t kFromData = 0xDEADBEEF;  // a count field that follows the data
// Written by default as the header text; its 34 bytes plus the one-byte length prefix put the
// version byte at offset 35, which the upgrade test and the name-offset test rely on.
constexpr char kBanner[] = "IX86 KalveroEngine <****mavel****>";

// ---- a model file described field by field ----

struct LayoutSurface {
  std::string texture;
  // Three per triangle; build derives the triangle count as size / 3, so a leftover one or two
  // indices are still written but not counted.
  std::vector<uint16_t> indices;
  uint32_t triangleCount = kFromData;
  // When set, build writes flag 1 followed by 12 int32 lightmap corners per triangle; otherwise
  // only flag 0.
  bool lightmap = false;
  // Becomes the fourth diffuse component in the 12-float colour block written after each surface.
  float diffuseAlpha = 1.0f;
};

// One group record; positions and normals hold three floats per vertex, texCoords two per vertex.
struct LayoutGroup {
  std::string name;
  std::vector<float> positions;
  uint32_t vertexCount = kFromData;
  std::vector<float> texCoords;
  // Defaults to texCoords.size() / 2, independent of the vertex count, so clearing texCoords
  // stores a count of 0.
  uint32_t texCoordCount = kFromData;
  std::vector<LayoutSurface> surfaces;
  uint32_t surfaceCount = kFromData;
  // Only written for version 3 and later: a flag, then one (1, 0, 0) tangent and one (0, 1, 0)
  // binormal per vertex.
  bool tangents = false;
  std::vector<float> normals;  // empty: (0, 0, 1) for every vertex
};

struct Layout {
  bool bigEndian = false;
  std::string banner = kBanner;
  // Version 2 and later add per-vertex and per-triangle normals; version 3 adds the tangent block.
  uint8_t version = 3;
  // The parser rejects any nonzero value here (see kBadFiles).
  uint8_t reserved = 0;
  std::vector<LayoutGroup> groups;
  uint32_t groupCount = kFromData;
};

// Appends integers and floats in the byte order chosen at construction; text is a one-byte length
// followed by the raw characters, embedded NULs included.
class Bytes {
 public:
  explicit Bytes(bool bigEndian) : big_(bigEndian) {}
  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) { put(&v, 2); }
  void u32(uint32_t v) { put(&v, 4); }
  void i32(int32_t v) { put(&v, 4); }
  void f32(float v) { put(&v, 4); }
  void text(const std::string& s) {
    // The length prefix is a single byte, so only the low 8 bits of the size are stored.
    u8(uint8_t(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  void put(const void* value, size_t n) {
    // Large enough for the widest value put takes; n is 2 or 4.
    uint8_t b[4];
    std::memcpy(b, value, n);  // the tests run on a little-endian host
    // For big-endian the host bytes are reversed, e.g. u32(1) appends 00 00 00 01 instead of 01 00
    // 00 00.
    for (size_t i = 0; i < n; ++i) out_.push_back(big_ ? b[n - 1 - i] : b[i]);
  }
  bool big_;
  std::vector<uint8_t> out_;
};

// Example: countOr(kFromData, 6) gives 6, while countOr(3, 2) gives 3 and so writes a count that
// disagrees with the data.
uint32_t countOr(uint32_t field, size_t actual) { return field == kFromData ? uint32_t(actual) : field; }

// Writes name, triangle count, indices, per-triangle normals (version 2+), lightmap flag and
// corners, then ambient, diffuse and specular; the data blocks follow the index list, not
// triangleCount, so an overridden count leaves the bytes unchanged.
void buildSurface(Bytes& b, const LayoutSurface& s, int version) {
  b.text(s.texture);
  const size_t triangles = s.indices.size() / 3;
  b.u32(countOr(s.triangleCount, triangles));
  for (uint16_t index : s.indices) b.u16(index);
  if (version >= 2) {
    // One (0, 0, 1) face normal per triangle: of every three floats only the third is 1.
    for (size_t t = 0; t < triangles * 3; ++t) b.f32(t % 3 == 2 ? 1.0f : 0.0f);
  }
  b.u32(s.lightmap ? 1 : 0);
  if (s.lightmap) {
    // Corner values are i * 7 - 20, so the first two are -20 and -13.
    for (size_t i = 0; i < triangles * 12; ++i) b.i32(int32_t(i * 7) - 20);
  }
  // Ambient (0.1, 0.2, 0.3, 1), diffuse (0.4, 0.5, 0.6, alpha), specular (0.7, 0.8, 0.9, 1); tests
  // check diffuse[2] == 0.6 against this.
  for (float v : {0.1f, 0.2f, 0.3f, 1.0f, 0.4f, 0.5f, 0.6f, s.diffuseAlpha, 0.7f, 0.8f, 0.9f, 1.0f}) b.f32(v);
}

// Writes one group: its index, name, vertex count, positions, normals (version 2+),
// texture-coordinate count and values, surfaces, and the tangent block (version 3+); normals, when
// given, must hold at least three floats per vertex.
void buildGroup(Bytes& b, const LayoutGroup& g, uint32_t index, int version) {
  const size_t vertices = g.positions.size() / 3;
  b.u32(index);
  b.text(g.name);
  b.u32(countOr(g.vertexCount, vertices));
  for (float v : g.positions) b.f32(v);
  if (version >= 2) {
    // With no normals given every vertex gets (0, 0, 1), the same as the per-triangle normals.
    for (size_t i = 0; i < vertices * 3; ++i) b.f32(g.normals.empty() ? (i % 3 == 2 ? 1.0f : 0.0f) : g.normals[i]);
  }
  b.u32(countOr(g.texCoordCount, g.texCoords.size() / 2));
  for (float v : g.texCoords) b.f32(v);
  b.u32(countOr(g.surfaceCount, g.surfaces.size()));
  for (const LayoutSurface& s : g.surfaces) buildSurface(b, s, version);
  if (version >= 3) {
    b.u32(g.tangents ? 1 : 0);
    if (g.tangents) {
      for (size_t i = 0; i < vertices * 3; ++i) b.f32(i % 3 == 0 ? 1.0f : 0.0f);
      for (size_t i = 0; i < vertices * 3; ++i) b.f32(i % 3 == 1 ? 1.0f : 0.0f);
    }
  }
}

// The header is banner, version byte, reserved byte and group count; the returned vector is a copy
// of the builder's buffer.
std::vector<uint8_t> build(const Layout& layout) {
  Bytes b(layout.bigEndian);
  b.text(layout.banner);
  b.u8(layout.version);
  b.u8(layout.reserved);
  b.u32(countOr(layout.groupCount, layout.groups.size()));
  // Each group's stored index is its position in the list, starting at 0.
  for (size_t g = 0; g < layout.groups.size(); ++g) buildGroup(b, layout.groups[g], uint32_t(g), layout.version);
  return b.bytes();
}

// A quad in the z = 0 plane, two triangles counter-clockwise seen from +z.
LayoutGroup quadGroup(const std::string& name) {
  // Four vertices of a 2 by 2 square with one texture coordinate each and a single untextured
  // surface.
  LayoutGroup g;
  g.name = name;
  g.positions = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
  g.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  LayoutSurface s;
  // Triangles (0, 1, 2) and (0, 2, 3).
  s.indices = {0, 1, 2, 0, 2, 3};
  g.surfaces = {s};
  return g;
}

// Two groups touching every optional block: textures, lightmap corners, tangents.
Layout richLayout() {
  // hull gets a stone-textured surface with lightmap corners, a second untextured one-triangle
  // surface and tangents; fin gets scattered positions and a glass surface with diffuse alpha 0.5
  // and no tangents.
  Layout layout;
  LayoutGroup hull = quadGroup("hull");
  hull.surfaces[0].texture = "stone";
  hull.surfaces[0].lightmap = true;
  LayoutSurface second;
  second.indices = {3, 2, 1};
  hull.surfaces.push_back(second);
  hull.tangents = true;
  LayoutGroup fin = quadGroup("fin");
  // The first value, -1.5, is checked after parsing to confirm fin's own positions were read.
  fin.positions = {-1.5f, 3, 4, 5, -6, 7.25f, 8, 9, -10, 0.5f, 0, 0};
  fin.surfaces[0].texture = "glass";
  fin.surfaces[0].diffuseAlpha = 0.5f;
  layout.groups = {hull, fin};
  return layout;
}

// ---- textures ----

// Answers texture names from the bare engine's table and records every question.
struct RecordingTextures {
  cEngine* engine = nullptr;
  std::vector<std::string> sets;
  std::vector<std::string> single;
  std::vector<std::pair<std::string, TexIndex>> files;  // names loadTexture finds

  // Scans slots 1 to kTextureTableSize - 1, skipping slot 0; a later matching slot overrides an
  // earlier one, no match returns a default cTextureSet, and only the name "glass" is marked
  // transparent.
  static cTextureSet loadSet(void* context, const char* name) {
    auto* self = static_cast<RecordingTextures*>(context);
    self->sets.push_back(name);
    cTextureSet set;
    for (int i = 1; i < kTextureTableSize; ++i) {
      if (self->engine->textures[i].used && std::strcmp(self->engine->textures[i].name, name) == 0) {
        set.baseTexture = TexIndex(i);
        set.transparent = std::strcmp(name, "glass") == 0;
      }
    }
    return set;
  }
  // Returns the index registered in files for an exact name match, else 0.
  static TexIndex loadTexture(void* context, const char* name) {
    auto* self = static_cast<RecordingTextures*>(context);
    self->single.push_back(name);
    for (const auto& [file, index] : self->files) {
      if (file == name) return index;
    }
    return 0;
  }
  // The loader carries this as its context, so the RecordingTextures must outlive any call through
  // it.
  cTextureLoader loader() { return {this, loadSet, loadTexture}; }
  bool untouched() const { return sets.empty() && single.empty(); }
};

struct ModelFileTest : ::testing::Test {
  // Heap-allocated so the fixture can hand out stable pointers to the engine.
  std::unique_ptr<cEngine> engine = std::make_unique<cEngine>();
  RecordingTextures textures;
  std::string dir;

  // The loader needs the engine pointer before any parse; slots 5 and 9 are the only used entries
  // in the table.
  void SetUp() override {
    textures.engine = engine.get();
    addTexture(5, "stone");
    addTexture(9, "glass");
    // A directory per test name keeps the files and directory counts of different tests apart.
    dir = scratchPath(std::string("model_file_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void addTexture(int index, const char* name) {
    engine->textures[index].used = 1;
    // snprintf truncates the name to fit kTextureNameSize and always terminates it.
    std::snprintf(engine->textures[index].name, kTextureNameSize, "%s", name);
  }
  std::unique_ptr<cObject> newObject(const char* name = "model") {
    auto object = std::make_unique<cObject>();
    object->engine = engine.get();
    std::snprintf(object->name, kObjectNameSize, "%s", name);
    return object;
  }
  // version, when given, receives the version read from the header.
  bool parse(const std::vector<uint8_t>& bytes, cObject& object, int* version = nullptr) {
    cTextureLoader loader = textures.loader();
    return parseModelFile(bytes.data(), bytes.size(), object, loader, version);
  }
  std::vector<uint8_t> encode(const cObject& object) {
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT so the helper can still return the bytes to the caller's
    // comparison.
    EXPECT_TRUE(encodeModelFile(object, *engine, bytes));
    return bytes;
  }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  static void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(readFileBytes(path.c_str(), bytes)) << path;
    return bytes;
  }
};

// The ASSERTs return only from this helper when counts differ; colours are compared with memcmp,
// so they must match bit for bit.
void expectSameMesh(const cObject& a, const cObject& b) {
  ASSERT_EQ(a.groupCount, b.groupCount);
  for (int32_t g = 0; g < a.groupCount; ++g) {
    const cMeshGroup& x = a.groups[size_t(g)];
    const cMeshGroup& y = b.groups[size_t(g)];
    EXPECT_STREQ(x.name, y.name);
    EXPECT_EQ(x.positions, y.positions) << g;
    EXPECT_EQ(x.normals, y.normals) << g;
    EXPECT_EQ(x.texCoords, y.texCoords) << g;
    EXPECT_EQ(x.tangents, y.tangents) << g;
    EXPECT_EQ(x.binormals, y.binormals) << g;
    ASSERT_EQ(x.surfaceCount, y.surfaceCount) << g;
    for (int32_t k = 0; k < x.surfaceCount; ++k) {
      const cSurface& s = x.surfaces[size_t(k)];
      const cSurface& t = y.surfaces[size_t(k)];
      EXPECT_EQ(s.indices, t.indices);
      EXPECT_EQ(s.faceNormals, t.faceNormals);
      EXPECT_EQ(s.lightmapCoords, t.lightmapCoords);
      EXPECT_EQ(s.baseTexture, t.baseTexture);
      EXPECT_EQ(0, std::memcmp(s.ambient, t.ambient, sizeof s.ambient));
      EXPECT_EQ(0, std::memcmp(s.diffuse, t.diffuse, sizeof s.diffuse));
      EXPECT_EQ(0, std::memcmp(s.specular, t.specular, sizeof s.specular));
    }
  }
}

// An object as an importer leaves it: two groups, one textured surface each, normals and
// tangents computed, lightmap corners on one surface.
void fillImportedModel(cObject& object) {
  // Group 1's name "fin12345" is exactly eight characters, and its base texture 0 means no
  // texture, so only "stone" is expected to be looked up after a round trip.
  setGroupCount(object, 2);
  const float positions[2][12] = {{0, 0, 0, 3, 0, 0, 3, 1, 0, 0, 1, 0}, {0, 0, 0, 0, 0, -2, 0, 4, -2, 0, 4, 0}};
  const char* names[2] = {"hull", "fin12345"};
  const TexIndex bases[2] = {5, 0};
  for (int g = 0; g < 2; ++g) {
    cMeshGroup& group = object.groups[size_t(g)];
    std::snprintf(group.name, kGroupNameSize, "%s", names[g]);
    setVertexCount(group, 4);
    std::copy(positions[g], positions[g] + 12, group.positions.begin());
    setTexCoordCount(group, 4);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::copy(uv, uv + 8, group.texCoords.begin());
    setSurfaceCount(group, 1);
    cSurface& surface = group.surfaces[0];
    setTriangleCount(surface, 2);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::copy(indices, indices + 6, surface.indices.begin());
    surface.baseTexture = bases[g];
    for (int c = 0; c < 4; ++c) {
      surface.ambient[c] = 0.25f * float(c);
      surface.diffuse[c] = 1.0f - 0.125f * float(c);
      surface.specular[c] = 0.5f;
    }
  }
  // 24 corners are 12 per triangle for the surface's two triangles.
  object.groups[0].surfaces[0].lightmapCoords.resize(24);
  // Values -3, 997, 1997 and so on, well outside a byte, so any narrowing would show.
  for (size_t i = 0; i < 24; ++i) object.groups[0].surfaces[0].lightmapCoords[i] = int32_t(i) * 1000 - 3;
  // Normals are computed first because the tangent computation follows them.
  computeVertexNormals(object);
  computeTangents(object, true);
}

// ---- round trips and layout ----

TEST_F(ModelFileTest, ImportedModelWrittenLoadedAndSavedAgainKeepsEveryByte) {
  auto imported = newObject();
  fillImportedModel(*imported);
  // A path ending in .obj is written with the .gfx extension instead, which the next two lines
  // check.
  ASSERT_TRUE(writeModelFile(*imported, file("ship.obj").c_str(), *engine));
  EXPECT_FALSE(std::filesystem::exists(file("ship.obj")));
  const std::vector<uint8_t> first = fileBytes(file("ship.gfx"));

  auto loaded = newObject();
  ASSERT_TRUE(readModelFile(*loaded, file("ship.gfx").c_str(), textures.loader()));
  expectSameMesh(*imported, *loaded);
  EXPECT_EQ(textures.sets, std::vector<std::string>{"stone"});
  ASSERT_TRUE(writeModelFile(*loaded, file("again.gfx").c_str(), *engine));
  // Writing the loaded object again must reproduce the first file byte for byte.
  EXPECT_EQ(fileBytes(file("again.gfx")), first);
  // Only the two model files: the temporary files are gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
}

TEST_F(ModelFileTest, FilesLaidOutFieldByFieldReadAndWriteBackIdentically) {
  const Layout layout = richLayout();
  const std::vector<uint8_t> bytes = build(layout);
  auto object = newObject();
  int version = 0;
  ASSERT_TRUE(parse(bytes, *object, &version));
  EXPECT_EQ(version, 3);
  // The encoder must produce exactly the builder's bytes, so the two lay out the format
  // identically.
  EXPECT_EQ(encode(*object), bytes);

  ASSERT_EQ(object->groupCount, 2);
  const cMeshGroup& hull = object->groups[0];
  EXPECT_STREQ(hull.name, "hull");
  EXPECT_EQ(hull.vertexCount, 4);
  EXPECT_EQ(hull.texCoordCount, 4);
  EXPECT_EQ(hull.positions, layout.groups[0].positions);
  EXPECT_EQ(hull.surfaces[0].baseTexture, 5);
  EXPECT_EQ(hull.surfaces[1].indices, (std::vector<uint16_t>{3, 2, 1}));
  // The second corner from buildSurface, 1 * 7 - 20.
  EXPECT_EQ(hull.surfaces[0].lightmapCoords[1], 7 - 20);
  EXPECT_EQ(hull.surfaces[0].diffuse[2], 0.6f);
  // 12 floats are three per vertex for hull's four vertices.
  EXPECT_EQ(hull.tangents.size(), 12u);
  EXPECT_TRUE(object->groups[1].tangents.empty());
  EXPECT_EQ(object->groups[1].positions[0], -1.5f);
  // The glass texture is transparent, and the flags reach the surface and the object.
  EXPECT_EQ(object->groups[1].surfaces[0].transparent, 1);
  EXPECT_EQ(object->transparent, 1);
  EXPECT_TRUE(meshIsConsistent(*object));
}

TEST_F(ModelFileTest, BigEndianFilesReadAsTheSameObject) {
  Layout little = richLayout();
  Layout big = little;
  big.bigEndian = true;
  // A different banner: the reader does not require any particular header text.
  big.banner = "MOTOROLA big-endian";
  auto fromLittle = newObject();
  auto fromBig = newObject();
  ASSERT_TRUE(parse(build(little), *fromLittle));
  ASSERT_TRUE(parse(build(big), *fromBig));
  expectSameMesh(*fromLittle, *fromBig);
  EXPECT_EQ(fromBig->groups[0].surfaces[0].lightmapCoords, fromLittle->groups[0].surfaces[0].lightmapCoords);
  // And it is written back little-endian, with the engine's banner.
  EXPECT_EQ(encode(*fromBig), build(little));
}

TEST_F(ModelFileTest, MissingTextureCoordinatesBecomeZeroedOnesWrittenBackPerVertex) {
  Layout layout;
  layout.groups = {quadGroup("bare")};
  // With no coordinates the file stores a texture-coordinate count of 0 for four vertices.
  layout.groups[0].texCoords.clear();
  auto object = newObject();
  ASSERT_TRUE(parse(build(layout), *object));
  EXPECT_EQ(object->groups[0].texCoordCount, 4);
  EXPECT_EQ(object->groups[0].texCoords, std::vector<float>(8, 0.0f));
  Layout expected = layout;
  expected.groups[0].texCoords.assign(8, 0.0f);
  // The writer then stores four zero pairs, with a count of 4.
  EXPECT_EQ(encode(*object), build(expected));
}

// ---- names ----

TEST_F(ModelFileTest, GroupNamesKeepEightCharactersAndEmptyOnesReadAsUnknow) {
  struct Case {
    std::string stored;
    const char* read;
  };
  // Names are cut to eight characters, an empty name or one starting with NUL reads as "unknow",
  // and an inner NUL ends the name.
  const Case cases[] = {
      {"abcdefghijklmnopqrstuvwxyz", "abcdefgh"}, {"abcdefghi", "abcdefgh"}, {"abcdefgh", "abcdefgh"},
      {"abc", "abc"},  {"", "unknow"},  {std::string("\0abc", 4), "unknow"},  {std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    Layout layout;
    layout.groups = {quadGroup(c.stored)};
    auto object = newObject();
    ASSERT_TRUE(parse(build(layout), *object)) << c.read;
    EXPECT_STREQ(object->groups[0].name, c.read);
  }
}

TEST_F(ModelFileTest, LongAndEmptyGroupNamesAreWrittenAsTheyAre) {
  auto object = newObject();
  fillImportedModel(*object);
  // An empty group name must be stored as length 0, not replaced by "unknow".
  std::snprintf(object->groups[0].name, kGroupNameSize, "%s", "");
  std::snprintf(object->groups[1].name, kGroupNameSize, "%s", "elevenchars");
  const std::vector<uint8_t> bytes = encode(*object);
  // 1 length byte + 34 banner bytes + version and reserved bytes + 4-byte group count + 4-byte
  // group index gives offset 45, the length byte of the first group name.
  const size_t firstName = 1 + 34 + 2 + 4 + 4;  // header, group count, group index
  EXPECT_EQ(bytes[firstName], 0);
  auto loaded = newObject();
  ASSERT_TRUE(parse(bytes, *loaded));
  EXPECT_STREQ(loaded->groups[0].name, "unknow");
  // Only the first eight characters of the longer stored name come back on reading.
  EXPECT_STREQ(loaded->groups[1].name, "elevench");
}

TEST_F(ModelFileTest, TextureNamesOutsideTheDataDirectoryAreNotLoaded) {
  Layout layout;
  layout.groups = {quadGroup("g")};
  // Paths climbing with "..", and the backslash name below, must never reach the loader; only the
  // plain "stone" is asked for.
  layout.groups[0].surfaces[0].texture = "../../etc/stone";
  LayoutSurface plain;
  plain.indices = {0, 1, 2};
  plain.texture = "stone";
  LayoutSurface windows = plain;
  windows.texture = "dir\\stone";
  layout.groups[0].surfaces.push_back(plain);
  layout.groups[0].surfaces.push_back(windows);
  auto object = newObject();
  ASSERT_TRUE(parse(build(layout), *object));
  EXPECT_EQ(textures.sets, std::vector<std::string>{"stone"});
  EXPECT_EQ(object->groups[0].surfaces[0].baseTexture, 0);
  EXPECT_EQ(object->groups[0].surfaces[1].baseTexture, 5);
}

// ---- lightmaps ----

TEST_F(ModelFileTest, LightmapNamesJoinGroupAndSurfaceNumbersAndMeetTheBakersSpelling) {
  // Twelve groups; group 1 surface 12 and group 11 surface 2 carry lightmap corners.
  Layout layout;
  // Group 1 surface 12 and group 11 surface 2 both join to "112" after the object name, so both
  // surfaces look up the same file.
  for (int g = 0; g < 12; ++g) {
    LayoutGroup group = quadGroup("g" + std::to_string(g));
    const int surfaces = g == 1 ? 13 : g == 11 ? 3 : 1;
    // Extra surfaces are copies of the quad's surface.
    group.surfaces.resize(size_t(surfaces), group.surfaces[0]);
    layout.groups.push_back(group);
  }
  layout.groups[1].surfaces[12].lightmap = true;
  layout.groups[11].surfaces[2].lightmap = true;
  const std::vector<uint8_t> bytes = build(layout);

  struct Case {
    const char* what;
    uint8_t lightMaps;
    std::vector<std::pair<std::string, TexIndex>> files;
    std::vector<std::string> asked;
    TexIndex found;
  };
  // The upper-case name is tried first and the lower-case one only after a miss, once per
  // lightmapped surface: one hit gives two questions, a lower-case hit or no file gives four, and
  // lightmaps off gives none.
  const Case cases[] = {
      {"upper-case file", 1, {{"ship_112_LITE", 7}}, {"ship_112_LITE", "ship_112_LITE"}, 7},
      {"the baker's lower-case file", 1, {{"ship_112_lite", 8}},
       {"ship_112_LITE", "ship_112_lite", "ship_112_LITE", "ship_112_lite"}, 8},
      {"no file", 1, {}, {"ship_112_LITE", "ship_112_lite", "ship_112_LITE", "ship_112_lite"}, 0},
      {"lightmaps off", 0, {{"ship_112_LITE", 7}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // textures is shared by every case, so the log of single-texture questions is cleared each
    // time.
    textures.single.clear();
    textures.files = c.files;
    engine->lightMaps = c.lightMaps;
    auto object = newObject("ship");
    ASSERT_TRUE(parse(bytes, *object));
    EXPECT_EQ(textures.single, c.asked);
    EXPECT_EQ(object->groups[1].surfaces[12].lightmapTexture, c.found);
    EXPECT_EQ(object->groups[11].surfaces[2].lightmapTexture, c.found);
    EXPECT_EQ(object->groups[1].surfaces[1].lightmapTexture, 0);
    // The corners are read whether or not lightmaps are on.
    EXPECT_EQ(object->groups[11].surfaces[2].lightmapCoords.size(), 24u);
  }
}

// ---- upgrades ----

TEST_F(ModelFileTest, OlderVersionsAreUpgradedInPlaceWithNormalsAndTangents) {
  for (uint8_t version : {1, 2}) {
    SCOPED_TRACE(int(version));
    Layout layout;
    layout.version = version;
    layout.groups = {quadGroup("quad")};
    // The stored normals point along +y; after reading, every vertex normal must be (0, 0, 1), the
    // quad's real normal.
    layout.groups[0].normals.assign(12, 0.0f);  // version 2 stores wrong normals: they are redone
    for (size_t i = 1; i < 12; i += 3) layout.groups[0].normals[i] = 1.0f;
    const std::string path = file("quad" + std::to_string(version) + ".gfx");
    writeBytes(path, build(layout));
    const std::string log = file("log.txt");
    ASSERT_TRUE(openLogFile(log.c_str()));
    auto object = newObject();
    const bool read = readModelFile(*object, path.c_str(), textures.loader());
    closeLogFile();
    ASSERT_TRUE(read);

    std::stringstream lines;
    lines << std::ifstream(log).rdbuf();
    // Reading an older version writes exactly one warning line naming the file.
    EXPECT_EQ(lines.str(), "*** warning " + path + " will be updated ***\n");
    for (size_t v = 0; v < 4; ++v) {
      EXPECT_EQ(object->groups[0].normals[v * 3 + 2], 1.0f) << v;
      EXPECT_EQ(object->groups[0].normals[v * 3 + 1], 0.0f) << v;
    }
    ASSERT_EQ(object->groups[0].tangents.size(), 12u);
    const float diffuse[4] = {0.4f, 0.5f, 0.6f, 1.0f};
    EXPECT_EQ(0, std::memcmp(object->groups[0].surfaces[0].diffuse, diffuse, sizeof diffuse));

    // The file on disk is now version 3 and carries the same normals and tangents.
    const std::vector<uint8_t> rewritten = fileBytes(path);
    // Offset 35 is the version byte after the one-byte length and the 34-byte banner.
    EXPECT_EQ(rewritten[35], 3);
    EXPECT_EQ(rewritten, encode(*object));
    auto again = newObject();
    int newVersion = 0;
    ASSERT_TRUE(parse(rewritten, *again, &newVersion));
    EXPECT_EQ(newVersion, 3);
    expectSameMesh(*object, *again);
    auto reference = newObject();
    ASSERT_TRUE(parse(rewritten, *reference));
    // Recomputing tangents on a fresh parse must give the same values as those written during the
    // upgrade, and they must not be all zero.
    computeTangents(*reference, true);
    EXPECT_EQ(again->groups[0].tangents, reference->groups[0].tangents);
    EXPECT_NE(again->groups[0].tangents, std::vector<float>(12, 0.0f));
  }
}

TEST_F(ModelFileTest, CurrentFilesAreNotRewritten) {
  const std::string path = file("current.gfx");
  std::vector<uint8_t> bytes = build(richLayout());
  // A byte past the last group is ignored by the parser; its survival shows the current-version
  // file was not rewritten.
  bytes.push_back(0x55);  // trailing bytes are ignored and survive: nothing writes the file
  writeBytes(path, bytes);
  auto object = newObject();
  ASSERT_TRUE(readModelFile(*object, path.c_str(), textures.loader()));
  EXPECT_EQ(fileBytes(path), bytes);
}

// ---- bad files ----

struct BadCase {
  const char* what;
  std::function<void(Layout&)> change;
};

// positions[4] is the y coordinate of fin's second vertex.
void setNaN(Layout& s) { s.groups[1].positions[4] = std::numeric_limits<float>::quiet_NaN(); }

// Each change is applied to a fresh richLayout, which has two groups; hull's second surface holds
// one triangle (3, 2, 1) and both groups have four vertices, so an index of 4 is one past the last
// vertex.
const BadCase kBadFiles[] = {
    {"reserved byte 1", [](Layout& s) { s.reserved = 1; }},
    {"version 0", [](Layout& s) { s.version = 0; }},
    {"version 4", [](Layout& s) { s.version = 4; }},
    {"group count 0xFFFFFFFF", [](Layout& s) { s.groupCount = 0xFFFFFFFF; }},
    {"one group more than stored", [](Layout& s) { s.groupCount = 3; }},
    {"vertex count 0xFFFFFFFF", [](Layout& s) { s.groups[0].vertexCount = 0xFFFFFFFF; }},
    {"vertex count beyond the bytes", [](Layout& s) { s.groups[1].vertexCount = 1000; }},
    {"texture-coordinate count 0xFFFFFFFF", [](Layout& s) { s.groups[0].texCoordCount = 0xFFFFFFFF; }},
    {"fewer coordinates than vertices", [](Layout& s) { s.groups[0].texCoords.resize(6); }},
    {"surface count 0xFFFFFFFF", [](Layout& s) { s.groups[0].surfaceCount = 0xFFFFFFFF; }},
    {"surface count beyond the bytes", [](Layout& s) { s.groups[1].surfaceCount = 2; }},
    {"triangle count 0xFFFFFFFF", [](Layout& s) { s.groups[0].surfaces[1].triangleCount = 0xFFFFFFFF; }},
    {"triangle count beyond the bytes", [](Layout& s) { s.groups[1].surfaces[0].triangleCount = 300; }},
    {"index equal to the vertex count", [](Layout& s) { s.groups[0].surfaces[1].indices[2] = 4; }},
    {"index 0xFFFF", [](Layout& s) { s.groups[1].surfaces[0].indices[0] = 0xFFFF; }},
    {"NaN coordinate", setNaN},
    {"infinite coordinate", [](Layout& s) { s.groups[0].positions[0] = -std::numeric_limits<float>::infinity(); }},
    {"NaN texture coordinate", [](Layout& s) { s.groups[1].texCoords[7] = std::numeric_limits<float>::quiet_NaN(); }},
    {"big-endian file with an index equal to the vertex count",
     [](Layout& s) {
       s.bigEndian = true;
       // A one-character banner, so the bad index is also checked when the header is short.
       s.banner = "M";
       s.groups[0].surfaces[0].indices[0] = 4;
     }},
};

// A failed read leaves no groups, nothing loaded, and the flags as they were.
void expectCleanFailure(const cObject& object, const RecordingTextures& textures) {
  EXPECT_EQ(object.groupCount, 0);
  EXPECT_TRUE(object.groups.empty());
  EXPECT_TRUE(meshIsConsistent(object));
  EXPECT_EQ(object.transparent, 0);
  EXPECT_EQ(object.hasNormalMaps, 0);
  EXPECT_TRUE(textures.untouched());
}

TEST_F(ModelFileTest, CraftedBadFilesFailCleanly) {
  for (const BadCase& c : kBadFiles) {
    SCOPED_TRACE(c.what);
    Layout layout = richLayout();
    c.change(layout);
    auto object = newObject();
    // One group set before the parse; the failed read must leave zero groups.
    setGroupCount(*object, 1);  // left from before: must not survive a failed read
    EXPECT_FALSE(parse(build(layout), *object));
    expectCleanFailure(*object, textures);
  }
}

TEST_F(ModelFileTest, EveryShorterCutOfAValidFileFails) {
  const std::vector<uint8_t> bytes = build(richLayout());
  // Every prefix from 0 bytes up to one short of the full file, including cuts after a texture
  // name, must fail without calling the loader.
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    auto object = newObject();
    ASSERT_FALSE(parseModelFile(bytes.data(), length, *object, textures.loader(), nullptr));
    expectCleanFailure(*object, textures);
  }
  auto object = newObject();
  // The uncut file parses, so the failures above come from the cuts alone.
  EXPECT_TRUE(parse(bytes, *object));
}

TEST_F(ModelFileTest, GroupsHoldAtMost65536Vertices) {
  // 65536 vertices are the most that 16-bit indices 0 to 65535 can reach; one more must be
  // rejected and leave no group.
  for (uint32_t vertices : {65536u, 65537u}) {
    Layout layout;
    LayoutGroup group;
    group.name = "big";
    group.positions.assign(size_t(vertices) * 3, 1.0f);
    layout.groups = {group};
    auto object = newObject();
    EXPECT_EQ(parse(build(layout), *object), vertices == 65536u) << vertices;
    EXPECT_EQ(object->groupCount, vertices == 65536u ? 1 : 0);
  }
}

TEST_F(ModelFileTest, MissingFilesAndEmptyModels) {
  auto object = newObject();
  EXPECT_FALSE(readModelFile(*object, file("absent.gfx").c_str(), textures.loader()));
  EXPECT_EQ(object->groupCount, 0);
  // No groups at all is a valid model.
  Layout empty;
  // A header with group count 0 parses and leaves the object with no groups.
  EXPECT_TRUE(parse(build(empty), *object));
  EXPECT_EQ(object->groupCount, 0);
}

// ---- writing ----

TEST_F(ModelFileTest, WriterReplacesTheExtensionAndRefusesWhatItCannotWrite) {
  auto object = newObject();
  fillImportedModel(*object);
  EXPECT_TRUE(writeModelFile(*object, file("a.3ds").c_str(), *engine));
  EXPECT_TRUE(std::filesystem::exists(file("a.gfx")));
  // A path with no extension and a path in a missing directory are both refused.
  EXPECT_FALSE(writeModelFile(*object, "ab", *engine));
  EXPECT_FALSE(writeModelFile(*object, file("no/such/dir/a.gfx").c_str(), *engine));
  // Counts that disagree with the arrays: nothing is written.
  object->groups[1].texCoordCount = 40;
  EXPECT_FALSE(writeModelFile(*object, file("broken.gfx").c_str(), *engine));
  EXPECT_FALSE(std::filesystem::exists(file("broken.gfx")));
}

TEST_F(ModelFileTest, AFailedWriteLeavesThePreviousFileWhole) {
  auto object = newObject();
  fillImportedModel(*object);
  const std::string path = file("kept.gfx");
  writeBytes(path, {1, 2, 3});
  // A file-size limit makes the write fail half way, as a full disk would.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // A 100-byte limit, far below the model's encoded size, makes the write fail part way.
  small.rlim_cur = 100;
  // Ignoring SIGXFSZ makes the oversize write return an error instead of ending the process; the
  // handler and limit are restored before checking.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = writeModelFile(*object, path.c_str(), *engine);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  // One entry, kept.gfx with its old bytes, so the partial write left no other file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

}  // namespace
