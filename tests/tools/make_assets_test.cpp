// The generated shapes as the engine imports them from the built data directory: their sizes,
// the winding of every triangle, texture coordinates, and nothing degenerate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/file_bytes.h"
#include "entities/skybox.h"
#include "render/image_decode.h"
#include "scene/obj_import.h"

namespace {

struct cVector {
  double x = 0, y = 0, z = 0;
};

cVector minus(cVector a, cVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
cVector cross(cVector a, cVector b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(cVector a, cVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

cVector vertex(const cMeshGroup& group, uint16_t index) {
  const float* p = &group.positions[size_t(index) * 3];
  return {p[0], p[1], p[2]};
}

// Where "outside" starts for a point on the shape: the centre for the closed shapes, the middle
// of the tube for the torus, straight below for the plane.
using InsideOf = cVector (*)(cVector);
cVector origin(cVector) { return {}; }
cVector tubeCentre(cVector p) {
  const double r = std::hypot(p.x, p.z);
  return {0.75 * p.x / r, 0.0, 0.75 * p.z / r};
}
cVector below(cVector p) { return {p.x, p.y - 1.0, p.z}; }

TEST(GeneratedShapes, UnitSizedCounterClockwiseOutsideAndTextured) {
  const struct {
    const char* name;
    cVector low, high;
    InsideOf inside;
  } shapes[] = {
      {"sphere", {-1, -1, -1}, {1, 1, 1}, origin},     {"plane", {-1, 0, -1}, {1, 0, 1}, below},
      {"cylinder", {-1, -1, -1}, {1, 1, 1}, origin},   {"cone", {-1, -1, -1}, {1, 1, 1}, origin},
      {"torus", {-1, -0.25, -1}, {1, 0.25, 1}, tubeCentre},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string path = std::string(KALVERO_BINARY_DIR) + "/Data/" + shape.name + ".obj";
    cObject object;
    ASSERT_TRUE(importObjFile(object, path.c_str()));
    ASSERT_EQ(object.groupCount, 1);
    const cMeshGroup& group = object.groups[0];
    ASSERT_EQ(group.surfaceCount, 1);
    ASSERT_EQ(group.vertexCount, group.texCoordCount);

    cVector low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (int v = 0; v < group.vertexCount; ++v) {
      const cVector p = vertex(group, uint16_t(v));
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
      for (int k = 0; k < 2; ++k) {
        const float t = group.texCoords[size_t(v) * 2 + size_t(k)];
        ASSERT_TRUE(t >= 0.0f && t <= 1.0f) << "vertex " << v << " coordinate " << t;
      }
    }
    constexpr double kSlack = 1e-4;  // the files hold four decimals
    EXPECT_NEAR(low.x, shape.low.x, kSlack);
    EXPECT_NEAR(low.y, shape.low.y, kSlack);
    EXPECT_NEAR(low.z, shape.low.z, kSlack);
    EXPECT_NEAR(high.x, shape.high.x, kSlack);
    EXPECT_NEAR(high.y, shape.high.y, kSlack);
    EXPECT_NEAR(high.z, shape.high.z, kSlack);

    const cSurface& surface = group.surfaces[0];
    ASSERT_GT(surface.triangleCount, 0);
    for (int t = 0; t < surface.triangleCount; ++t) {
      const cVector a = vertex(group, surface.indices[size_t(t) * 3]);
      const cVector b = vertex(group, surface.indices[size_t(t) * 3 + 1]);
      const cVector c = vertex(group, surface.indices[size_t(t) * 3 + 2]);
      const cVector normal = cross(minus(b, a), minus(c, a));  // front side of a counter-clockwise triangle
      ASSERT_GT(dot(normal, normal), 1e-10) << "triangle " << t << " is degenerate";
      const cVector centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
      ASSERT_GT(dot(normal, minus(centroid, shape.inside(centroid))), 0.0) << "triangle " << t << " faces inward";
    }
  }
}

cImage generatedImage(const std::string& name) {
  std::vector<uint8_t> bytes;
  cImage image;
  EXPECT_TRUE(readFileBytes((std::string(KALVERO_BINARY_DIR) + "/Data/" + name + ".png").c_str(), bytes)) << name;
  EXPECT_TRUE(decodePng(bytes.data(), bytes.size(), image)) << name;
  return image;
}

// The largest channel difference between two pixels of RGB images.
int channelStep(const cImage& a, int ax, int ay, const cImage& b, int bx, int by) {
  int step = 0;
  for (int c = 0; c < 3; ++c) {
    const int pa = a.pixels[(size_t(ay) * size_t(a.width) + size_t(ax)) * 3 + size_t(c)];
    const int pb = b.pixels[(size_t(by) * size_t(b.width) + size_t(bx)) * 3 + size_t(c)];
    step = std::max(step, std::abs(pa - pb));
  }
  return step;
}

bool sameCorner(const int* a, const int* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

int cornerIndex(int face, const int* point) {
  for (int k = 0; k < 4; ++k) {
    if (sameCorner(kSkyboxFaceCorners[face][k], point)) return k;
  }
  return -1;
}

// Every edge of the dusk sky box, walked on both faces that share it as the sky box draws them:
// the pixels along it are the same on both sides, so no corner of the box shows.
TEST(GeneratedSkies, DuskFacesMeetWithoutSeams) {
  static const char* const kFaces[6] = {"top", "bottom", "left", "right", "back", "front"};
  static const int kTexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};  // of the corners, in order
  cImage images[6];
  for (int face = 0; face < 6; ++face) {
    images[face] = generatedImage(std::string("dusk_") + kFaces[face]);
    ASSERT_EQ(images[face].components, 3);
    ASSERT_EQ(images[face].width, images[0].width);
    ASSERT_EQ(images[face].height, images[0].width);
  }
  const int last = images[0].width - 1;
  int edges = 0;
  for (int face = 0; face < 6; ++face) {
    for (int k = 0; k < 4; ++k) {
      const int* from = kSkyboxFaceCorners[face][k];
      const int* to = kSkyboxFaceCorners[face][(k + 1) % 4];
      for (int other = 0; other < 6; ++other) {
        const int m = other == face ? -1 : cornerIndex(other, from), n = m < 0 ? -1 : cornerIndex(other, to);
        if (n < 0) continue;
        ++edges;
        SCOPED_TRACE(std::string(kFaces[face]) + " meets " + kFaces[other]);
        int worst = 0;
        for (int i = 0; i <= last; ++i) {
          // Texture points along the edge; rows are stored bottom first, so t picks the row.
          auto at = [&](int a, int b, int axis) { return kTexCoords[a][axis] * (last - i) + kTexCoords[b][axis] * i; };
          worst = std::max(worst, channelStep(images[face], at(k, (k + 1) % 4, 0), at(k, (k + 1) % 4, 1),
                                              images[other], at(m, n, 0), at(m, n, 1)));
        }
        EXPECT_LE(worst, 1);
      }
    }
  }
  EXPECT_EQ(edges, 24);  // each of the cube's 12 edges from both sides
}

// The space scene's sky cube shows the whole "sky" image on every face, turned every way: its
// border must be one colour all round for the faces to meet without seams.
TEST(GeneratedSkies, SpaceSkyBorderIsOneColourAllRound) {
  const cImage sky = generatedImage("sky");
  ASSERT_EQ(sky.components, 3);
  const int w = sky.width, h = sky.height;
  int worst = 0;
  for (int i = 0; i < w; ++i) {
    worst = std::max({worst, channelStep(sky, i, 0, sky, 0, 0), channelStep(sky, i, h - 1, sky, 0, 0)});
  }
  for (int j = 0; j < h; ++j) {
    worst = std::max({worst, channelStep(sky, 0, j, sky, 0, 0), channelStep(sky, w - 1, j, sky, 0, 0)});
  }
  EXPECT_LE(worst, 2);
}

}  // namespace
