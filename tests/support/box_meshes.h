// Meshes built in code for tests of code that reads object geometry: axis-aligned boxes with four
// vertices per face (split corners, as the model files give them), face normals filled in,
// triangles counter-clockwise seen from outside. A face mask leaves faces out for open meshes.
#pragma once

#include <cstdint>
#include <cstring>

#include "scene/object.h"

enum BoxFace : unsigned {
  kBoxPlusX = 1, kBoxMinusX = 2, kBoxPlusY = 4, kBoxMinusY = 8, kBoxPlusZ = 16, kBoxMinusZ = 32
};
constexpr unsigned kAllBoxFaces = 63;

// One group, one surface: the faces of the box lo..hi in model space that `faces` selects.
inline void buildBoxMesh(cObject& object, const float lo[3], const float hi[3], unsigned faces = kAllBoxFaces) {
  // Per face: the axis of its normal, its sign, and the two in-plane axes with u x v = normal
  // (swapped on the minus faces), so corners (0,0) (1,0) (1,1) (0,1) run counter-clockwise.
  struct cSide {
    unsigned bit;
    int axis, u, v;
    float sign;
  };
  static const cSide kSides[6] = {{kBoxPlusX, 0, 1, 2, 1},  {kBoxMinusX, 0, 2, 1, -1}, {kBoxPlusY, 1, 2, 0, 1},
                                  {kBoxMinusY, 1, 0, 2, -1}, {kBoxPlusZ, 2, 0, 1, 1},  {kBoxMinusZ, 2, 1, 0, -1}};
  static const int kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  int count = 0;
  for (const cSide& side : kSides) count += (faces & side.bit) ? 1 : 0;
  setGroupCount(object, 1);
  cMeshGroup& group = object.groups[0];
  setVertexCount(group, count * 4);
  setTexCoordCount(group, count * 4);
  setSurfaceCount(group, 1);
  cSurface& surface = group.surfaces[0];
  setTriangleCount(surface, count * 2);
  int f = 0;
  for (const cSide& side : kSides) {
    if (!(faces & side.bit)) continue;
    for (int c = 0; c < 4; ++c) {
      float* p = &group.positions[size_t(f * 4 + c) * 3];
      p[side.axis] = side.sign > 0 ? hi[side.axis] : lo[side.axis];
      p[side.u] = kCorners[c][0] ? hi[side.u] : lo[side.u];
      p[side.v] = kCorners[c][1] ? hi[side.v] : lo[side.v];
      float* n = &group.normals[size_t(f * 4 + c) * 3];
      n[side.axis] = side.sign;
      group.texCoords[size_t(f * 4 + c) * 2] = float(kCorners[c][0]);
      group.texCoords[size_t(f * 4 + c) * 2 + 1] = float(kCorners[c][1]);
    }
    const uint16_t b = uint16_t(f * 4);
    const uint16_t triangles[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
    std::memcpy(&surface.indices[size_t(f) * 6], triangles, sizeof triangles);
    for (int t = 0; t < 2; ++t) surface.faceNormals[size_t(f * 2 + t) * 3 + size_t(side.axis)] = side.sign;
    ++f;
  }
  for (float* colour : {surface.ambient, surface.diffuse}) {
    for (int i = 0; i < 4; ++i) colour[i] = 1.0f;
  }
  computeBoundingBoxes(object);
  updateTransform(object);
}

// A cube of side 2 * half about the model origin.
inline void buildCubeMesh(cObject& object, float half, unsigned faces = kAllBoxFaces) {
  const float lo[3] = {-half, -half, -half}, hi[3] = {half, half, half};
  buildBoxMesh(object, lo, hi, faces);
}
