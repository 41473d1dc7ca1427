// Atlas packing, sample placement and sample weighing for the lightmap baker.
#include "bake/lightmap_atlas.h"

#include <algorithm>
#include <cmath>

namespace {

void midpoint(const float a[3], const float b[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = (a[i] + b[i]) / 2.0f;
}

void pushView(const float eye[3], const float target[3], int angle, std::vector<cSampleView>& out) {
  cSampleView view;
  std::copy(eye, eye + 3, view.eye);
  std::copy(target, target + 3, view.target);
  view.angle = angle;
  out.push_back(view);
}

void setCorner(int32_t* corner, int32_t x, int32_t y, int lmSize) {
  corner[0] = x;
  corner[1] = y;
  corner[2] = 0;
  corner[3] = lmSize;
}

}  // namespace

int atlasCellSize(int triangles, int lmSize) {
  float v = std::sqrt((float(triangles) + 1.0f) * 0.5f);
  const float half = v * 0.5f;
  if (half != std::floor(half)) v += 1.0f;
  const int cells = std::max(1, int(v));
  return lmSize / cells;
}

void packAtlas(int triangles, int lmSize, std::vector<int32_t>& coords) {
  coords.assign(size_t(std::max(0, triangles)) * 12, 0);
  // A pair's triangles span their legs plus one pixel, so with legs of a whole cell a row held
  // one cell fewer than there are cells across and the last rows fell outside the lightmap: the
  // legs are one pixel shorter, and a row ends when the next cell would not fit whole: c cells
  // fit across and c rows up.
  const int32_t a = std::max(1, atlasCellSize(triangles, lmSize) - 1);
  int32_t x = 0, yLow = 1, yHigh = a + 1;
  for (int t = 0; t < triangles; ++t) {
    int32_t* c = &coords[size_t(t) * 12];
    if (t % 2 == 0) {
      setCorner(c, x, yHigh, lmSize);
      setCorner(c + 4, x + a + 1, yHigh, lmSize);
      setCorner(c + 8, x, yHigh - a - 1, lmSize);
      x += 1;
    } else {
      setCorner(c, x + a, yLow, lmSize);
      setCorner(c + 4, x, yLow, lmSize);
      setCorner(c + 8, x + a, yHigh, lmSize);
      x += a;
      if (x + a + 1 > lmSize) {
        yLow += a;
        yHigh += a;
        x = 0;
      }
    }
  }
}

void insetAtlas(std::vector<int32_t>& coords) {
  static const int32_t kEven[3][2] = {{1, -1}, {-2, -1}, {1, 2}};
  static const int32_t kOdd[3][2] = {{-1, 1}, {1, 1}, {-1, -1}};
  for (size_t t = 0; t * 12 + 12 <= coords.size(); ++t) {
    const int32_t(*shift)[2] = t % 2 == 0 ? kEven : kOdd;
    for (int corner = 0; corner < 3; ++corner) {
      coords[t * 12 + size_t(corner) * 4] += shift[corner][0];
      coords[t * 12 + size_t(corner) * 4 + 1] += shift[corner][1];
    }
  }
}

int64_t viewsPerTriangle(int depth) {
  const int d = std::max(1, depth);
  int64_t power = 1;
  for (int i = 0; i < d && power < (int64_t(1) << 40); ++i) power *= 4;
  return power - 1;
}

void appendTriangleViews(const float p0[3], const float p1[3], const float p2[3], const float target[3], int angle,
                         int depth, std::vector<cSampleView>& out) {
  pushView(p0, target, angle, out);
  pushView(p1, target, angle, out);
  pushView(p2, target, angle, out);
  if (depth - 1 < 1) return;
  float m01[3], m02[3], m12[3];
  midpoint(p0, p1, m01);
  midpoint(p0, p2, m02);
  midpoint(p1, p2, m12);
  appendTriangleViews(p0, m01, m02, target, angle, depth - 1, out);
  appendTriangleViews(p1, m12, m01, target, angle, depth - 1, out);
  appendTriangleViews(p2, m02, m12, target, angle, depth - 1, out);
  appendTriangleViews(m01, m12, m02, target, angle, depth - 1, out);
}

void viewRotationAngles(const float view[16], float degrees[3]) {
  // Rx(a) Ry(b) Rz(c) has sin b in row 0, column 2; -sin a cos b and cos a cos b below it;
  // cos b cos c and -cos b sin c to its left. Element (row r, column c) is view[c * 4 + r].
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  const double sinB = std::clamp(double(view[8]), -1.0, 1.0);
  double a = 0.0, c = 0.0;
  if (std::fabs(sinB) < 0.99999) {
    a = std::atan2(-double(view[9]), double(view[10]));
    c = std::atan2(-double(view[4]), double(view[0]));
  } else {
    // cos b = 0: row 1 holds sin and cos of a + c (or c - a); c = 0 takes the whole turn in a.
    a = std::atan2(sinB * double(view[1]), double(view[5]));
  }
  degrees[0] = float(a * kDegrees);
  degrees[1] = float(std::asin(sinB) * kDegrees);
  degrees[2] = float(c * kDegrees);
}

void weighSample(const double average[3], int darkLevel, float litPower, uint8_t out[3]) {
  const bool lit = average[0] > darkLevel || average[1] > darkLevel || average[2] > darkLevel;
  for (int i = 0; i < 3; ++i) {
    const double value = lit ? average[i] * double(litPower) : average[i];
    out[i] = uint8_t(std::clamp(value, 0.0, 255.0));
  }
}

void dilateLightmap(std::vector<uint8_t>& rgba, int size, int texels, uint8_t* rgb) {
  // Alpha marks what a texel holds: 255 painted, r + 1 filled in round r (r < texels <= 254),
  // 0 nothing yet. A round reads only texels filled before it.
  const int rounds = std::clamp(texels, 0, 254);
  for (int round = 0; round < rounds; ++round) {
    const uint8_t mark = uint8_t(round + 1);
    bool filledAny = false;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        uint8_t* texel = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
        if (texel[3] != 0) continue;
        int sum[3] = {}, count = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= size || ny >= size) continue;
            const uint8_t* n = &rgba[(size_t(ny) * size_t(size) + size_t(nx)) * 4];
            if (n[3] == 0 || n[3] == mark) continue;
            for (int i = 0; i < 3; ++i) sum[i] += n[i];
            ++count;
          }
        }
        if (count == 0) continue;
        for (int i = 0; i < 3; ++i) texel[i] = uint8_t((sum[i] + count / 2) / count);
        texel[3] = mark;
        filledAny = true;
      }
    }
    if (!filledAny) break;
  }
  for (size_t i = 0, n = size_t(size) * size_t(size); i < n; ++i) {
    for (int c = 0; c < 3; ++c) rgb[i * 3 + size_t(c)] = rgba[i * 4 + size_t(c)];
  }
}

void paintSubTriangles(const int32_t a[2], const int32_t b[2], const int32_t c[2], int depth, int32_t& counter,
                       std::vector<cPaintedVertex>& out) {
  out.push_back({a[0], a[1], counter});
  out.push_back({b[0], b[1], counter + 1});
  out.push_back({c[0], c[1], counter + 2});
  counter += 3;
  if (depth - 1 <= 0) return;
  const int32_t ab[2] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
  const int32_t ac[2] = {(a[0] + c[0]) / 2, (a[1] + c[1]) / 2};
  const int32_t bc[2] = {(b[0] + c[0]) / 2, (b[1] + c[1]) / 2};
  paintSubTriangles(a, ab, ac, depth - 1, counter, out);
  paintSubTriangles(b, bc, ab, depth - 1, counter, out);
  paintSubTriangles(c, ac, bc, depth - 1, counter, out);
  paintSubTriangles(ab, bc, ac, depth - 1, counter, out);
}
