// The baker's arithmetic: atlas cells and corners, where the sample views stand, how a view
// becomes a sample colour, and that painting takes the samples at the points they were taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bake/lightmap_atlas.h"

namespace {

TEST(LightmapAtlasTest, CellSizeFollowsTheTriangleCount) {
  const struct {
    int triangles, lmSize, cell;
  } cases[] = {
      {1, 256, 128},  // v = 1, v / 2 has a fraction: two cells across
      {7, 256, 128},  // v = 2, v / 2 = 1 has none: still two
      {2, 256, 128}, {12, 256, 85}, {17, 256, 64}, {1, 100, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(atlasCellSize(c.triangles, c.lmSize), c.cell) << c.triangles << " triangles on " << c.lmSize;
  }
}

TEST(LightmapAtlasTest, PairsShareACellAndTheInsetPullsCornersInside) {
  std::vector<int32_t> coords;
  packAtlas(3, 256, coords);
  ASSERT_EQ(coords.size(), 36u);
  // Cells 128 apart, legs 127 (+ 1): two cells side by side.
  const std::vector<int32_t> packed = {
      0,   128, 0, 256, 128, 128, 0, 256, 0,   0,   0, 256,  // even: upper-left half of cell 0
      128, 1,   0, 256, 1,   1,   0, 256, 128, 128, 0, 256,  // odd: lower-right half
      128, 128, 0, 256, 256, 128, 0, 256, 128, 0,   0, 256,  // cell 1, beside it
  };
  EXPECT_EQ(coords, packed);
  insetAtlas(coords);
  const std::vector<int32_t> inset = {
      1,   127, 0, 256, 126, 127, 0, 256, 1,   2,   0, 256,
      127, 2,   0, 256, 2,   2,   0, 256, 127, 127, 0, 256,
      129, 127, 0, 256, 254, 127, 0, 256, 129, 2,   0, 256,
  };
  EXPECT_EQ(coords, inset);
}

TEST(LightmapAtlasTest, EveryTriangleLiesInsideTheLightmap) {
  for (int lmSize : {64, 100, 256, 1024}) {
    for (int triangles = 1; triangles <= 400; ++triangles) {
      std::vector<int32_t> coords;
      packAtlas(triangles, lmSize, coords);
      for (size_t i = 0; i < coords.size(); i += 4) {
        ASSERT_TRUE(coords[i] >= 0 && coords[i] <= lmSize && coords[i + 1] >= 0 && coords[i + 1] <= lmSize)
            << triangles << " triangles on " << lmSize << ": corner " << i / 4 << " at " << coords[i] << ", "
            << coords[i + 1];
      }
    }
  }
}

TEST(LightmapAtlasTest, DepthOneTakesTheThreeCornersAndDeeperLevelsTheirSubTriangles) {
  const float p0[3] = {0, 0, 0}, p1[3] = {8, 0, 0}, p2[3] = {0, 8, 0}, target[3] = {0, 0, 100};
  for (int depth : {1, 0, -3}) {  // below 1 bakes at depth 1
    std::vector<cSampleView> views;
    appendTriangleViews(p0, p1, p2, target, 90, std::max(1, depth), views);
    ASSERT_EQ(views.size(), 3u) << depth;
    EXPECT_EQ(views[1].eye[0], 8.0f);
    EXPECT_EQ(views[2].eye[1], 8.0f);
    EXPECT_EQ(views[0].target[2], 100.0f);
    EXPECT_EQ(views[0].angle, 90);
    EXPECT_EQ(viewsPerTriangle(depth), 3);
  }
  EXPECT_EQ(viewsPerTriangle(2), 15);
  EXPECT_EQ(viewsPerTriangle(3), 63);

  // Painting at depth 3 walks the same points in the same order: with lightmap corners equal to
  // the world corners (even, so integer midpoints are exact), painted vertex k stands where view
  // k was taken.
  std::vector<cSampleView> views;
  appendTriangleViews(p0, p1, p2, target, 120, 3, views);
  ASSERT_EQ(int64_t(views.size()), viewsPerTriangle(3));
  std::vector<cPaintedVertex> painted;
  const int32_t a[2] = {0, 0}, b[2] = {8, 0}, c[2] = {0, 8};
  int32_t counter = 0;
  paintSubTriangles(a, b, c, 3, counter, painted);
  ASSERT_EQ(painted.size(), views.size());
  EXPECT_EQ(counter, 63);
  for (size_t k = 0; k < views.size(); ++k) {
    EXPECT_EQ(painted[k].sample, int32_t(k));
    EXPECT_EQ(float(painted[k].x), views[k].eye[0]) << k;
    EXPECT_EQ(float(painted[k].y), views[k].eye[1]) << k;
  }
}

TEST(LightmapAtlasTest, PaintedMidpointsTruncate) {
  std::vector<cPaintedVertex> painted;
  const int32_t a[2] = {0, 0}, b[2] = {5, 0}, c[2] = {0, -5};
  int32_t counter = 0;
  paintSubTriangles(a, b, c, 2, counter, painted);
  ASSERT_EQ(painted.size(), 15u);
  // (a, ab, ac): ab = (2, 0), ac = (0, -2) toward zero.
  EXPECT_EQ(painted[4].x, 2);
  EXPECT_EQ(painted[5].y, -2);
}

TEST(LightmapAtlasTest, SamplesBrighterThanTheDarkLevelAreMultiplied) {
  const struct {
    double average[3];
    int darkLevel;
    float litPower;
    uint8_t out[3];
  } cases[] = {
      {{1, 1, 1}, 1, 4.0f, {1, 1, 1}},      // not above the dark level: unchanged
      {{2, 1, 1}, 1, 4.0f, {8, 4, 4}},      // one channel above: all three multiplied
      {{100, 0, 0}, 1, 4.0f, {255, 0, 0}},  // clamped
      {{2.9, 0.5, 0}, 1, 4.0f, {11, 2, 0}}, // truncated
      {{5, 5, 5}, 5, 4.0f, {5, 5, 5}},
      {{5, 5, 5}, 4, 0.5f, {2, 2, 2}},
  };
  for (const auto& c : cases) {
    uint8_t out[3] = {};
    weighSample(c.average, c.darkLevel, c.litPower, out);
    EXPECT_EQ(out[0], c.out[0]);
    EXPECT_EQ(out[1], c.out[1]);
    EXPECT_EQ(out[2], c.out[2]);
  }
}

}  // namespace
