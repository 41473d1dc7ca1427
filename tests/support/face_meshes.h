// Meshes built in code for the GL tests as lists of faces: quads and cubes, turned into an
// object's groups and surfaces.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "scene/object.h"

// A quad, corners counter-clockwise seen from the side its normal points to.
struct cFace {
  float corners[4][3];
  float normal[3];
};

// A square of side 2 * half in the plane z = 0, facing the camera (+z).
inline cFace facingCamera(float half) {
  return {{{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}}, {0, 0, 1}};
}

// The six outward faces of a cube of side 2 * half about the origin.
inline std::vector<cFace> cubeFaces(float half) {
  struct cAxes {
    float n[3], u[3], v[3];  // u x v = n, so (-u-v, +u-v, +u+v, -u+v) runs counter-clockwise
  };
  static const cAxes kAxes[6] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::vector<cFace> faces;
  for (const cAxes& a : kAxes) {
    cFace face{};
    for (int c = 0; c < 4; ++c) {
      for (int i = 0; i < 3; ++i) {
        face.corners[c][i] = half * (a.n[i] + kSigns[c][0] * a.u[i] + kSigns[c][1] * a.v[i]);
      }
    }
    std::memcpy(face.normal, a.n, sizeof face.normal);
    faces.push_back(face);
  }
  return faces;
}

// One group per list of faces, one surface per group, white and opaque, texture coordinates
// (0,0)..(1,1) over every face.
inline void buildMesh(cObject& object, const std::vector<std::vector<cFace>>& groups) {
  static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  setGroupCount(object, int32_t(groups.size()));
  for (size_t g = 0; g < groups.size(); ++g) {
    cMeshGroup& group = object.groups[g];
    const std::vector<cFace>& faces = groups[g];
    setVertexCount(group, int32_t(faces.size() * 4));
    setTexCoordCount(group, int32_t(faces.size() * 4));
    setSurfaceCount(group, 1);
    cSurface& surface = group.surfaces[0];
    setTriangleCount(surface, int32_t(faces.size() * 2));
    for (size_t f = 0; f < faces.size(); ++f) {
      for (size_t c = 0; c < 4; ++c) {
        const size_t v = f * 4 + c;
        std::memcpy(&group.positions[v * 3], faces[f].corners[c], 3 * sizeof(float));
        std::memcpy(&group.normals[v * 3], faces[f].normal, 3 * sizeof(float));
        group.texCoords[v * 2] = kUv[c][0];
        group.texCoords[v * 2 + 1] = kUv[c][1];
      }
      const uint16_t base = uint16_t(f * 4);
      const uint16_t triangles[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                     base, uint16_t(base + 2), uint16_t(base + 3)};
      std::copy(triangles, triangles + 6, surface.indices.begin() + std::ptrdiff_t(f * 6));
    }
    for (float* colour : {surface.ambient, surface.diffuse}) std::fill(colour, colour + 4, 1.0f);
  }
  computeBoundingBoxes(object);
  updateTransform(object);
}
