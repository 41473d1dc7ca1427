// 3DS import: small files built here with a chunk writer, Debian's assimp test models (checked
// against a walk of their chunks written separately below), and damaged or cut files that must
// fail cleanly or load a consistent mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "scene/3ds_import.h"
#include "support/test_support.h"

namespace {

// ---- a tiny 3DS writer ----

struct cChunkWriter {
  std::vector<uint8_t> bytes;
  std::vector<size_t> open;         // positions of the headers of chunks not yet closed
  std::map<uint16_t, size_t> first;  // header position of the first chunk of each id

  // All integers are written little-endian, low byte first.
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  void f32(float v) {
    uint32_t bits;
    // memcpy copies the float's bit pattern into an integer without breaking aliasing rules.
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  // Names are written NUL-terminated, so a name's chunk data is its length plus one byte.
  void text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    u8(0);
  }
  // try_emplace records only the first chunk of each id; later ones leave the map alone. The
  // length is written as 0 and filled in by end.
  void begin(uint16_t id) {
    first.try_emplace(id, bytes.size());
    open.push_back(bytes.size());
    u16(id);
    u32(0);
  }
  // Closes the innermost open chunk. Its length runs from the header start and includes the 6-byte
  // header, so an empty chunk gets length 6.
  void end() {
    const size_t at = open.back();
    open.pop_back();
    setLength(at, uint32_t(bytes.size() - at));
  }
  // The 4-byte length follows the 2-byte id, at header + 2 to header + 5.
  void setLength(size_t header, uint32_t length) {
    for (int i = 0; i < 4; ++i) bytes[header + 2 + i] = uint8_t(length >> (8 * i));
  }
  // A colour chunk holds one 3-byte sub-chunk of id 0x0011: 6 + 6 + 3 = 15 bytes in all.
  void colour(uint16_t id, const uint8_t (&rgb)[3]) {
    begin(id);
    begin(0x0011);
    for (uint8_t c : rgb) u8(c);
    end();
    end();
  }
};

constexpr int kNoTransparency = -1;       // no transparency chunk
constexpr int kTransparencyNoPercent = -2;  // a transparency chunk without its percentage

// The default diffuse colour is nonzero, so a file made of defaults counts as having a colour.
struct cTestMaterial {
  std::string name;
  uint8_t diffuse[3] = {200, 100, 50};
  uint8_t specular[3] = {0, 0, 0};
  int transparency = kNoTransparency;
  std::string texture;  // "" = no texture map
};

struct cTestGroup {
  std::string material;
  std::vector<uint16_t> faces;
};

struct cTestMesh {
  std::string name;
  std::vector<float> positions;   // 3 per vertex
  std::vector<uint16_t> faces;    // 3 per face
  std::vector<float> texCoords;   // 2 per coordinate; empty = no list
  std::vector<cTestGroup> groups;
};

cTestMaterial named(const std::string& name) {
  cTestMaterial m;
  m.name = name;
  return m;
}

// Writes, in order: name, ambient, diffuse, specular, then transparency and texture only when
// asked for. kTransparencyNoPercent writes the transparency chunk with nothing inside.
void writeMaterial(cChunkWriter& w, const cTestMaterial& m) {
  const uint8_t ambient[3] = {90, 90, 90};  // never read, so it must not count as a colour
  w.begin(0xAFFF);
  w.begin(0xA000);
  w.text(m.name);
  w.end();
  w.colour(0xA010, ambient);
  w.colour(0xA020, m.diffuse);
  w.colour(0xA030, m.specular);
  if (m.transparency != kNoTransparency) {
    w.begin(0xA050);
    if (m.transparency >= 0) {
      w.begin(0x0030);
      w.u16(uint16_t(m.transparency));
      w.end();
    }
    w.end();
  }
  if (!m.texture.empty()) {
    w.begin(0xA200);
    w.begin(0x0030);  // map strength, before the name as 3ds Max writes it
    w.u16(100);
    w.end();
    w.begin(0xA300);
    w.text(m.texture);
    w.end();
    w.end();
  }
  w.end();
}

// Each face takes 8 bytes: three corners and a flags word. The material groups and the smoothing
// chunk are nested inside the face-list chunk, after the faces.
void writeFaceList(cChunkWriter& w, const cTestMesh& mesh) {
  w.begin(0x4120);
  w.u16(uint16_t(mesh.faces.size() / 3));
  for (size_t f = 0; f < mesh.faces.size(); f += 3) {
    for (int c = 0; c < 3; ++c) w.u16(mesh.faces[f + c]);
    w.u16(7);  // edge flags
  }
  for (const cTestGroup& group : mesh.groups) {
    w.begin(0x4130);
    w.text(group.material);
    w.u16(uint16_t(group.faces.size()));
    for (uint16_t face : group.faces) w.u16(face);
    w.end();
  }
  w.begin(0x4150);  // smoothing groups: skipped
  // One 4-byte value per face.
  for (size_t f = 0; f < mesh.faces.size(); f += 3) w.u32(1);
  w.end();
  w.end();
}

// The vertex list is a count followed by 12 bytes per vertex. Texture coordinates are written only
// when given, then comes a block of twelve floats, then the face list.
void writeMeshBody(cChunkWriter& w, const cTestMesh& mesh) {
  w.begin(0x4110);
  w.u16(uint16_t(mesh.positions.size() / 3));
  for (float v : mesh.positions) w.f32(v);
  w.end();
  if (!mesh.texCoords.empty()) {
    w.begin(0x4140);
    w.u16(uint16_t(mesh.texCoords.size() / 2));
    for (float v : mesh.texCoords) w.f32(v);
    w.end();
  }
  w.begin(0x4160);
  // The twelve floats are 1 at indices 0, 4 and 8 and 0 elsewhere.
  for (int i = 0; i < 12; ++i) w.f32(i % 4 == 0 ? 1.0f : 0.0f);
  w.end();
  writeFaceList(w, mesh);
}

// The object name comes first in the data, so the mesh chunk starts right after the name's NUL.
void writeMesh(cChunkWriter& w, const cTestMesh& mesh) {
  w.begin(0x4000);
  w.text(mesh.name);
  w.begin(0x4100);
  writeMeshBody(w, mesh);
  w.end();
  w.end();
}

// Main chunk with a version, the editor with materials and objects, and an empty keyframer.
std::vector<uint8_t> write3ds(const std::vector<cTestMaterial>& materials, const std::vector<cTestMesh>& meshes) {
  cChunkWriter w;
  w.begin(0x4D4D);
  w.begin(0x0002);
  // The version chunk holds a 4-byte value of 3.
  w.u32(3);
  w.end();
  w.begin(0x3D3D);
  for (const cTestMaterial& m : materials) writeMaterial(w, m);
  for (const cTestMesh& mesh : meshes) writeMesh(w, mesh);
  w.end();
  w.begin(0xB000);
  w.end();
  w.end();
  return w.bytes;
}

// A fan of `faces` triangles around vertex 0, with vertices 0 .. faces + 1.
cTestMesh fanMesh(const std::string& name, int faces, std::vector<cTestGroup> groups) {
  cTestMesh mesh;
  mesh.name = name;
  for (int v = 0; v < faces + 2; ++v) {
    // Vertex v sits at (v, v*v, -v), so every vertex differs and position lists can be compared
    // exactly.
    mesh.positions.insert(mesh.positions.end(), {float(v), float(v * v), -float(v)});
  }
  // Face f is (0, f + 1, f + 2). With two faces that gives (0,1,2) and (0,2,3) over vertices 0 to
  // 3.
  for (int f = 0; f < faces; ++f) mesh.faces.insert(mesh.faces.end(), {0, uint16_t(f + 1), uint16_t(f + 2)});
  mesh.groups = std::move(groups);
  return mesh;
}

// ---- a texture loader that records what it is asked ----

struct cRecordingLoader {
  std::vector<std::string> names;
  // The callback has no capture and gets the recorder back through context. The recorder must
  // outlive the import, as it does inside cImport.
  cTextureLoader loader() {
    cTextureLoader l;
    l.context = this;
    l.loadSet = [](void* context, const char* baseName) {
      auto* self = static_cast<cRecordingLoader*>(context);
      self->names.push_back(baseName);
      cTextureSet set;
      // The name is pushed first, so the first lookup returns 11, the second 12, and so on. Only
      // "glass" comes back transparent.
      set.baseTexture = TexIndex(10 + self->names.size());
      set.transparent = std::strcmp(baseName, "glass") == 0;
      return set;
    };
    return l;
  }
};

struct cImport {
  bool ok = false;
  cObject object;
  cRecordingLoader textures;
};

// Parses from a buffer of exactly the file's size, so that an over-read is seen by ASan.
std::unique_ptr<cImport> parseBytes(const std::vector<uint8_t>& bytes) {
  auto result = std::make_unique<cImport>();
  // At least one byte is allocated, so an empty file still gets a valid pointer while size 0 is
  // passed.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  result->ok = parse3ds(exact.get(), bytes.size(), result->object, result->textures.loader());
  return result;
}

// Adds triangleCount over every surface of every group.
int totalTriangles(const cObject& object) {
  int total = 0;
  for (const cMeshGroup& group : object.groups) {
    for (const cSurface& surface : group.surfaces) total += surface.triangleCount;
  }
  return total;
}

// ---- materials ----

TEST(Import3dsMaterials, TransparencyPercentageBecomesAlpha) {
  struct cCase {
    int transparency;
    float alpha;
  };
  // Each case is a transparency value and its expected alpha. A percentage p from 1 to 99 gives p
  // / 100, while 0 and 100 give 1. A chunk without a percentage gives 0.1, and no chunk gives 1.
  const cCase cases[] = {
      {0, 1.0f},  {50, 0.5f}, {10, 0.1f}, {100, 1.0f}, {1, 0.01f}, {kTransparencyNoPercent, 0.1f},
      {kNoTransparency, 1.0f},
  };
  std::vector<cTestMaterial> materials;
  std::vector<cTestGroup> groups;
  for (size_t i = 0; i < std::size(cases); ++i) {
    cTestMaterial m;
    m.name = "m" + std::to_string(i);
    m.transparency = cases[i].transparency;
    materials.push_back(m);
    // Material i covers only face i, so surface i belongs to case i.
    groups.push_back({m.name, {uint16_t(i)}});
  }
  auto result = parseBytes(write3ds(materials, {fanMesh("Box01", int(std::size(cases)), groups)}));
  ASSERT_TRUE(result->ok);
  ASSERT_EQ(result->object.groups[0].surfaceCount, int(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const cSurface& s = result->object.groups[0].surfaces[i];
    SCOPED_TRACE(cases[i].transparency);
    EXPECT_FLOAT_EQ(s.diffuse[3], cases[i].alpha);
    EXPECT_FLOAT_EQ(s.ambient[3], cases[i].alpha);
    EXPECT_FLOAT_EQ(s.specular[3], cases[i].alpha);
    EXPECT_EQ(s.transparent, 0);  // only a texture with alpha moves a surface to the second pass
  }
}

TEST(Import3dsMaterials, AFileWithoutAnyColourGetsWhiteDiffuse) {
  struct cCase {
    const char* what;
    uint8_t firstDiffuse[3];
    uint8_t firstSpecular[3];
    uint8_t secondDiffuse[3];
    float expectedFirstDiffuse;  // all three components
  };
  // The first material's diffuse turns white only when every colour in the file is black. One
  // nonzero specular byte, or another material's colour, keeps it black.
  const cCase cases[] = {
      {"all black", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f},
      {"a specular component counts", {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 0.0f},
      {"another material's colour counts", {0, 0, 0}, {0, 0, 0}, {0, 255, 0}, 0.0f},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.what);
    cTestMaterial first, second;
    first.name = "first";
    second.name = "second";
    std::memcpy(first.diffuse, c.firstDiffuse, 3);
    std::memcpy(first.specular, c.firstSpecular, 3);
    std::memcpy(second.diffuse, c.secondDiffuse, 3);
    auto result = parseBytes(write3ds({first, second}, {fanMesh("Box01", 1, {{"first", {0}}})}));
    ASSERT_TRUE(result->ok);
    ASSERT_EQ(result->object.groups[0].surfaceCount, 1);
    const cSurface& s = result->object.groups[0].surfaces[0];
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(s.diffuse[i], c.expectedFirstDiffuse);
      EXPECT_FLOAT_EQ(s.ambient[i], 0.0f);  // the file's ambient chunk is never used
    }
    // A byte becomes byte / 255, so a specular byte of 1 reads as 1 / 255.
    EXPECT_FLOAT_EQ(s.specular[2], float(c.firstSpecular[2]) / 255.0f);
  }
}

TEST(Import3dsMaterials, ColoursAreTheFirst24BitSubChunk) {
  // 3ds Max writes a gamma-corrected and a linear colour: the first one is used. A colour chunk
  // that starts with a float colour is not read (the specular default is black).
  struct cCase {
    std::vector<uint16_t> subChunks;
    float red, green;
  };
  // The cases: 0x0011 first gives red, 0x0012 first gives green. A lone float colour, or a float
  // colour first, leaves the specular at its black default.
  const cCase cases[] = {
      {{0x0011, 0x0012}, 1.0f, 0.0f},
      {{0x0012, 0x0011}, 0.0f, 1.0f},
      {{0x0010}, 0.0f, 0.0f},
      {{0x0010, 0x0011}, 0.0f, 0.0f},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.subChunks[0]);
    cChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.begin(0xAFFF);
    w.begin(0xA000);
    w.text("m");
    w.end();
    w.begin(0xA030);
    for (uint16_t id : c.subChunks) {
      w.begin(id);
      if (id == 0x0010) {
        for (float v : {0.5f, 0.5f, 0.5f}) w.f32(v);
      } else {
        w.u8(id == 0x0011 ? 255 : 0);  // red as 0x0011, green as 0x0012
        w.u8(id == 0x0011 ? 0 : 255);
        w.u8(0);
      }
      w.end();
    }
    w.end();
    w.end();
    writeMesh(w, fanMesh("Box01", 1, {{"m", {0}}}));
    w.end();
    w.end();
    auto result = parseBytes(w.bytes);
    ASSERT_TRUE(result->ok);
    ASSERT_EQ(result->object.groups[0].surfaceCount, 1);
    const float* specular = result->object.groups[0].surfaces[0].specular;
    EXPECT_EQ(specular[0], c.red);
    EXPECT_EQ(specular[1], c.green);
    EXPECT_EQ(specular[2], 0.0f);
  }
}

TEST(Import3dsMaterials, TextureNamesAreCutAtTheFirstFullStop) {
  struct cCase {
    std::string file;
    std::vector<std::string> lookups;
  };
  const std::string longName(100, 't');
  // Names that start with a dot, or contain ".." or a slash or backslash, lead to no lookup, and
  // the surface keeps texture 0.
  const cCase cases[] = {
      {"wall.jpg", {"wall"}},
      {"noext", {"noext"}},
      {"a.b.c", {"a"}},
      {longName + ".jpg", {std::string(79, 't')}},  // cut at 80 bytes before any dot is seen
      {".hidden", {}},
      {"../up.png", {}},
      {"maps\\wall.jpg", {}},
      {"maps/wall.jpg", {}},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.file);
    cTestMaterial textured, plain;
    textured.name = "textured";
    textured.texture = c.file;
    plain.name = "plain";
    // The plain material's group comes first, so surface 0 is the untextured one.
    auto result = parseBytes(write3ds({textured, plain}, {fanMesh("Box01", 2, {{"plain", {0}}, {"textured", {1}}})}));
    ASSERT_TRUE(result->ok);
    EXPECT_EQ(result->textures.names, c.lookups);
    const cMeshGroup& group = result->object.groups[0];
    ASSERT_EQ(group.surfaceCount, 2);
    EXPECT_EQ(group.surfaces[0].baseTexture, 0);
    EXPECT_EQ(group.surfaces[1].baseTexture, c.lookups.empty() ? 0 : 11);  // what the loader returned
  }
}

TEST(Import3dsMaterials, TextureSetsCarryTheirTransparencyToTheObject) {
  cTestMaterial glass, wall;
  glass.name = "glass";
  glass.texture = "glass.png";
  wall.name = "wall";
  wall.texture = "wall.jpg";
  auto result = parseBytes(write3ds({glass, wall}, {fanMesh("Box01", 3, {{"wall", {0}}, {"glass", {1}}, {"wall", {2}}})}));
  ASSERT_TRUE(result->ok);
  EXPECT_EQ(result->textures.names, (std::vector<std::string>{"wall", "glass", "wall"}));  // one set per surface
  const cMeshGroup& group = result->object.groups[0];
  ASSERT_EQ(group.surfaceCount, 3);
  EXPECT_EQ(group.surfaces[0].transparent, 0);
  EXPECT_EQ(group.surfaces[1].transparent, 1);
  // One transparent surface is enough to mark the whole object transparent.
  EXPECT_EQ(result->object.transparent, 1);
}

// ---- meshes and surfaces ----

TEST(Import3dsMeshes, SurfacesComeFromMaterialGroupsWithAMaterialAndFaces) {
  cTestMaterial red, blue;
  red.name = "red";
  blue.name = "blue";
  const uint8_t redRgb[3] = {255, 0, 0}, blueRgb[3] = {0, 0, 255};
  std::memcpy(red.diffuse, redRgb, 3);
  std::memcpy(blue.diffuse, blueRgb, 3);
  // Face 4 belongs to no group; "nothere" names no material; "blue" is listed twice, once empty.
  cTestMesh mesh = fanMesh("Box01", 5, {{"red", {3, 0}}, {"nothere", {1}}, {"blue", {}}, {"blue", {2}}});
  auto result = parseBytes(write3ds({red, blue}, {mesh}));
  ASSERT_TRUE(result->ok);
  const cMeshGroup& group = result->object.groups[0];
  // Only red and the second blue listing make surfaces. Red's faces 3 and 0 give (0,4,5) then
  // (0,1,2), in the group's order, and blue's face 2 gives (0,3,4). Faces 1 and 4 are drawn by no
  // surface.
  ASSERT_EQ(group.surfaceCount, 2);
  EXPECT_EQ(group.surfaces[0].indices, (std::vector<uint16_t>{0, 4, 5, 0, 1, 2}));
  EXPECT_EQ(group.surfaces[1].indices, (std::vector<uint16_t>{0, 3, 4}));
  EXPECT_EQ(group.surfaces[0].diffuse[0], 1.0f);
  EXPECT_EQ(group.surfaces[1].diffuse[2], 1.0f);
  EXPECT_EQ(group.surfaces[1].diffuse[0], 0.0f);
  EXPECT_TRUE(meshIsConsistent(result->object));
}

TEST(Import3dsMeshes, MaterialsAreFoundOnlyIfDefinedEarlierAndFirstNameWins) {
  cTestMaterial first, second;
  first.name = second.name = "same";
  first.diffuse[0] = 255;
  second.diffuse[0] = 0;
  cChunkWriter w;
  w.begin(0x4D4D);
  w.begin(0x3D3D);
  // This group names a material that is defined only later, so this mesh gets no surface.
  writeMesh(w, fanMesh("Early", 1, {{"late", {0}}}));  // before its material
  writeMaterial(w, first);
  writeMaterial(w, second);
  cTestMaterial late;
  late.name = "late";
  writeMaterial(w, late);
  writeMesh(w, fanMesh("After", 2, {{"same", {0}}, {"late", {1}}}));
  w.end();
  w.end();
  auto result = parseBytes(w.bytes);
  ASSERT_TRUE(result->ok);
  ASSERT_EQ(result->object.groupCount, 2);
  EXPECT_EQ(result->object.groups[0].surfaceCount, 0);
  ASSERT_EQ(result->object.groups[1].surfaceCount, 2);
  // Both materials are called "same"; the first definition, with red 255, is the one used.
  EXPECT_EQ(result->object.groups[1].surfaces[0].diffuse[0], 1.0f);
}

TEST(Import3dsMeshes, GroupsKeepPositionsCoordinatesAndSevenCharacterNames) {
  cTestMesh cylinder = fanMesh("Cylinder01", 2, {});
  cylinder.texCoords = {0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 1.0f, 0.125f, 0.0f};
  cTestMesh shortName = fanMesh("Box", 1, {});
  cTestMesh fewCoords = fanMesh("ThisObjectNameIsFarTooLongToKeep", 2, {});  // 16-byte name field
  fewCoords.texCoords = {0.5f, 0.5f};
  auto result = parseBytes(write3ds({}, {cylinder, shortName, fewCoords}));
  ASSERT_TRUE(result->ok);
  ASSERT_EQ(result->object.groupCount, 3);
  const cMeshGroup& g0 = result->object.groups[0];
  // Object names keep seven characters: "Cylinder01" becomes "Cylinde".
  EXPECT_STREQ(g0.name, "Cylinde");
  EXPECT_EQ(g0.positions, cylinder.positions);
  EXPECT_EQ(g0.texCoords, cylinder.texCoords);
  // Four vertices give twelve normal floats.
  EXPECT_EQ(g0.normals, std::vector<float>(12, 0.0f));  // sized for the load chain to fill
  EXPECT_EQ(g0.surfaceCount, 0);                        // no material groups: nothing to draw
  const cMeshGroup& g1 = result->object.groups[1];
  EXPECT_STREQ(g1.name, "Box");
  // One face means three vertices, so three zeroed pairs, six floats.
  EXPECT_EQ(g1.texCoordCount, 3);  // none in the file: one zeroed pair per vertex
  EXPECT_EQ(g1.texCoords, std::vector<float>(6, 0.0f));
  const cMeshGroup& g2 = result->object.groups[2];
  EXPECT_STREQ(g2.name, "ThisObj");
  EXPECT_EQ(g2.positions, fewCoords.positions);  // the rest of the long name was skipped
  EXPECT_EQ(g2.texCoordCount, 4);                // filled up to the vertex count
  EXPECT_EQ(g2.texCoords, (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(meshIsConsistent(result->object));
}

TEST(Import3dsMeshes, LongMaterialNamesMatchAfterTheSameCut) {
  cTestMaterial m;
  m.name = std::string(79, 'n') + "-material";
  auto result = parseBytes(write3ds({m}, {fanMesh("Box01", 1, {{std::string(79, 'n') + "-group", {0}}})}));
  ASSERT_TRUE(result->ok);
  // The two names differ only after the 79th character, so after the cut they are equal and the
  // group finds its material.
  EXPECT_EQ(result->object.groups[0].surfaceCount, 1);  // both names keep 79 characters
}

TEST(Import3dsMeshes, EveryTriangleMeshOfANamedObjectIsAGroup) {
  cChunkWriter w;
  w.begin(0x4D4D);
  w.begin(0x3D3D);
  w.begin(0x4000);
  w.text("Twin");
  w.begin(0x4700);  // a camera: skipped
  w.u32(0);
  w.end();
  for (int faces : {1, 2}) {
    w.begin(0x4100);
    // The empty name is unused: writeMeshBody writes no name.
    writeMeshBody(w, fanMesh("", faces, {}));
    w.end();
  }
  w.end();
  w.end();
  w.end();
  auto result = parseBytes(w.bytes);
  ASSERT_TRUE(result->ok);
  ASSERT_EQ(result->object.groupCount, 2);
  EXPECT_STREQ(result->object.groups[0].name, "Twin");
  EXPECT_STREQ(result->object.groups[1].name, "Twin");
  EXPECT_EQ(result->object.groups[0].vertexCount, 3);
  // One face means three vertices, two faces mean four.
  EXPECT_EQ(result->object.groups[1].vertexCount, 4);
}

// ---- the chunk walk ----

// One mesh with one material group, written with a hook that may add bytes at chosen points.
struct cHooks {
  // Each hook runs at a fixed point of writeHooked; unset hooks are skipped. Cases fill them in
  // this order.
  std::function<void(cChunkWriter&)> inMain, inEditor, inMaterial, inMesh, afterVertices;
  std::function<void(cChunkWriter&, size_t vertexHeader)> patchVertices;
};

cChunkWriter writeHooked(const cHooks& hooks) {
  cChunkWriter w;
  // Two faces over four vertices, both in one group of the single material "m".
  const cTestMesh mesh = fanMesh("Box01", 2, {{"m", {0, 1}}});
  w.begin(0x4D4D);
  if (hooks.inMain) hooks.inMain(w);
  w.begin(0x3D3D);
  if (hooks.inEditor) hooks.inEditor(w);
  w.begin(0xAFFF);
  if (hooks.inMaterial) hooks.inMaterial(w);
  w.begin(0xA000);
  w.text("m");
  w.end();
  w.end();
  w.begin(0x4000);
  w.text("Box01");
  w.begin(0x4100);
  if (hooks.inMesh) hooks.inMesh(w);
  // Recorded before the vertex chunk begins, so patchVertices can rewrite that chunk's length
  // afterwards.
  const size_t vertexHeader = w.bytes.size();
  w.begin(0x4110);
  w.u16(uint16_t(mesh.positions.size() / 3));
  for (float v : mesh.positions) w.f32(v);
  w.end();
  if (hooks.afterVertices) hooks.afterVertices(w);
  // It runs after afterVertices, so it can stretch the vertex chunk over the bytes added there.
  if (hooks.patchVertices) hooks.patchVertices(w, vertexHeader);
  writeFaceList(w, mesh);
  w.end();
  w.end();
  w.end();
  w.end();
  return w;
}

void unknownChunk(cChunkWriter& w) {
  w.begin(0x1234);
  // The payload holds the bytes of a 4D4D id ('M' is 0x4D), showing that skipped data is not
  // searched for ids.
  w.text("anything at all, even with a 4D4D inside: MM");
  w.end();
}

TEST(Import3dsWalk, ChunkRulesKeepOrEndTheWalk) {
  struct cCase {
    const char* what;
    cHooks hooks;
    int vertices;
    int triangles;
  };
  const cCase cases[] = {
      {"plain", {}, 4, 2},
      {"unknown chunks anywhere are passed over",
       {unknownChunk, unknownChunk, unknownChunk, unknownChunk, unknownChunk, nullptr}, 4, 2},
      {"a chunk shorter than its header ends the mesh",
       {nullptr, nullptr, nullptr, nullptr,
        [](cChunkWriter& w) {
          // A header whose length of 3 is below its own 6 bytes. The mesh ends there: the vertices
          // are kept but the face list is never reached, so 0 triangles.
          w.u16(0x4150);
          w.u32(3);
        },
        nullptr},
       4, 0},
      {"a material group outside the face list is read too",
       {nullptr, nullptr, nullptr, nullptr,
        [](cChunkWriter& w) {
          // One group for material "m" holding face 1, placed in the mesh, not in the face list.
          // It adds one triangle to the face list's two, for 3.
          w.begin(0x4130);
          w.text("m");
          w.u16(1);
          w.u16(1);
          w.end();
        },
        nullptr},
       4, 3},
      {"after a vertex list the walk resumes where its data ends, not at its length",
       {nullptr, nullptr, nullptr, nullptr,
        [](cChunkWriter& w) {
          // A texture-coordinate list that the vertex list's length also covers.
          w.begin(0x4140);
          // Four coordinates of two floats each.
          w.u16(4);
          for (int i = 0; i < 8; ++i) w.f32(0.5f);
          w.end();
        },
        [](cChunkWriter& w, size_t vertexHeader) { w.setLength(vertexHeader, uint32_t(w.bytes.size() - vertexHeader)); }},
       4, 2},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = parseBytes(writeHooked(c.hooks).bytes);
    ASSERT_TRUE(result->ok);
    ASSERT_EQ(result->object.groupCount, 1);
    EXPECT_EQ(result->object.groups[0].vertexCount, c.vertices);
    EXPECT_EQ(totalTriangles(result->object), c.triangles);
    EXPECT_TRUE(meshIsConsistent(result->object));
  }
  // cases[4] is the covered-list case, run again to check that the texture coordinates inside the
  // stretched vertex chunk were read.
  auto covered = parseBytes(writeHooked(cases[4].hooks).bytes);
  ASSERT_EQ(covered->object.groups[0].texCoordCount, 4);
  EXPECT_EQ(covered->object.groups[0].texCoords[7], 0.5f);
}

// ---- damaged files ----

using cHeaderAt = std::map<uint16_t, size_t>;

// The plain one-mesh file with its bytes changed by `damage`, which is told where the first
// chunk of each id begins.
std::vector<uint8_t> damaged(const std::function<void(std::vector<uint8_t>&, const cHeaderAt&)>& damage) {
  // Builds the plain hooked file, then lets damage change bytes using the header positions that
  // cChunkWriter recorded.
  cChunkWriter w = writeHooked({});
  damage(w.bytes, w.first);
  return w.bytes;
}

// Overwrites in place, little-endian, like the writer's own u16 and u32.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void putF32(std::vector<uint8_t>& b, size_t at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  put32(b, at, bits);
}

TEST(Import3dsDamage, BadFilesFailOrLoadWhatIsSound) {
  constexpr int kFails = -1;
  struct cCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int triangles;  // kFails, or what remains
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<cTestMaterial> material = {named("m")};
  cTestMesh coordinates = fanMesh("Box01", 2, {{"m", {0, 1}}});
  coordinates.texCoords.assign(8, 0.25f);
  // The texture coordinate at index 5, the v of coordinate 2, is made infinite.
  coordinates.texCoords[5] = inf;
  // Offsets are from a chunk's header: +2 is its length and +6 its first data byte. In the face
  // list, +8 is face 0's first corner and +8 + 12 is face 1's third corner. In the group, +8 is
  // the count after the name "m" and +10 the first face entry. In the vertex list, +8 + 4 is
  // vertex 0's y.
  const cCase cases[] = {
      {"nothing", {}, kFails},
      {"five bytes", {0x4D, 0x4D, 6, 0, 0}, kFails},
      {"another first chunk", damaged([](auto& b, auto&) { put16(b, 0, 0x3D3D); }), kFails},
      {"an empty main chunk", {0x4D, 0x4D, 6, 0, 0, 0}, 0},
      {"a main chunk shorter than its header", {0x4D, 0x4D, 2, 0, 0, 0, 1, 2, 3}, 0},
      {"a vertex count of 0xFFFF with few bytes", damaged([](auto& b, auto& at) { put16(b, at.at(0x4110) + 6, 0xFFFF); }), kFails},
      {"a face count of 0xFFFF", damaged([](auto& b, auto& at) { put16(b, at.at(0x4120) + 6, 0xFFFF); }), kFails},
      {"a material group count of 0xFFFF",
       damaged([](auto& b, auto& at) { put16(b, at.at(0x4130) + 8, 0xFFFF); }), kFails},
      {"a vertex list shorter than its header ends the mesh", damaged([](auto& b, auto& at) { put32(b, at.at(0x4110) + 2, 5); }), 0},
      {"a main length past the end is cut to the file",
       damaged([](auto& b, auto&) { put32(b, 2, 0xFFFFFFFFu); }), 2},
      {"a mesh length past its parent is cut to the parent",
       damaged([](auto& b, auto& at) { put32(b, at.at(0x4100) + 2, 0xFFFFFF00u); }), 2},
      {"a first corner equal to the vertex count drops that face",
       damaged([](auto& b, auto& at) { put16(b, at.at(0x4120) + 8, 4); }), 1},
      {"a second corner equal to the vertex count drops that face",
       damaged([](auto& b, auto& at) { put16(b, at.at(0x4120) + 8 + 2, 4); }), 1},
      {"a third corner equal to the vertex count drops that face",
       damaged([](auto& b, auto& at) { put16(b, at.at(0x4120) + 8 + 12, 0xFFFF); }), 1},
      {"a material group naming face 2 of 2 drops that entry",
       damaged([](auto& b, auto& at) { put16(b, at.at(0x4130) + 10, 2); }), 1},
      {"a NaN coordinate", damaged([nan](auto& b, auto& at) { putF32(b, at.at(0x4110) + 8 + 4, nan); }), kFails},
      {"an infinite texture coordinate", write3ds(material, {coordinates}), kFails},
      {"a percentage without its two bytes",
       [] {
         cChunkWriter w;
         w.begin(0x4D4D);
         w.begin(0x3D3D);
         w.begin(0xAFFF);
         w.begin(0xA050);
         w.begin(0x0030);
         w.u8(50);
         w.end();
         w.end();
         w.end();
         w.end();
         w.end();
         return w.bytes;
       }(),
       kFails},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = parseBytes(c.bytes);
    // A failed parse must leave no groups; a successful one is checked for the triangles that
    // survive.
    EXPECT_EQ(result->ok, c.triangles != kFails);
    EXPECT_TRUE(meshIsConsistent(result->object));
    if (c.triangles == kFails) {
      EXPECT_EQ(result->object.groupCount, 0);
    } else {
      EXPECT_EQ(totalTriangles(result->object), c.triangles);
    }
  }
}

TEST(Import3dsDamage, FailureLeavesNoGroupsFromAnEarlierLoad) {
  cImport result;
  const std::vector<uint8_t> good = write3ds({named("m")}, {fanMesh("Box01", 1, {{"m", {0}}})});
  // A good load first, so the failures after it have groups to clear.
  ASSERT_TRUE(parse3ds(good.data(), good.size(), result.object, result.textures.loader()));
  ASSERT_EQ(result.object.groupCount, 1);
  const uint8_t notMain[] = {0x3D, 0x3D, 6, 0, 0, 0};
  EXPECT_FALSE(parse3ds(notMain, sizeof notMain, result.object, result.textures.loader()));
  EXPECT_EQ(result.object.groupCount, 0);
  EXPECT_FALSE(parse3ds(nullptr, 0, result.object, result.textures.loader()));
}

// Files of many tiny chunks: records are far larger than their bytes, so their numbers are
// bounded and a file beyond a bound fails.
TEST(Import3dsDamage, LimitsBoundFilesOfEmptyChunks) {
  // Every empty mesh chunk becomes a group, so the first case expects exactly kMax3dsMeshes of
  // them.
  auto emptyMeshes = [](int count) {
    cChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.begin(0x4000);
    w.text("E");
    for (int i = 0; i < count; ++i) {
      w.begin(0x4100);
      w.end();
    }
    w.end();
    w.end();
    w.end();
    return w.bytes;
  };
  auto namedMaterials = [](int count) {
    cChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    for (int i = 0; i < count; ++i) {
      w.begin(0xAFFF);
      w.begin(0xA000);
      // Every even i is named "0". With K = kMax3dsMaterials, 2K - 1 chunks give "0" plus the K -
      // 1 odd numbers from 1 to 2K - 3, K distinct names in all; 2K + 1 chunks give K + 1.
      w.text(std::to_string(i % 2 ? i : 0));  // every other one repeats a name: not counted
      w.end();
      w.end();
    }
    w.end();
    w.end();
    return w.bytes;
  };
  auto materialGroups = [](int count) {
    cChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.begin(0x4000);
    w.text("G");
    w.begin(0x4100);
    for (int i = 0; i < count; ++i) {
      w.begin(0x4130);
      // An empty name and zero faces: each chunk counts only toward the group limit.
      w.text("");
      w.u16(0);
      w.end();
    }
    w.end();
    w.end();
    w.end();
    w.end();
    return w.bytes;
  };
  struct cCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  const cCase cases[] = {
      {"meshes at the limit", emptyMeshes(kMax3dsMeshes), true},
      {"one mesh more", emptyMeshes(kMax3dsMeshes + 1), false},
      {"distinct material names at the limit", namedMaterials(2 * kMax3dsMaterials - 1), true},
      {"one distinct name more", namedMaterials(2 * kMax3dsMaterials + 1), false},
      {"material groups at the limit", materialGroups(kMax3dsMaterialGroups), true},
      {"one material group more", materialGroups(kMax3dsMaterialGroups + 1), false},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = parseBytes(c.bytes);
    EXPECT_EQ(result->ok, c.ok);
    EXPECT_TRUE(meshIsConsistent(result->object));
    // Only the first case also checks the group count.
    if (&c == &cases[0]) {
      EXPECT_EQ(result->object.groupCount, kMax3dsMeshes);
    }
  }
}

// Every prefix of a file loads a consistent mesh or fails; none finds more than the whole file.
void expectEveryCutIsClean(const std::vector<uint8_t>& file) {
  auto whole = parseBytes(file);
  ASSERT_TRUE(whole->ok);
  const int wholeTriangles = totalTriangles(whole->object);
  int loaded = 0;
  // length stays below the file size, so the whole file is not a cut.
  for (size_t length = 0; length < file.size(); ++length) {
    auto cut = parseBytes(std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(length)));
    ASSERT_TRUE(meshIsConsistent(cut->object)) << length;
    if (!cut->ok) {
      ASSERT_EQ(cut->object.groupCount, 0) << length;
      continue;
    }
    ++loaded;
    ASSERT_LE(totalTriangles(cut->object), wholeTriangles) << length;
    ASSERT_LE(cut->object.groupCount, whole->object.groupCount) << length;
  }
  EXPECT_GT(loaded, 0);  // cuts between chunks load what came before them
}

TEST(Import3dsDamage, EveryCutOfAValidFileLoadsOrFailsCleanly) {
  cTestMaterial m;
  m.name = "m";
  m.texture = "wall.jpg";
  m.transparency = 20;
  // The group "none" names no material, so face 1 is drawn by nothing. Five vertices need ten
  // texture floats.
  cTestMesh mesh = fanMesh("Cylinder01", 3, {{"m", {2, 0}}, {"none", {1}}});
  mesh.texCoords.assign(10, 0.5f);
  expectEveryCutIsClean(write3ds({m}, {mesh, fanMesh("Box01", 1, {{"m", {0}}})}));

  const char* real = "/usr/share/assimp/models/3DS/cubes_with_alpha.3DS";
  std::vector<uint8_t> bytes;
  // The real file is cut only if the test models are installed.
  if (readFileBytes(real, bytes)) expectEveryCutIsClean(bytes);
}

// ---- real files nobody here wrote ----

const char* const kAssimpModels = "/usr/share/assimp/models";

bool has3dsExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // The extension is compared in lower case, so ".3DS" files count too.
  for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return ext == ".3ds";
}

TEST(Import3dsRealFiles, EveryFileLoadsOrFailsCleanly) {
  if (!std::filesystem::is_directory(std::string(kAssimpModels) + "/3DS")) GTEST_SKIP() << "assimp-testmodels missing";
  int loaded = 0;
  for (const char* folder : {"3DS", "invalid"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(kAssimpModels) + "/" + folder)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(readFileBytes(entry.path().c_str(), bytes));
      auto result = parseBytes(bytes);
      EXPECT_TRUE(meshIsConsistent(result->object));
      // Non-empty 3DS files load; images, text and the other formats do not.
      const bool is3ds = !bytes.empty() && bytes[0] == 'M' && bytes[1] == 'M';
      EXPECT_EQ(result->ok, is3ds);
      if (has3dsExtension(entry.path()) && !bytes.empty()) {
        EXPECT_TRUE(result->ok);
      }
      if (result->ok) {
        ++loaded;
        EXPECT_GT(result->object.groupCount, 0);
      }
    }
  }
  EXPECT_GE(loaded, 10);
}

// An independent reading of the chunk tree: recursive, entering the containers by their length
// and the face list after its faces. It assumes a well-formed file.
struct cWalkedMesh {
  std::string name;
  int vertices = 0;
  int faces = 0;
  std::vector<std::pair<std::string, int>> groups;  // material name, face count
};
struct cWalkedFile {
  std::map<std::string, std::string> textureOf;  // material name -> texture file
  std::vector<std::string> materialOrder;
  std::vector<cWalkedMesh> meshes;
};

// Reads the chunks in [from, to). Main, editor, material and map chunks are entered at their data.
// An object is entered after its name, and a face list after its 8-byte faces. object and material
// are passed by reference, so a texture chunk attaches to the last material named.
void walkChunks(const std::vector<uint8_t>& b, size_t from, size_t to, cWalkedFile& out, std::string& object,
                std::string& material) {
  auto u16 = [&](size_t at) { return int(b[at] | (b[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
  auto cstr = [&](size_t at) { return std::string(reinterpret_cast<const char*>(&b[at])); };
  // Each chunk needs its 6-byte header inside the range.
  while (from + 6 <= to) {
    const int id = u16(from);
    // A length that reaches past the parent is cut to the parent's end.
    const size_t end = std::min<size_t>(to, from + u32(from + 2));
    const size_t data = from + 6;
    switch (id) {
      case 0x4D4D: case 0x3D3D: case 0xAFFF: case 0xA200:
        walkChunks(b, data, end, out, object, material);
        break;
      case 0xA000:
        material = cstr(data);
        out.materialOrder.push_back(material);
        break;
      case 0xA300:
        out.textureOf[material] = cstr(data);
        break;
      case 0x4000:
        object = cstr(data);
        walkChunks(b, data + object.size() + 1, end, out, object, material);
        break;
      case 0x4100:
        // A mesh takes its object's name cut to seven characters, as the importer does.
        out.meshes.push_back({object.substr(0, 7), 0, 0, {}});
        walkChunks(b, data, end, out, object, material);
        break;
      case 0x4110:
        out.meshes.back().vertices = u16(data);
        break;
      case 0x4120:
        out.meshes.back().faces = u16(data);
        walkChunks(b, data + 2 + 8 * size_t(u16(data)), end, out, object, material);
        break;
      case 0x4130: {
        const std::string name = cstr(data);
        // The group's face count follows the NUL of its name.
        out.meshes.back().groups.emplace_back(name, u16(data + name.size() + 1));
        break;
      }
      default:
        break;
    }
    from = end;
  }
}

TEST(Import3dsRealFiles, CountsMatchAnIndependentWalk) {
  if (!std::filesystem::is_directory(std::string(kAssimpModels) + "/3DS")) GTEST_SKIP() << "assimp-testmodels missing";
  for (const char* name : {"test1.3ds", "cubes_with_alpha.3DS", "fels.3ds"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFileBytes((std::string(kAssimpModels) + "/3DS/" + name).c_str(), bytes));
    cWalkedFile walked;
    std::string object, material;
    walkChunks(bytes, 0, bytes.size(), walked, object, material);
    auto result = parseBytes(bytes);
    ASSERT_TRUE(result->ok);
    ASSERT_EQ(result->object.groupCount, int(walked.meshes.size()));
    std::vector<std::string> expectedLookups;
    int surfaces = 0;
    for (size_t g = 0; g < walked.meshes.size(); ++g) {
      const cWalkedMesh& w = walked.meshes[g];
      const cMeshGroup& group = result->object.groups[g];
      EXPECT_EQ(group.name, w.name);
      EXPECT_EQ(group.vertexCount, w.vertices);
      std::vector<int> triangles;
      for (const auto& [materialName, count] : w.groups) {
        const bool defined = std::find(walked.materialOrder.begin(), walked.materialOrder.end(), materialName) !=
                             walked.materialOrder.end();
        // Only groups whose material is named somewhere in the file, and that have faces, are
        // expected to become surfaces.
        if (!defined || count == 0) continue;
        triangles.push_back(count);
        const std::string texture = walked.textureOf[materialName];
        // The texture lookup is the file name cut at its first dot; a name without a dot is kept
        // whole.
        if (!texture.empty()) expectedLookups.push_back(texture.substr(0, texture.find('.')));
      }
      ASSERT_EQ(group.surfaceCount, int(triangles.size()));
      for (size_t s = 0; s < triangles.size(); ++s) EXPECT_EQ(group.surfaces[s].triangleCount, triangles[s]);
      surfaces += group.surfaceCount;
    }
    EXPECT_GT(surfaces, 0);
    EXPECT_EQ(result->textures.names, expectedLookups);
    EXPECT_TRUE(meshIsConsistent(result->object));
  }
}

// ---- the file function ----

TEST(Import3dsFile, ReadsTheFileAndFailsOnMissingOnes) {
  const std::string path = scratchPath("import.3ds");
  const std::vector<uint8_t> bytes = write3ds({named("m")}, {fanMesh("Box01", 2, {{"m", {0, 1}}})});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  cImport result;
  EXPECT_TRUE(import3dsFile(result.object, path.c_str(), result.textures.loader()));
  EXPECT_EQ(totalTriangles(result.object), 2);
  // A missing file fails and clears the groups of the successful load before it.
  EXPECT_FALSE(import3dsFile(result.object, (path + ".missing").c_str(), result.textures.loader()));
  EXPECT_EQ(result.object.groupCount, 0);
}

}  // namespace
