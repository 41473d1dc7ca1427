// Edge adjacency: the sorted builder against the pair search on meshes made to trip it (edges
// shared by several triangles, split vertices, reversed and repeated edges, degenerate triangles,
// signed zeros, NaN and indices past the vertex array), and the neighbours of a closed cube.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "scene/edge_adjacency.h"
#include "support/box_meshes.h"

namespace {

struct cMesh {
  std::vector<float> positions;
  cSurface surface;
};

cMesh makeMesh(const std::vector<float>& positions, const std::vector<uint16_t>& indices) {
  cMesh mesh;
  mesh.positions = positions;
  mesh.surface.indices = indices;
  mesh.surface.triangleCount = int32_t(indices.size() / 3);
  return mesh;
}

std::vector<cAdjacency> byPairs(const cMesh& mesh) {
  std::vector<cAdjacency> out;
  buildAdjacencyByPairs(mesh.positions.data(), int32_t(mesh.positions.size() / 3), mesh.surface, out);
  return out;
}

std::vector<cAdjacency> sorted(const cMesh& mesh) {
  std::vector<cAdjacency> out;
  buildAdjacencySorted(mesh.positions.data(), int32_t(mesh.positions.size() / 3), mesh.surface, out);
  return out;
}

void expectSameTables(const std::vector<cAdjacency>& expected, const std::vector<cAdjacency>& actual,
                      const char* what) {
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (size_t t = 0; t < expected.size(); ++t) {
    for (int e = 0; e < 3; ++e) {
      EXPECT_EQ(expected[t].neighbours[e], actual[t].neighbours[e]) << what << ": triangle " << t << " edge " << e;
    }
    EXPECT_EQ(actual[t].facing, 0xff) << what;
  }
}

TEST(EdgeAdjacency, SortedBuilderEqualsThePairSearchOnAwkwardMeshes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct cCase {
    const char* what;
    cMesh mesh;
  };
  const cCase cases[] = {
      // Four triangles on the edge (0,0,0)-(1,0,0): every one of them must name the highest other.
      {"fan of four on one edge",
       makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1},
                {0, 1, 2, 1, 0, 3, 0, 1, 4, 1, 0, 5})},
      // The same positions under different indices join; the reversed and the same direction too.
      {"split vertices, both directions",
       makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0},
                {0, 1, 2, 4, 3, 5, 6, 7, 8})},
      // A triangle with two equal corners has an edge from a point to itself, and an edge twice.
      {"degenerate and repeated",
       makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 1, 2, 1, 0, 2, 0, 1, 0})},
      // -0 equals +0 as a float; NaN equals nothing, itself included; index 9 is past the array.
      {"signed zero, NaN, bad index",
       makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, -0.0f, 0, -0.0f, nan, 0, 0, 0, 1, 0},
                {0, 1, 2, 1, 3, 5, 4, 1, 2, 2, 4, 1, 0, 9, 1, 9, 0, 2})},
  };
  for (const cCase& c : cases) expectSameTables(byPairs(c.mesh), sorted(c.mesh), c.what);

  // The fan, spelled out: edge 0 of triangles 0..2 names triangle 3, triangle 3 names triangle 2.
  const std::vector<cAdjacency> fan = sorted(cases[0].mesh);
  EXPECT_EQ(fan[0].neighbours[0], 3);
  EXPECT_EQ(fan[2].neighbours[0], 3);
  EXPECT_EQ(fan[3].neighbours[0], 2);
  EXPECT_EQ(fan[0].neighbours[1], -1);
}

TEST(EdgeAdjacency, SortedBuilderEqualsThePairSearchOnDenseRandomMeshes) {
  // Corners drawn from a 3 x 3 x 2 lattice: most edges are shared by many triangles, and corners
  // repeat under different indices.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<float> positions;
    for (int v = 0; v < 40; ++v) {
      positions.push_back(float(random() % 3));
      positions.push_back(float(random() % 3) * -0.5f);  // 0, -0.5, -1 (and -0 for 0)
      positions.push_back(float(random() % 2));
    }
    std::vector<uint16_t> indices;
    for (int i = 0; i < 3 * 150; ++i) indices.push_back(uint16_t(random() % 40));
    const cMesh mesh = makeMesh(positions, indices);
    expectSameTables(byPairs(mesh), sorted(mesh), "random lattice mesh");
  }
}

TEST(EdgeAdjacency, ClosedCubeWithSplitCornersHasEveryEdgeJoined) {
  cObject cube;
  buildCubeMesh(cube, 1.0f);
  cSurface& surface = cube.groups[0].surfaces[0];
  buildSurfaceAdjacency(cube.groups[0], surface);
  ASSERT_EQ(surface.adjacency.size(), 12u);
  for (size_t t = 0; t < 12; ++t) {
    for (int e = 0; e < 3; ++e) {
      const int32_t n = surface.adjacency[t].neighbours[e];
      ASSERT_GE(n, 0) << "triangle " << t << " edge " << e;
      // Symmetric: the neighbour names this triangle across one of its own edges.
      const int32_t* back = surface.adjacency[size_t(n)].neighbours;
      EXPECT_TRUE(back[0] == int32_t(t) || back[1] == int32_t(t) || back[2] == int32_t(t));
    }
  }
  // The two triangles of a face meet on the diagonal (edge 2-0 of the first, 0-1 of the second).
  EXPECT_EQ(surface.adjacency[0].neighbours[2], 1);
  EXPECT_EQ(surface.adjacency[1].neighbours[0], 0);
}

}  // namespace
