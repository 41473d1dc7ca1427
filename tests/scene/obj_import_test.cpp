// GCC 12 warns falsely about std::string concatenations of the fixtures below (its bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "scene/obj_import.h"

namespace {

const char* const kAssimpModels = "/usr/share/assimp/models";

cObject parseText(const std::string& text) {
  cObject object;
  EXPECT_TRUE(parseObj(text.data(), text.size(), object));
  return object;
}

// What every import must give, whatever the text: counts that match the arrays, indices inside
// their group, at least one group, finite coordinates and one texture coordinate per vertex (the
// renderer indexes them by vertex and the model file refuses anything else).
void expectSound(const cObject& object, const std::string& what) {
  ASSERT_TRUE(meshIsConsistent(object)) << what;
  ASSERT_GE(object.groupCount, 1) << what;
  for (const cMeshGroup& group : object.groups) {
    EXPECT_EQ(group.texCoordCount, group.vertexCount) << what;
    EXPECT_GE(group.surfaceCount, 1) << what;
    for (float value : group.positions) ASSERT_TRUE(std::isfinite(value)) << what;
    for (float value : group.texCoords) ASSERT_TRUE(std::isfinite(value)) << what;
  }
}

int groupTriangles(const cMeshGroup& group) {
  int triangles = 0;
  for (const cSurface& surface : group.surfaces) triangles += surface.triangleCount;
  return triangles;
}

int triangleCount(const cObject& object) {
  int triangles = 0;
  for (const cMeshGroup& group : object.groups) triangles += groupTriangles(group);
  return triangles;
}

std::string repeatLine(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// ---- groups, rebasing, fans and dropped triangles ----

struct cGroupShape {
  int vertices;
  std::vector<uint16_t> indices;
};

struct cShapeCase {
  const char* name;
  std::string text;
  std::vector<cGroupShape> groups;
};

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
const char kNulInFace[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\0 4\nf 3 2 1\n";
const char kNoise[] = "v\0\xff\x80 f\0\0\n\xff\xfe";
const std::string kFour = kTriangle + "v 1 1 0\n";

TEST(ObjImport, GroupsRebasingFansAndDroppedTriangles) {
  const std::vector<cShapeCase> cases = {
      {"empty text", "", {{0, {}}}},
      {"vertices only", kTriangle, {{3, {}}}},
      {"comments, names and materials only", "# x\ng box\nusemtl red\nmtllib a.mtl\no 1\n", {{0, {}}}},
      {"a second vertex block opens a group rebased by its first face",
       kTriangle + "f 1 2 3\n" + kFour + "f 4 5 6\nf 5 6 7\n",
       {{3, {0, 1, 2}}, {4, {0, 1, 2, 1, 2, 3}}}},
      {"relative indices are dropped", kFour + "f 1 2 3\nf -3 -2 -1\nf 2 3 4\n", {{4, {0, 1, 2, 1, 2, 3}}}},
      {"a relative first face does not set the base", kTriangle + "f -1 -2 -3\nf 1 2 3\n", {{3, {0, 1, 2}}}},
      {"index 0 is dropped", kTriangle + "f 0 2 3\nf 1 2 3\n", {{3, {0, 1, 2}}}},
      {"a first face starting elsewhere keeps file-wide indices", kFour + "f 2 3 4\nf 1 2 3\n",
       {{4, {1, 2, 3, 0, 1, 2}}}},
      {"later groups index the whole file", kTriangle + "f 1 2 3\n" + kFour + "f 5 6 7\nf 4 5 6\n",
       {{3, {0, 1, 2}}, {4, {1, 2, 3, 0, 1, 2}}}},
      {"groups numbered from 1 each are rebased by their first face",
       kTriangle + "f 1 2 3\n" + kTriangle + "f 1 2 3\nf 3 2 1\n", {{3, {0, 1, 2}}, {3, {0, 1, 2, 2, 1, 0}}}},
      {"an index equal to the vertex count is dropped", kTriangle + "f 1 2 3\nf 1 2 4\n", {{3, {0, 1, 2}}}},
      {"a huge index is dropped", kTriangle + "f 1 2 99999999999999999999\nf 3 2 1\n", {{3, {2, 1, 0}}}},
      {"a quad becomes a fan", kFour + "f 1 2 3 4\n", {{4, {0, 1, 2, 0, 2, 3}}}},
      {"a fan drops only its bad triangles", kFour + "v 2 2 0\nf 1 2 3 9 5\n", {{5, {0, 1, 2}}}},
      {"v/vt/vn and v//vn are read", kTriangle + "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1/1 2/2/2 3/3/3\nf 3//1 2//2 1//3\n",
       {{3, {0, 1, 2, 2, 1, 0}}}},
      {"v/vt in a group without coordinates", kTriangle + "f 1/5 2/6 3/7\n", {{3, {0, 1, 2}}}},
      {"plain corners in a group with coordinates", kTriangle + "vt 0 0\nf 1 2 3\n", {{3, {0, 1, 2}}}},
      {"faces with fewer than three readable corners", kTriangle + "f 1 2\nf\nf a b c\nf 1 2 /3\n", {{3, {}}}},
      {"a corner followed by junk ends the face", kFour + "f 1 2 3x 4\nf 1,2,3\n", {{4, {0, 1, 2}}}},
      {"signed indices", kTriangle + "f +1 +2 +3\n", {{3, {0, 1, 2}}}},
      {"an unreadable face does not close the group", "v 0 0 0\nf 1 2\n" + kFour + "f 1 2 5\n",
       {{5, {0, 1, 4}}}},
      {"a normal line after faces closes the group", kTriangle + "f 1 2 3\nvn 0 0 1\nf 1 2 3\n",
       {{3, {0, 1, 2}}, {0, {}}}},
      {"lines not starting with v or f are skipped", "  v 1 1 1\n#v 2 2 2\nvp 1 1\nv\n" + kTriangle + " f 1 2 3\n",
       {{3, {}}}},
      {"CRLF and no final line feed", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\nf 3 2 1", {{3, {0, 1, 2, 2, 1, 0}}}},
      {"a NUL ends a face like any other junk", std::string(kNulInFace, sizeof kNulInFace - 1),
       {{3, {0, 1, 2, 2, 1, 0}}}},
  };
  for (const cShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const cObject object = parseText(c.text);
    expectSound(object, c.name);
    ASSERT_EQ(object.groupCount, int(c.groups.size()));
    for (size_t g = 0; g < c.groups.size(); ++g) {
      EXPECT_EQ(object.groups[g].vertexCount, c.groups[g].vertices) << "group " << g;
      EXPECT_EQ(object.groups[g].surfaces[0].indices, c.groups[g].indices) << "group " << g;
    }
  }
}

TEST(ObjImport, LongLinesAreReadWhole) {
  // 40 corners in one face line of over 100 characters give the whole fan; what follows the
  // fields of a long position line (here from character 107 on) is not read as a line of its own.
  std::string text;
  std::string face = "f";
  for (int i = 1; i <= 40; ++i) {
    text += "v " + std::to_string(i) + " 0 0\n";
    face += " " + std::to_string(i);
  }
  ASSERT_GT(face.size(), 100u);
  text += face + "\n";
  text += "v 7 7 7" + std::string(99, ' ') + "v 9 9 9\n";  // opens a second group of one vertex
  const cObject object = parseText(text);
  expectSound(object, "long lines");
  ASSERT_EQ(object.groupCount, 2);
  const cSurface& fan = object.groups[0].surfaces[0];
  ASSERT_EQ(fan.triangleCount, 38);
  EXPECT_EQ(fan.indices[37 * 3 + 0], 0);
  EXPECT_EQ(fan.indices[37 * 3 + 1], 38);
  EXPECT_EQ(fan.indices[37 * 3 + 2], 39);
  ASSERT_EQ(object.groups[1].vertexCount, 1);
  EXPECT_EQ(object.groups[1].positions, (std::vector<float>{7, 7, 7}));
}

// ---- numbers ----

TEST(ObjImport, NumbersReadAsScanfWouldAndUnreadOrNonFiniteFieldsAreZero) {
  struct cNumberCase {
    const char* line;
    float expected[3];
  };
  const cNumberCase cases[] = {
      {"v 1 2 3", {1, 2, 3}},
      {"v 1 abc 3", {1, 0, 0}},  // reading stops at the first field that fails
      {"v ", {0, 0, 0}},
      {"v 7", {7, 0, 0}},
      {"v +1 +2. .5e1", {1, 2, 5}},
      {"v 1E2\t2.e1 3.1+e2", {100, 20, 3.1f}},
      {"v   -1e-2    -2.e-1   0.125   ", {-0.01f, -0.2f, 0.125f}},
      {"v nan inf -infinity", {0, 0, 0}},
      {"v 1e999 -1e999 1e-999", {0, 0, 0}},
      {"v +-1 2 3", {0, 0, 0}},
      {"v 3.4e38 -3.4e38 1", {3.4e38f, -3.4e38f, 1}},
      {"v 1 2 3 4 5", {1, 2, 3}},
  };
  for (const cNumberCase& c : cases) {
    const cObject object = parseText(std::string(c.line) + "\n");
    expectSound(object, c.line);
    ASSERT_EQ(object.groups[0].vertexCount, 1) << c.line;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_FLOAT_EQ(object.groups[0].positions[size_t(axis)], c.expected[axis]) << c.line << " axis " << axis;
    }
  }
  const cObject coords = parseText("v 0 0 0\nv 0 0 0\nv 0 0 0\nvt 0.25\nvt nan 0.5\nvt\n");
  ASSERT_EQ(coords.groups[0].texCoordCount, 3);
  EXPECT_EQ(coords.groups[0].texCoords, (std::vector<float>{0.25f, 0, 0, 0.5f, 0, 0}));
}

// ---- texture coordinates ----

TEST(ObjImport, CoordinatesBelongToTheirGroupAndFollowVertexIndices) {
  // Group 1 has coordinates and matching "v/vt" indices: imported as written, vertex i with
  // coordinate i. Group 2 has none: plain faces, zero coordinates, one per vertex.
  const std::string text = kTriangle + "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\nf 1/1 2/2 3/3\n" + kFour + "f 4 5 6\nf 4 6 7\n";
  const cObject object = parseText(text);
  expectSound(object, "two groups");
  ASSERT_EQ(object.groupCount, 2);
  const cMeshGroup& textured = object.groups[0];
  EXPECT_EQ(textured.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(textured.texCoords, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
  EXPECT_EQ(textured.surfaces[0].indices, (std::vector<uint16_t>{0, 1, 2}));
  const cMeshGroup& plain = object.groups[1];
  EXPECT_EQ(plain.vertexCount, 4);
  EXPECT_EQ(plain.texCoords, std::vector<float>(8, 0.0f));
  EXPECT_EQ(plain.surfaces[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST(ObjImport, CoordinateCountFollowsTheVertexCount) {
  // Fewer coordinates than vertices: the rest are 0; more: those no vertex can use are not kept.
  const cObject fewer = parseText(kTriangle + "vt 0.5 0.5\nf 1/1 2/2 3/3\n");
  expectSound(fewer, "fewer");
  EXPECT_EQ(fewer.groups[0].vertexCount, 3);
  EXPECT_EQ(fewer.groups[0].texCoords, (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0}));
  const cObject more = parseText(kTriangle + "vt 1 1\nvt 2 2\nvt 3 3\nvt 4 4\nvt 5 5\nf 1/1 2/2 3/3\n");
  expectSound(more, "more");
  EXPECT_EQ(more.groups[0].vertexCount, 3);
  EXPECT_EQ(more.groups[0].texCoords, (std::vector<float>{1, 1, 2, 2, 3, 3}));
}

TEST(ObjImport, CornersWithTheirOwnCoordinateGetSplitVertices) {
  // Corner 3/4 names coordinate 4 for vertex 3: one new vertex (position 3, coordinate 4),
  // shared by both faces that use the pair. Corners naming no coordinate (9) or none at all
  // keep the vertex's own.
  const std::string text = kFour + "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nf 1/1 2/2 3/4\nf 1/1 3/4 4/4\nf 2/9 3 4/4\n";
  const cObject object = parseText(text);
  expectSound(object, "split");
  const cMeshGroup& group = object.groups[0];
  ASSERT_EQ(group.vertexCount, 5);
  EXPECT_EQ(group.surfaces[0].indices, (std::vector<uint16_t>{0, 1, 4, 0, 4, 3, 1, 2, 3}));
  EXPECT_EQ(std::vector<float>(group.positions.begin() + 12, group.positions.end()), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(std::vector<float>(group.texCoords.begin() + 8, group.texCoords.end()), (std::vector<float>{1, 1}));
  EXPECT_EQ(group.texCoords[4], 0.0f);  // vertex 2 keeps coordinate 2
  EXPECT_EQ(group.texCoords[5], 1.0f);
}

TEST(ObjImport, SplitsInALaterGroupUseItsRebasedCoordinates) {
  // Group 2 follows 3 "v" lines and no "vt" line: 5/3 pairs its vertex 1 with its coordinate 2.
  const std::string text = kTriangle + "f 1 2 3\n" + kTriangle + "vt 0.1 0\nvt 0.2 0\nvt 0.3 0\nf 4/1 5/3 6/2\n";
  const cObject object = parseText(text);
  expectSound(object, "second group");
  const cMeshGroup& group = object.groups[1];
  ASSERT_EQ(group.vertexCount, 5);
  EXPECT_EQ(group.surfaces[0].indices, (std::vector<uint16_t>{0, 3, 4}));
  EXPECT_EQ(group.texCoords, (std::vector<float>{0.1f, 0, 0.2f, 0, 0.3f, 0, 0.3f, 0, 0.2f, 0}));
  EXPECT_EQ(std::vector<float>(group.positions.begin() + 9, group.positions.end()),
            (std::vector<float>{1, 0, 0, 0, 1, 0}));
}

// ---- the 16-bit limit and the group limit ----

TEST(ObjImport, AGroupKeepsAtMost65536Vertices) {
  // 65540 position lines: the last four are ignored and faces naming them dropped. With the
  // group full, a corner needing a split vertex drops its triangle too.
  const std::string text = repeatLine("v 1 2 3\n", kMaxGroupVertices + 4) + "vt 0 0\nvt 1 1\n" +
                           "f 1/1 2/2 65536/65536\nf 1 2 65537\nf 1/2 2/2 3/3\n";
  const cObject object = parseText(text);
  expectSound(object, "full group");
  ASSERT_EQ(object.groups[0].vertexCount, kMaxGroupVertices);
  EXPECT_EQ(object.groups[0].surfaces[0].indices, (std::vector<uint16_t>{0, 1, 65535}));
}

TEST(ObjImport, GroupsPastTheLimitAreNotRead) {
  const cObject object = parseText(repeatLine("v 0 0 0\nf 1 1 1\n", kMaxObjGroups + 3));
  expectSound(object, "many groups");
  EXPECT_EQ(object.groupCount, kMaxObjGroups);
  EXPECT_EQ(triangleCount(object), kMaxObjGroups);
}

// ---- what an import leaves in the object ----

TEST(ObjImport, SurfacesAreBlackUntexturedAndNormalsAreAllocated) {
  cObject object;
  const std::string first = kFour + "f 1 2 3\nf 1 2 3 4\n" + kTriangle + "f 5 6 7\n";
  ASSERT_TRUE(parseObj(first.data(), first.size(), object));
  const std::string second = kFour + "f 1 2 3\n";  // a second parse replaces every group
  ASSERT_TRUE(parseObj(second.data(), second.size(), object));
  ASSERT_EQ(object.groupCount, 1);
  const cMeshGroup& group = object.groups[0];
  EXPECT_EQ(group.name[0], '\0');
  EXPECT_EQ(group.normals, std::vector<float>(12, 0.0f));
  EXPECT_EQ(group.blendMode, 0);
  const cSurface& surface = group.surfaces[0];
  EXPECT_EQ(surface.faceNormals.size(), 3u);
  const float white[4] = {1, 1, 1, 1};
  const float black[4] = {0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(surface.ambient[i], white[i]);
    EXPECT_EQ(surface.diffuse[i], black[i]);
    EXPECT_EQ(surface.specular[i], black[i]);
  }
  EXPECT_EQ(surface.shininess, 0.0f);
  EXPECT_EQ(surface.baseTexture + surface.bumpTexture + surface.bumpTexture2 + surface.normalMap +
                surface.specularMap + surface.envTexture + surface.lightmapTexture,
            0);
  EXPECT_EQ(surface.transparent, 0);
  EXPECT_TRUE(surface.lightmapCoords.empty());
  EXPECT_TRUE(surface.adjacency.empty());
}

// ---- materials ----

// A texture loader that hands out entry 10 + n for the n-th distinct name it is asked for.
struct cNamedTextures {
  std::vector<std::string> names;
  static cTextureSet load(void* context, const char* name) {
    auto& names = static_cast<cNamedTextures*>(context)->names;
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) found = names.insert(names.end(), name);
    cTextureSet set;
    set.baseTexture = TexIndex(10 + (found - names.begin()));
    return set;
  }
  cTextureLoader loader() { return {this, load, nullptr}; }
};

TEST(ObjImport, UseMtlGathersAGroupsTrianglesIntoOneSurfacePerMaterial) {
  // Group 1: no material, red, blue, red again, none again; group 2 starts with blue, named
  // before its vertices (a material stays in force across groups), then one no library has.
  const std::string text = kFour +
                            "f 1 2 3\nusemtl red\nf 1 3 4\nusemtl   blue  \nf 2 3 4\nusemtl red\nf 1 2 4\n"
                            "usemtl\nf 4 3 2\nusemtl blue\n" +
                            kTriangle + "f 5 6 7\nusemtl green\nf 7 6 5\n";
  const std::string library =
      "newmtl red\nKd 1 0 0\n\n  NEWMTL blue\n  kd 0 0 1\n  map_Kd -s 2 2 1 .\\maps/blue.final.JPG\nnewmtl red\nKd 0 1 0\n";
  std::vector<cObjMaterial> materials;
  ASSERT_TRUE(parseMtl(library.data(), library.size(), materials));
  cNamedTextures textures;
  cObject object;
  ASSERT_TRUE(parseObj(text.data(), text.size(), object, materials, textures.loader()));
  ASSERT_EQ(object.groupCount, 2);
  expectSound(object, "materials");
  EXPECT_EQ(textures.names, std::vector<std::string>{"blue.final"});

  struct cExpected {
    std::vector<uint16_t> indices;
    float diffuse[4];
    TexIndex texture;
  };
  const float black[4] = {0, 0, 0, 1};
  const cExpected groups[2][3] = {
      {{{0, 1, 2, 3, 2, 1}, {0, 0, 0, 1}, 0}, {{0, 2, 3, 0, 1, 3}, {1, 0, 0, 1}, 0}, {{1, 2, 3}, {0, 0, 1, 1}, 10}},
      {{{0, 1, 2}, {0, 0, 1, 1}, 10}, {{2, 1, 0}, {0, 0, 0, 1}, 0}, {}},
  };
  const int surfaceCounts[2] = {3, 2};
  for (int g = 0; g < 2; ++g) {
    ASSERT_EQ(object.groups[g].surfaceCount, surfaceCounts[g]) << "group " << g;
    for (int k = 0; k < surfaceCounts[g]; ++k) {
      const cSurface& surface = object.groups[g].surfaces[k];
      const cExpected& expected = groups[g][k];
      SCOPED_TRACE("group " + std::to_string(g) + " surface " + std::to_string(k));
      EXPECT_EQ(surface.indices, expected.indices);
      EXPECT_EQ(std::vector<float>(surface.diffuse, surface.diffuse + 4),
                std::vector<float>(expected.diffuse, expected.diffuse + 4));
      EXPECT_EQ(surface.baseTexture, expected.texture);
      EXPECT_EQ(std::vector<float>(surface.ambient, surface.ambient + 4), std::vector<float>(4, 1.0f));
      EXPECT_EQ(std::vector<float>(surface.specular, surface.specular + 4), std::vector<float>(black, black + 4));
    }
  }
  // Without materials the same text splits the same way, every surface as without a library.
  cObject plain;
  ASSERT_TRUE(parseObj(text.data(), text.size(), plain));
  ASSERT_EQ(plain.groups[0].surfaceCount, 3);
  for (const cSurface& surface : plain.groups[0].surfaces) {
    EXPECT_EQ(surface.diffuse[2], 0.0f);
    EXPECT_EQ(surface.baseTexture, 0);
  }
}

TEST(ObjImport, MaterialLibrariesAreReadAsFileNames) {
  const struct {
    const char* library;
    const char* name;
    bool defined;
    float diffuse[3];
    bool hasDiffuse;
    const char* texture;
  } rows[] = {
      {"newmtl a\nKd 0.5\n", "a", true, {0.5f, 0.5f, 0.5f}, true, ""},  // one number is grey
      {"newmtl  spaced name \nKd 0.1 0.2 0.3 extra\n", "spaced name", true, {0.1f, 0.2f, 0.3f}, true, ""},
      {"newmtl b\nKd spectral file.rfl\nmap_Kd wood.png\n", "b", true, {0, 0, 0}, false, "wood"},
      {"newmtl c\nmap_Kd ../../secret.jpg\n", "c", true, {0, 0, 0}, false, "secret"},
      {"newmtl d\nmap_Kd ..\n", "d", true, {0, 0, 0}, false, ""},    // nothing left to load
      {"newmtl e\nmap_Kd .hidden\n", "e", true, {0, 0, 0}, false, ".hidden"},
      {"newmtl f\nmap_Kd\n", "f", true, {0, 0, 0}, false, ""},
      {"Kd 1 1 1\nmap_Kd x.png\n# newmtl g\n", "", false, {0, 0, 0}, false, ""},  // no material
      {"", "", false, {0, 0, 0}, false, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.library);
    std::vector<cObjMaterial> materials;
    ASSERT_EQ(parseMtl(row.library, std::strlen(row.library), materials), row.defined);
    if (!row.defined) {
      EXPECT_TRUE(materials.empty());
      continue;
    }
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].name, row.name);
    EXPECT_EQ(materials[0].hasDiffuse, row.hasDiffuse);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(materials[0].diffuse[i], row.diffuse[i]);
    EXPECT_EQ(materials[0].texture, row.texture);
  }
  const std::string obj = "mtllib a.mtl  b.mtl\n  mtllib ..\\lib\\c.mtl\nmtllibx d.mtl\n#mtllib e.mtl\nmtllib\n";
  EXPECT_EQ(objMaterialLibraries(obj.data(), obj.size()), (std::vector<std::string>{"a.mtl", "b.mtl", "c.mtl"}));
}

// ---- damaged text ----

TEST(ObjImport, EveryCutOfAValidFileGivesASoundPrefix) {
  const std::string text = "# two groups\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "vn 0 0 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\nf 1/4 3/2 4/1\n"
                           "v 0 0 1\nv 1 0 1\nv 1 1 1\nf 5 6 7\nf 7//1 6//1 5//1\n";
  const cObject whole = parseText(text);
  expectSound(whole, "whole");
  ASSERT_EQ(whole.groupCount, 2);
  ASSERT_EQ(triangleCount(whole), 5);
  for (size_t length = 0; length <= text.size(); ++length) {
    const std::string cut = text.substr(0, length);
    cObject object;
    ASSERT_TRUE(parseObj(cut.data(), cut.size(), object));
    expectSound(object, "cut at " + std::to_string(length));
    EXPECT_LE(triangleCount(object), 5) << length;
    EXPECT_LE(object.groupCount, 2) << length;
  }
}

TEST(ObjImport, CraftedBadFilesGiveSoundMeshes) {
  struct cBadCase {
    const char* name;
    std::string text;
    int triangles;
  };
  const std::vector<cBadCase> cases = {
      {"index equal to the vertex count", kTriangle + "f 1 2 4\nf 4 1 2\n", 0},
      {"huge and minimal indices", kTriangle + "f 2147483647 1 2\nf -2147483648 1 2\nf 1 2 99999999999\n", 0},
      {"huge texture indices", kTriangle + "vt 0 0\nf 1/2147483647 2/-2147483648 3/99999999999\n", 1},
      {"NaN and infinite coordinates", "v nan nan nan\nv inf -inf 1\nvt nan inf\nv 0 0 0\nf 1/1 2/1 3/1\n", 1},
      {"coordinates without vertices", "vt 1 1\nvt 2 2\nf 1/1 2/2 3/2\n", 0},
      {"faces before any vertex", "f 1 2 3\nf 1/1 2/2 3/3\n" + kTriangle, 0},
      {"slashes only", kTriangle + "f / / /\nf // // //\nf 1/ 2/ 3/\n", 1},
      {"binary noise", std::string(kNoise, sizeof kNoise - 1) + "\nf\t1\t2\t3\n" + kTriangle, 0},
      {"a degenerate triangle is kept", kTriangle + "f 1 1 1\n", 1},
  };
  for (const cBadCase& c : cases) {
    const cObject object = parseText(c.text);
    expectSound(object, c.name);
    EXPECT_EQ(triangleCount(object), c.triangles) << c.name;
  }
}

// ---- files nobody here wrote ----

// An independent look at an OBJ text: groups split where a "v" line follows an "f" line; per
// group its position lines and its faces' vertex indices as written.
struct cFileGroup {
  int positions = 0;
  std::vector<std::vector<int>> faces;
};

std::vector<cFileGroup> readFileGroups(const std::string& text) {
  std::vector<cFileGroup> groups(1);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line[0] == 'v' && !groups.back().faces.empty()) groups.emplace_back();
    if (line.rfind("v ", 0) == 0) ++groups.back().positions;
    if (line.rfind("f ", 0) == 0) {
      std::istringstream corners(line.substr(2));
      std::vector<int> face;
      for (std::string corner; corners >> corner;) face.push_back(std::stoi(corner));
      groups.back().faces.push_back(face);
    }
  }
  return groups;
}

// Triangles of the group's fans whose indices, less the first face's first index, name one of
// the group's positions.
// The triangles of a group's faces when indices count every "v" line of the file.
int fanTriangles(const cFileGroup& group) {
  int triangles = 0;
  for (const std::vector<int>& face : group.faces) triangles += face.size() >= 3 ? int(face.size()) - 2 : 0;
  return triangles;
}

std::string fileText(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(readFileBytes(path.c_str(), bytes)) << path;
  return std::string(bytes.begin(), bytes.end());
}

TEST(ObjImportFiles, EveryAssimpObjLoadsSoundly) {
  if (!std::filesystem::is_directory(kAssimpModels)) GTEST_SKIP() << "assimp-testmodels not installed";
  int files = 0;
  for (const char* dir : {"OBJ", "invalid"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(kAssimpModels) + "/" + dir)) {
      if (entry.path().extension() != ".obj") continue;
      // Their own libraries too, wherever they are: bad ones included.
      std::string folder = entry.path().parent_path().string() + "/";
      const cObjLibraryReader libraries{&folder, [](void* context, const char* name, std::vector<uint8_t>& bytes) {
                                          return readFileBytes((*static_cast<std::string*>(context) + name).c_str(), bytes);
                                        }};
      cObject object;
      EXPECT_TRUE(importObjFile(object, entry.path().c_str(), libraries)) << entry.path();
      expectSound(object, entry.path().string());
      ++files;
    }
  }
  EXPECT_GE(files, 20);
  cObject object;
  EXPECT_FALSE(importObjFile(object, "/nonexistent/model.obj"));
  EXPECT_FALSE(importObjFile(object, kAssimpModels));  // a directory cannot be read
  EXPECT_EQ(object.groupCount, 0);
}

TEST(ObjImportFiles, GroupAndTriangleCountsMatchTheFiles) {
  if (!std::filesystem::is_directory(kAssimpModels)) GTEST_SKIP() << "assimp-testmodels not installed";
  // regr01: 55 vertex blocks, most groups' first face not at their first vertex (file-wide
  // indices keep every triangle); WusonOBJ: one textured group of "v/vt/vn" triangles; box and
  // concave_polygon: quads and a 66-corner polygon.
  struct cFileCase {
    const char* name;
    int groups;
  };
  const cFileCase cases[] = {{"regr01.obj", 55}, {"WusonOBJ.obj", 1}, {"box.obj", 1}, {"concave_polygon.obj", 1}};
  for (const cFileCase& c : cases) {
    const std::string path = std::string(kAssimpModels) + "/OBJ/" + c.name;
    const std::vector<cFileGroup> groups = readFileGroups(fileText(path));
    ASSERT_EQ(int(groups.size()), c.groups) << c.name;
    cObject object;
    ASSERT_TRUE(importObjFile(object, path.c_str()));
    ASSERT_EQ(object.groupCount, c.groups) << c.name;
    for (size_t g = 0; g < groups.size(); ++g) {
      EXPECT_GE(object.groups[g].vertexCount, groups[g].positions) << c.name << " group " << g;
      EXPECT_EQ(groupTriangles(object.groups[g]), fanTriangles(groups[g])) << c.name << " group " << g;
    }
  }
}

TEST(ObjImportFiles, EveryCornerOfATexturedFileKeepsItsOwnCoordinate) {
  if (!std::filesystem::is_directory(kAssimpModels)) GTEST_SKIP() << "assimp-testmodels not installed";
  // spider.obj: one group, "v/vt/vn" triangles whose texture indices differ from their vertex
  // indices, under four materials. Read back each corner's position and coordinate through the
  // imported indices: surface k holds the triangles of the k-th material used, in file order.
  const std::string path = std::string(kAssimpModels) + "/OBJ/spider.obj";
  std::vector<float> positions, coords;
  std::vector<int> corners;  // vertex, coordinate pairs, 1-based
  std::vector<std::string> materialOf;  // per triangle
  std::vector<std::string> firstUse;    // materials in the order of their first triangle
  std::string material;
  std::istringstream lines(fileText(path));
  std::string line;
  while (std::getline(lines, line)) {
    float a, b, c;
    int v[3], t[3], n[3];
    if (line.rfind("usemtl ", 0) == 0) material = line.substr(7);
    if (std::sscanf(line.c_str(), "v %f %f %f", &a, &b, &c) == 3) positions.insert(positions.end(), {a, b, c});
    if (std::sscanf(line.c_str(), "vt %f %f", &a, &b) == 2) coords.insert(coords.end(), {a, b});
    if (std::sscanf(line.c_str(), "f %d/%d/%d %d/%d/%d %d/%d/%d", &v[0], &t[0], &n[0], &v[1], &t[1], &n[1], &v[2],
                    &t[2], &n[2]) == 9) {
      for (int k = 0; k < 3; ++k) corners.insert(corners.end(), {v[k], t[k]});
      materialOf.push_back(material);
      if (std::find(firstUse.begin(), firstUse.end(), material) == firstUse.end()) firstUse.push_back(material);
    }
  }
  ASSERT_EQ(positions.size(), 762u * 3);
  ASSERT_EQ(corners.size(), 1368u * 6);
  cObject object;
  ASSERT_TRUE(importObjFile(object, path.c_str()));
  expectSound(object, path);
  ASSERT_EQ(object.groupCount, 1);
  const cMeshGroup& group = object.groups[0];
  ASSERT_EQ(firstUse.size(), 4u);  // its library defines five, one unused
  ASSERT_EQ(group.surfaceCount, 4);
  ASSERT_EQ(groupTriangles(group), 1368);
  std::vector<size_t> written(4, 0);  // triangles of each surface checked so far
  int splitCorners = 0;
  for (size_t c = 0; c < corners.size() / 2; ++c) {
    const size_t k = size_t(std::find(firstUse.begin(), firstUse.end(), materialOf[c / 3]) - firstUse.begin());
    const cSurface& surface = group.surfaces[k];
    ASSERT_LT(written[k], surface.indices.size());
    const size_t index = surface.indices[written[k]++];
    const size_t v = size_t(corners[c * 2] - 1);
    const size_t t = size_t(corners[c * 2 + 1] - 1);
    splitCorners += index >= 762 ? 1 : 0;
    for (int axis = 0; axis < 3; ++axis) ASSERT_EQ(group.positions[index * 3 + axis], positions[v * 3 + axis]) << c;
    for (int axis = 0; axis < 2; ++axis) ASSERT_EQ(group.texCoords[index * 2 + axis], coords[t * 2 + axis]) << c;
  }
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(written[k], group.surfaces[k].indices.size()) << firstUse[k];
  EXPECT_GT(splitCorners, 0);
}

}  // namespace
