#include "scene/frustum.h"

#include <GL/gl.h>

namespace {

double planeSide(const float plane[4], const float p[3]) {
  return double(plane[0]) * p[0] + double(plane[1]) * p[1] + double(plane[2]) * p[2] + plane[3];
}

}  // namespace

void frustumFromMatrices(const double projection[16], const double modelview[16], float planes[24]) {
  // clip = projection x modelview, column-major as GL stores them; row r of clip is
  // (clip[r], clip[4 + r], clip[8 + r], clip[12 + r]).
  double clip[16];
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += projection[k * 4 + row] * modelview[column * 4 + k];
      clip[column * 4 + row] = sum;
    }
  }
  // W - X, W + X, W + Y, W - Y, W - Z, W + Z
  static constexpr int kRow[6] = {0, 0, 1, 1, 2, 2};
  static constexpr double kSign[6] = {-1.0, 1.0, 1.0, -1.0, -1.0, 1.0};
  for (int plane = 0; plane < 6; ++plane) {
    for (int c = 0; c < 4; ++c) {
      planes[plane * 4 + c] = float(clip[c * 4 + 3] + kSign[plane] * clip[c * 4 + kRow[plane]]);
    }
  }
}

void extractFrustum(cEngine& engine) {
  double projection[16];
  double modelview[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  frustumFromMatrices(projection, modelview, engine.frustum);
}

bool pointInFrustum(const float planes[24], const float point[3]) {
  for (int plane = 0; plane < 6; ++plane) {
    if (planeSide(planes + plane * 4, point) <= 0.0) return false;
  }
  return true;
}

bool boxInFrustum(const float planes[24], const float corners[8][3]) {
  for (int plane = 0; plane < 6; ++plane) {
    int outside = 0;
    for (int c = 0; c < 8; ++c) {
      if (planeSide(planes + plane * 4, corners[c]) <= 0.0) ++outside;
    }
    if (outside == 8) return false;
  }
  return true;
}
