/*
 * Unit tests of the object helpers on meshes built in memory with no GL context: bounding boxes,
 * the model matrix and its rotation order, surface colours and opacity, texture layers, cull mode
 * with normals, mesh scaling and the index check. Each test builds a mesh with buildMesh, calls a
 * helper and reads the object's fields directly. World boxes need local boxes from
 * computeBoundingBoxes before updateTransform moves them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scene/geometry.h"
#include "scene/object.h"

namespace {

// One group with the given vertices and one surface over the given triangles.
void buildMesh(cObject& object, std::initializer_list<float> positions, std::initializer_list<uint16_t> indices) {
  // The copies rely on setVertexCount sizing positions to three floats per vertex and
  // setTriangleCount sizing indices to three per triangle. An empty index list gives zero
  // triangles.
  setGroupCount(object, 1);
  cMeshGroup& group = object.groups[0];
  setVertexCount(group, int32_t(positions.size() / 3));
  std::copy(positions.begin(), positions.end(), group.positions.begin());
  setTexCoordCount(group, group.vertexCount);
  setSurfaceCount(group, 1);
  setTriangleCount(group.surfaces[0], int32_t(indices.size() / 3));
  std::copy(indices.begin(), indices.end(), group.surfaces[0].indices.begin());
}

// Coordinates truncate toward zero: 0.9 to 0, -1.5 to -1, 2.7 to 2, -3.2 to -3, and -0.5 to 0.
// Corners 0..3 lie at max z and 4..7 at min z. Corner 1 is all maxima and corner 7 all minima.
// With one group, the group and object boxes match.
TEST(ObjectBounds, CoordinatesAreTruncatedAndCornersOrdered) {
  cObject object;
  buildMesh(object, {0.9f, -1.5f, 2.7f, -3.2f, 4.0f, -0.5f}, {});
  computeBoundingBoxes(object);
  const float expected[8][3] = {{-3, 4, 2}, {0, 4, 2}, {0, -1, 2}, {-3, -1, 2},
                                {-3, 4, 0}, {0, 4, 0}, {0, -1, 0}, {-3, -1, 0}};
  for (int c = 0; c < 8; ++c) {
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(object.groups[0].boxLocal[c][axis], expected[c][axis]) << c << "," << axis;
      EXPECT_EQ(object.boxLocal[c][axis], expected[c][axis]) << c << "," << axis;
    }
  }
}

// With no groups, min stays at 65535 and max at -65535.
TEST(ObjectBounds, EmptyModelsKeepTheInvertedStartBox) {
  cObject object;
  computeBoundingBoxes(object);
  EXPECT_EQ(object.boxLocal[7][0], 65535.0f);  // min corner
  EXPECT_EQ(object.boxLocal[1][0], -65535.0f);  // max corner
}

// A non-null physBody switches the product from Rx*Ry to Ry*Rx. The translation of 10 appears in
// p[0] in both cases.
TEST(ObjectTransform, RotationOrderFollowsThePhysicsBody) {
  cObject object;
  object.position[0] = 10.0f;
  object.rotation[0] = 90.0f;
  object.rotation[1] = 90.0f;
  updateTransform(object);
  // x then y, applied to the right: a point on +y turns to +z (about x), then stays (+z about y
  // is applied first to the point). Column-major: row r of column c is m[c * 4 + r].
  auto apply = [&](float x, float y, float z, float out[3]) {
    for (int r = 0; r < 3; ++r) {
      out[r] = object.modelMatrix[r] * x + object.modelMatrix[4 + r] * y + object.modelMatrix[8 + r] * z +
               object.modelMatrix[12 + r];
    }
  };
  float p[3];
  apply(1, 0, 0, p);  // R = Rx * Ry: (1,0,0) -> Ry -> (0,0,-1) -> Rx -> (0,1,0)
  EXPECT_NEAR(p[0], 10.0f, 1e-5);
  EXPECT_NEAR(p[1], 1.0f, 1e-5);
  EXPECT_NEAR(p[2], 0.0f, 1e-5);
  object.physBody = reinterpret_cast<btRigidBody*>(&object);  // only its presence matters here
  updateTransform(object);
  apply(1, 0, 0, p);  // R = Ry * Rx: (1,0,0) -> Rx -> (1,0,0) -> Ry -> (0,0,-1)
  EXPECT_NEAR(p[1], 0.0f, 1e-5);
  EXPECT_NEAR(p[2], -1.0f, 1e-5);
  object.physBody = nullptr;
}

// Local boxes run from (0,0,0) to (2,3,4). Moving by -50 in z gives a max z of 4-50 = -46 and a
// min z, at corner 7, of -50, while x stays at 2.
TEST(ObjectTransform, WorldBoxesFollowTheMatrix) {
  cObject object;
  buildMesh(object, {0, 0, 0, 2, 3, 4}, {});
  computeBoundingBoxes(object);
  object.position[2] = -50.0f;
  updateTransform(object);
  EXPECT_EQ(object.boxWorld[1][0], 2.0f);
  EXPECT_EQ(object.boxWorld[1][2], -46.0f);
  EXPECT_EQ(object.groups[0].boxWorld[7][2], -50.0f);
}

// Restoring opacity 1 sets alpha back but leaves the transparent flag set. The colour arguments
// are group, surface, then r, g, b, a, and -1 leaves a channel as it was, so green keeps its 0.
// Group 5 does not exist, and the call must return without touching anything.
TEST(ObjectMaterials, OpacityMovesSurfacesToTheTransparentPassForGood) {
  cObject object;
  buildMesh(object, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  setOpacity(object, 0.5f);
  EXPECT_EQ(object.transparent, 1);
  EXPECT_EQ(object.groups[0].surfaces[0].transparent, 1);
  setOpacity(object, 1.0f);
  EXPECT_EQ(object.groups[0].surfaces[0].diffuse[3], 1.0f);
  EXPECT_EQ(object.groups[0].surfaces[0].transparent, 1);
  setSurfaceColor(object, 0, 0, 0.2f, -1.0f, 0.4f, -1.0f);
  EXPECT_EQ(object.groups[0].surfaces[0].diffuse[0], 0.2f);
  EXPECT_EQ(object.groups[0].surfaces[0].diffuse[1], 0.0f);  // -1 left it
  setSurfaceColor(object, 5, 0, 1, 1, 1, 1);                 // no such group: nothing happens
}

// Only entry 3 is marked used. Entry 4 is unused and entry 300 is beyond the table, so base stays
// 0. Layer 17 falls back to the base layer. After the texture coordinates are removed, the
// environment layer is refused.
TEST(ObjectMaterials, TextureLayersNeedAUsedEntryAndTextureCoordinates) {
  auto engine = std::make_unique<cEngine>();
  engine->normalMaps = 0;
  engine->textures[3].used = 1;
  cObject object;
  object.engine = engine.get();
  buildMesh(object, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  setTextureLayer(object, 4, kLayerBase);    // not used
  setTextureLayer(object, 300, kLayerBase);  // outside the table
  EXPECT_EQ(object.groups[0].surfaces[0].baseTexture, 0);
  setTextureLayer(object, 3, kLayerLightmap);
  setTextureLayer(object, 3, 17);            // unknown layers mean the base
  EXPECT_EQ(object.groups[0].surfaces[0].lightmapTexture, 3);
  EXPECT_EQ(object.groups[0].surfaces[0].baseTexture, 3);
  setTexCoordCount(object.groups[0], 0);
  setTextureLayer(object, 3, kLayerEnvironment);
  EXPECT_EQ(object.groups[0].surfaces[0].envTexture, 0);
}

// The triangle winds counter-clockwise seen from +z, so its normal z is +1. Repeating mode 0 on
// that winding switches between culling off and GL_CCW. Mode 1 selects GL_CW and flips the normals
// to -1.
TEST(ObjectMesh, CullModesCycleAndNormalsFollowTheWinding) {
  cObject object;
  buildMesh(object, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  computeVertexNormals(object);
  EXPECT_EQ(object.groups[0].normals[2], 1.0f);
  setCullMode(object, 0);  // already counter-clockwise: culling off
  EXPECT_EQ(object.frontFace, kCullingOff);
  EXPECT_EQ(object.cullTest, 0);
  setCullMode(object, 0);
  EXPECT_EQ(object.frontFace, GLenum(GL_CCW));
  EXPECT_EQ(object.groups[0].normals[2], 1.0f);
  setCullMode(object, 1);
  EXPECT_EQ(object.frontFace, GLenum(GL_CW));
  EXPECT_EQ(object.groups[0].normals[2], -1.0f);
}

// Vertex 0 goes from 1 to 2 to 4 in x and from 3 to 6 to 12 in z. The box's max z of 12 and the
// set updateFlag show scaleMesh also refreshes the boxes and marks the object.
TEST(ObjectMesh, ScalingMultipliesTheMeshEachTime) {
  cObject object;
  buildMesh(object, {1, 2, 3, 0, 0, 0, 0, 1, 0}, {0, 1, 2});
  object.updateFlag = 0;
  scaleMesh(object, 2, 2, 2);
  scaleMesh(object, 2, 2, 2);
  EXPECT_EQ(object.groups[0].positions[0], 4.0f);
  EXPECT_EQ(object.groups[0].positions[2], 12.0f);
  EXPECT_EQ(object.boxLocal[1][2], 12.0f);
  EXPECT_EQ(object.updateFlag, 1);
}

// Index 3 equals the vertex count of 3, one past the last vertex.
TEST(ObjectMesh, ConsistencyCheckCatchesBadIndices) {
  cObject object;
  buildMesh(object, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  EXPECT_TRUE(meshIsConsistent(object));
  object.groups[0].surfaces[0].indices[2] = 3;
  EXPECT_FALSE(meshIsConsistent(object));
}

}  // namespace
