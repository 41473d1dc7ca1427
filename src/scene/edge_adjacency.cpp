// Edge adjacency by sorting. Every edge becomes a key made of its two end positions, as exact bit
// patterns (-0 folded into +0, so that equal floats give equal bits) with the smaller end first,
// so that an edge and its reverse meet. Sorting the keys puts every edge shared by several
// triangles into one run; within a run the edge of triangle t takes the highest triangle of the
// run other than t, which is what the pair search's last write leaves there.
#include "scene/edge_adjacency.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct cPoint {
  uint32_t bits[3];
};

struct cEdgeKey {
  cPoint low;
  cPoint high;
  int32_t triangle;
  uint8_t edge;
};

bool lessPoint(const cPoint& a, const cPoint& b) {
  if (a.bits[0] != b.bits[0]) return a.bits[0] < b.bits[0];
  if (a.bits[1] != b.bits[1]) return a.bits[1] < b.bits[1];
  return a.bits[2] < b.bits[2];
}

bool samePoint(const cPoint& a, const cPoint& b) {
  return a.bits[0] == b.bits[0] && a.bits[1] == b.bits[1] && a.bits[2] == b.bits[2];
}

bool sameEdge(const cEdgeKey& a, const cEdgeKey& b) { return samePoint(a.low, b.low) && samePoint(a.high, b.high); }

// False for a vertex outside the array or a NaN coordinate: such an edge equals no other.
bool pointOf(const float* positions, int32_t vertexCount, uint16_t index, cPoint& out) {
  if (index >= vertexCount) return false;
  for (int axis = 0; axis < 3; ++axis) {
    float value = positions[size_t(index) * 3 + size_t(axis)];
    if (std::isnan(value)) return false;
    if (value == 0.0f) value = 0.0f;  // -0 equals +0
    std::memcpy(&out.bits[axis], &value, sizeof value);
  }
  return true;
}

bool equalPositions(const float* positions, uint16_t a, uint16_t b) {
  const float* p = positions + size_t(a) * 3;
  const float* q = positions + size_t(b) * 3;
  return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

void resetTable(int32_t triangleCount, std::vector<cAdjacency>& out) {
  out.assign(size_t(std::max(triangleCount, 0)), cAdjacency{});
}

int32_t usableTriangles(const cSurface& surface) {
  return std::clamp(surface.triangleCount, 0, int32_t(surface.indices.size() / 3));
}

}  // namespace

void buildAdjacencyByPairs(const float* positions, int32_t vertexCount, const cSurface& surface,
                           std::vector<cAdjacency>& out) {
  resetTable(surface.triangleCount, out);
  const int32_t count = usableTriangles(surface);
  const uint16_t* idx = surface.indices.data();
  auto inRange = [&](uint16_t v) { return v < vertexCount; };
  for (int32_t k = 0; k < count; ++k) {
    for (int32_t m = k + 1; m < count; ++m) {
      for (int o = 0; o < 3; ++o) {
        const uint16_t ks = idx[k * 3 + o], ke = idx[k * 3 + (o + 1) % 3];
        if (!inRange(ks) || !inRange(ke)) continue;
        for (int w = 0; w < 3; ++w) {
          const uint16_t ms = idx[m * 3 + w], me = idx[m * 3 + (w + 1) % 3];
          if (!inRange(ms) || !inRange(me)) continue;
          const bool reversed = equalPositions(positions, ks, me) && equalPositions(positions, ke, ms);
          const bool same = equalPositions(positions, ks, ms) && equalPositions(positions, ke, me);
          if (reversed || same) {
            out[size_t(k)].neighbours[o] = m;
            out[size_t(m)].neighbours[w] = k;
          }
        }
      }
    }
  }
}

void buildAdjacencySorted(const float* positions, int32_t vertexCount, const cSurface& surface,
                          std::vector<cAdjacency>& out) {
  resetTable(surface.triangleCount, out);
  const int32_t count = usableTriangles(surface);
  std::vector<cEdgeKey> keys;
  keys.reserve(size_t(count) * 3);
  for (int32_t t = 0; t < count; ++t) {
    for (int e = 0; e < 3; ++e) {
      cEdgeKey key{};
      if (!pointOf(positions, vertexCount, surface.indices[size_t(t) * 3 + size_t(e)], key.low) ||
          !pointOf(positions, vertexCount, surface.indices[size_t(t) * 3 + size_t((e + 1) % 3)], key.high)) {
        continue;
      }
      if (lessPoint(key.high, key.low)) std::swap(key.low, key.high);
      key.triangle = t;
      key.edge = uint8_t(e);
      keys.push_back(key);
    }
  }
  std::sort(keys.begin(), keys.end(), [](const cEdgeKey& a, const cEdgeKey& b) {
    if (!samePoint(a.low, b.low)) return lessPoint(a.low, b.low);
    if (!samePoint(a.high, b.high)) return lessPoint(a.high, b.high);
    return a.triangle < b.triangle;
  });
  for (size_t first = 0; first < keys.size();) {
    size_t end = first + 1;
    while (end < keys.size() && sameEdge(keys[first], keys[end])) ++end;
    // The run is sorted by triangle: the highest is last, the next distinct one below it.
    const int32_t highest = keys[end - 1].triangle;
    int32_t second = -1;
    for (size_t i = end - 1; i > first; --i) {
      if (keys[i - 1].triangle != highest) {
        second = keys[i - 1].triangle;
        break;
      }
    }
    for (size_t i = first; i < end; ++i) {
      const int32_t t = keys[i].triangle;
      out[size_t(t)].neighbours[keys[i].edge] = t != highest ? highest : second;
    }
    first = end;
  }
}

void buildSurfaceAdjacency(const cMeshGroup& group, cSurface& surface) {
  const int32_t vertices = std::min(group.vertexCount, int32_t(group.positions.size() / 3));
  buildAdjacencySorted(group.positions.data(), vertices, surface, surface.adjacency);
}
