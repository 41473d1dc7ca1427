#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "scene/geometry.h"
#include "scene/object.h"

namespace {

// A random mesh: two surfaces over shared vertices, with repeated corners and degenerate
// triangles mixed in, so that the walk order and the once-per-vertex rule both matter.
void randomMesh(cObject& object, int vertices, int triangles, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
  std::uniform_int_distribution<int> vertex(0, vertices - 1);
  setGroupCount(object, 1);
  cMeshGroup& group = object.groups[0];
  setVertexCount(group, vertices);
  setTexCoordCount(group, vertices);
  for (float& p : group.positions) p = coordinate(random);
  for (float& t : group.texCoords) t = coordinate(random) * 0.1f;
  setSurfaceCount(group, 2);
  for (cSurface& surface : group.surfaces) {
    setTriangleCount(surface, triangles / 2);
    for (size_t i = 0; i < surface.indices.size(); ++i) surface.indices[i] = uint16_t(vertex(random));
    surface.indices[3] = surface.indices[4];  // a triangle with two equal corners
  }
}

// The averages exactly as described: for each vertex, visit every triangle of every surface and
// add the face normal of each one that uses the vertex at any corner.
std::vector<float> referenceVertexNormals(const cMeshGroup& group) {
  std::vector<float> normals(group.positions.size(), 0.0f);
  for (int32_t k = 0; k < group.vertexCount; ++k) {
    float sum[3] = {0, 0, 0};
    int count = 0;
    for (const cSurface& surface : group.surfaces) {
      for (int32_t t = 0; t < surface.triangleCount; ++t) {
        const uint16_t* c = &surface.indices[size_t(t) * 3];
        if (c[0] != k && c[1] != k && c[2] != k) continue;
        for (int a = 0; a < 3; ++a) sum[a] += surface.faceNormals[size_t(t) * 3 + size_t(a)];
        ++count;
      }
    }
    for (int a = 0; a < 3; ++a) normals[size_t(k) * 3 + size_t(a)] = count ? sum[a] * (1.0f / float(count)) : 0.0f;
  }
  return normals;
}

TEST(Geometry, LinearVertexNormalsMatchTheVertexByVertexDefinitionBitForBit) {
  for (unsigned seed : {1u, 2u, 3u}) {
    cObject object;
    randomMesh(object, 300, 2000, seed);
    computeVertexNormals(object);
    const std::vector<float> expected = referenceVertexNormals(object.groups[0]);
    ASSERT_EQ(std::memcmp(expected.data(), object.groups[0].normals.data(), expected.size() * sizeof(float)), 0)
        << seed;
  }
}

TEST(Geometry, FaceNormalEdgeCases) {
  cObject object;
  setGroupCount(object, 1);
  cMeshGroup& group = object.groups[0];
  setVertexCount(group, 4);
  const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  std::copy(std::begin(positions), std::end(positions), group.positions.begin());
  setSurfaceCount(group, 1);
  cSurface& surface = group.surfaces[0];
  setTriangleCount(surface, 3);
  const uint16_t indices[] = {0, 1, 2, 0, 2, 1, 3, 3, 1};  // up, down (opposite), degenerate
  std::copy(std::begin(indices), std::end(indices), surface.indices.begin());
  computeVertexNormals(object);
  EXPECT_EQ(surface.faceNormals[2], 1.0f);
  EXPECT_EQ(surface.faceNormals[5], -1.0f);
  EXPECT_EQ(surface.faceNormals[6] + surface.faceNormals[7] + surface.faceNormals[8], 0.0f);
  EXPECT_EQ(group.normals[2], 0.0f);   // vertex 2: one face up, one down
  EXPECT_EQ(group.normals[11], 0.0f);  // vertex 3: only the degenerate triangle
  object.frontFace = GL_CW;
  computeVertexNormals(object);
  EXPECT_EQ(surface.faceNormals[2], -1.0f);
}

TEST(Geometry, TangentsFollowTheTextureDirections) {
  // A quad in the xy plane whose u grows with x and v with y.
  cObject object;
  setGroupCount(object, 1);
  cMeshGroup& group = object.groups[0];
  setVertexCount(group, 4);
  setTexCoordCount(group, 4);
  const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
  std::copy(std::begin(positions), std::end(positions), group.positions.begin());
  std::copy(std::begin(uv), std::end(uv), group.texCoords.begin());
  setSurfaceCount(group, 1);
  setTriangleCount(group.surfaces[0], 2);
  const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  std::copy(std::begin(indices), std::end(indices), group.surfaces[0].indices.begin());
  computeVertexNormals(object);
  EXPECT_TRUE(group.tangents.empty());  // not forced and no normal maps in use
  computeTangents(object, true);
  ASSERT_EQ(group.tangents.size(), 12u);
  for (int v = 0; v < 4; ++v) {
    const float* t = &group.tangents[size_t(v) * 3];
    const float* b = &group.binormals[size_t(v) * 3];
    // The tangent runs along u (x), the binormal along v (y), right-handed about the +z normal.
    EXPECT_NEAR(t[0], 1.0f, 1e-5) << v;
    EXPECT_NEAR(b[1], 1.0f, 1e-5) << v;
    EXPECT_GE(t[0] * b[1] - t[1] * b[0], 0.0f) << v;
  }
  EXPECT_TRUE(group.surfaces[0].tangentScratch.empty());  // scratch released
}

}  // namespace
