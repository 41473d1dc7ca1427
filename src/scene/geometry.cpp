// Normals and tangents in time linear in the mesh size. Each vertex's average is built by one
// walk over the triangles in surface and triangle order, adding a triangle once per distinct
// vertex it uses: the same sums, in the same order, as visiting every triangle for every vertex.
#include "scene/geometry.h"

#include <cmath>

namespace {

struct cVec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

cVec3 load(const std::vector<float>& values, size_t index) {
  return {values[index * 3], values[index * 3 + 1], values[index * 3 + 2]};
}

void store(std::vector<float>& values, size_t index, const cVec3& v) {
  values[index * 3] = v.x;
  values[index * 3 + 1] = v.y;
  values[index * 3 + 2] = v.z;
}

cVec3 operator-(const cVec3& a, const cVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
cVec3 operator+(const cVec3& a, const cVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
cVec3 operator*(const cVec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
cVec3 cross(const cVec3& a, const cVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const cVec3& a, const cVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

cVec3 normalised(const cVec3& v) {
  const float length = std::sqrt(dot(v, v));
  return length != 0.0f ? v * (1.0f / length) : v;
}

// True when corner c of the triangle is the first corner holding its vertex.
bool firstCornerOfVertex(const uint16_t* corners, int c) {
  for (int earlier = 0; earlier < c; ++earlier) {
    if (corners[earlier] == corners[c]) return false;
  }
  return true;
}

void computeFaceNormals(cMeshGroup& group, bool clockwise) {
  for (cSurface& surface : group.surfaces) {
    for (int32_t t = 0; t < surface.triangleCount; ++t) {
      const uint16_t* corners = &surface.indices[size_t(t) * 3];
      const cVec3 a = load(group.positions, corners[0]);
      const cVec3 b = load(group.positions, corners[1]);
      const cVec3 c = load(group.positions, corners[2]);
      cVec3 n = normalised(cross(b - a, c - a));
      if (clockwise) n = n * -1.0f;
      store(surface.faceNormals, size_t(t), n);
    }
  }
}

void averageFaceNormals(cMeshGroup& group, std::vector<int32_t>& uses) {
  std::fill(group.normals.begin(), group.normals.end(), 0.0f);
  uses.assign(size_t(group.vertexCount), 0);
  for (const cSurface& surface : group.surfaces) {
    for (int32_t t = 0; t < surface.triangleCount; ++t) {
      const uint16_t* corners = &surface.indices[size_t(t) * 3];
      const cVec3 n = load(surface.faceNormals, size_t(t));
      for (int c = 0; c < 3; ++c) {
        if (!firstCornerOfVertex(corners, c)) continue;
        store(group.normals, corners[c], load(group.normals, corners[c]) + n);
        uses[corners[c]] += 1;
      }
    }
  }
  // A vertex no triangle uses is never drawn; it keeps a zero normal.
  for (int32_t v = 0; v < group.vertexCount; ++v) {
    if (uses[size_t(v)] > 0) store(group.normals, size_t(v), load(group.normals, size_t(v)) * (1.0f / float(uses[size_t(v)])));
  }
}

float texCoord(const cMeshGroup& group, size_t vertex, int component) {
  return vertex < size_t(group.texCoordCount) ? group.texCoords[vertex * 2 + size_t(component)] : 0.0f;
}

// The tangent basis at corner B of a triangle, with A the corner before it and C the one after.
void cornerBasis(const cMeshGroup& group, uint16_t a, uint16_t b, uint16_t c, bool clockwise, cVec3& tangent,
                 cVec3& binormal) {
  const cVec3 e1 = load(group.positions, a) - load(group.positions, b);
  const cVec3 e2 = load(group.positions, c) - load(group.positions, b);
  const float ub = texCoord(group, b, 0), vb = texCoord(group, b, 1);
  tangent = e1 * (texCoord(group, c, 1) - vb) - e2 * (texCoord(group, a, 1) - vb);
  binormal = e1 * (texCoord(group, c, 0) - ub) - e2 * (texCoord(group, a, 0) - ub);
  tangent = normalised(tangent) * -1.0f;
  binormal = normalised(binormal);
  if (clockwise) {
    tangent = tangent * -1.0f;
    binormal = binormal * -1.0f;
  }
  if (dot(load(group.normals, b), cross(tangent, binormal)) < 0.0f) {
    tangent = tangent * -1.0f;
    binormal = binormal * -1.0f;
  }
}

void fillCornerScratch(cMeshGroup& group, cSurface& surface, bool clockwise) {
  surface.tangentScratch.assign(size_t(surface.triangleCount) * 9, 0.0f);
  surface.binormalScratch.assign(size_t(surface.triangleCount) * 9, 0.0f);
  for (int32_t t = 0; t < surface.triangleCount; ++t) {
    const uint16_t* i = &surface.indices[size_t(t) * 3];
    // (A, B, C) = (i0, i1, i2), (i1, i2, i0), (i2, i0, i1) fill corners 1, 2 and 0.
    static constexpr int kOrder[3][4] = {{0, 1, 2, 1}, {1, 2, 0, 2}, {2, 0, 1, 0}};
    for (const auto& order : kOrder) {
      cVec3 tangent, binormal;
      cornerBasis(group, i[order[0]], i[order[1]], i[order[2]], clockwise, tangent, binormal);
      store(surface.tangentScratch, size_t(t) * 3 + size_t(order[3]), tangent);
      store(surface.binormalScratch, size_t(t) * 3 + size_t(order[3]), binormal);
    }
  }
}

void averageCornerBases(cMeshGroup& group, std::vector<int32_t>& uses) {
  group.tangents.assign(size_t(group.vertexCount) * 3, 0.0f);
  group.binormals.assign(size_t(group.vertexCount) * 3, 0.0f);
  uses.assign(size_t(group.vertexCount), 0);
  for (const cSurface& surface : group.surfaces) {
    for (int32_t t = 0; t < surface.triangleCount; ++t) {
      const uint16_t* corners = &surface.indices[size_t(t) * 3];
      for (int c = 0; c < 3; ++c) {
        if (!firstCornerOfVertex(corners, c)) continue;
        const size_t v = corners[c];
        store(group.tangents, v, load(group.tangents, v) + load(surface.tangentScratch, size_t(t) * 3 + size_t(c)));
        store(group.binormals, v, load(group.binormals, v) + load(surface.binormalScratch, size_t(t) * 3 + size_t(c)));
        uses[v] += 1;
      }
    }
  }
  for (int32_t v = 0; v < group.vertexCount; ++v) {
    if (uses[size_t(v)] == 0) continue;
    const float inverse = 1.0f / float(uses[size_t(v)]);
    store(group.tangents, size_t(v), load(group.tangents, size_t(v)) * inverse);
    store(group.binormals, size_t(v), load(group.binormals, size_t(v)) * inverse);
  }
}

}  // namespace

void computeVertexNormals(cObject& object) {
  const bool clockwise = object.frontFace == GL_CW;
  // Kept between calls: deforms recompute normals at every step, and the engine draws on one thread.
  static std::vector<int32_t> uses;
  for (cMeshGroup& group : object.groups) {
    computeFaceNormals(group, clockwise);
    averageFaceNormals(group, uses);
  }
  computeTangents(object, false);
}

void computeTangents(cObject& object, bool force) {
  if (!force && !(object.engine && object.engine->normalMaps && object.hasNormalMaps)) return;
  const bool clockwise = object.frontFace == GL_CW;
  std::vector<int32_t> uses;
  for (cMeshGroup& group : object.groups) {
    for (cSurface& surface : group.surfaces) fillCornerScratch(group, surface, clockwise);
    averageCornerBases(group, uses);
    for (cSurface& surface : group.surfaces) {
      std::vector<float>().swap(surface.tangentScratch);
      std::vector<float>().swap(surface.binormalScratch);
    }
  }
  reuploadBuffers(object, 3);
}
