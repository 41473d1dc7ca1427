#include <gtest/gtest.h>

#include "scene/frustum.h"

namespace {

// An orthographic box x, y in [-1, 1], z in [-10, -1] (camera looking down -z).
void orthoPlanes(float planes[24]) {
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const double n = 1.0, f = 10.0;
  const double ortho[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2 / (f - n), 0, 0, 0, -(f + n) / (f - n), 1};
  frustumFromMatrices(ortho, identity, planes);
}

TEST(Frustum, PlanesComeInRightLeftBottomTopFarNearOrder) {
  float planes[24];
  orthoPlanes(planes);
  // Each plane's inner side contains the centre; a point just beyond its own face is outside
  // that plane only.
  const float beyond[6][3] = {{1.5f, 0, -5}, {-1.5f, 0, -5}, {0, -1.5f, -5}, {0, 1.5f, -5}, {0, 0, -11}, {0, 0, -0.5f}};
  for (int plane = 0; plane < 6; ++plane) {
    const float* p = planes + plane * 4;
    const float* q = beyond[plane];
    EXPECT_LT(p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3], 0.0f) << plane;
    EXPECT_GT(p[0] * 0 + p[1] * 0 + p[2] * -5 + p[3], 0.0f) << plane;
  }
}

TEST(Frustum, PointsOnAPlaneAreOutside) {
  float planes[24];
  orthoPlanes(planes);
  const float centre[3] = {0, 0, -5};
  const float onRight[3] = {1, 0, -5};
  const float onNear[3] = {0, 0, -1};
  EXPECT_TRUE(pointInFrustum(planes, centre));
  EXPECT_FALSE(pointInFrustum(planes, onRight));
  EXPECT_FALSE(pointInFrustum(planes, onNear));
}

TEST(Frustum, BoxesAreCulledOnlyWhenOnePlaneHasEveryCornerOutside) {
  float planes[24];
  orthoPlanes(planes);
  auto box = [](float x0, float x1, float corners[8][3]) {
    for (int c = 0; c < 8; ++c) {
      corners[c][0] = (c & 1) ? x1 : x0;
      corners[c][1] = (c & 2) ? 0.5f : -0.5f;
      corners[c][2] = (c & 4) ? -4.0f : -6.0f;
    }
  };
  float corners[8][3];
  box(0.9f, 5.0f, corners);  // straddles the right plane
  EXPECT_TRUE(boxInFrustum(planes, corners));
  box(1.0f, 5.0f, corners);  // touches it from outside
  EXPECT_FALSE(boxInFrustum(planes, corners));
  // One corner inside, the other seven spread outside different planes: still inside.
  float spread[8][3] = {{0, 0, -5}, {5, 0, -5}, {-5, 0, -5}, {0, 5, -5}, {0, -5, -5}, {0, 0, -20}, {0, 0, 5}, {5, 5, 5}};
  EXPECT_TRUE(boxInFrustum(planes, spread));
}

}  // namespace
