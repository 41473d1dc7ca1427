// Grid helpers of the water and fluid surfaces.
#include "entities/height_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/log.h"
#include "render/gl_extensions.h"

namespace {

// Sends `bytes` from `data` into the start of an existing buffer.
void replaceBufferContents(GLenum target, GLuint name, const void* data, size_t bytes) {
  // Writes from offset 0 without reallocating, so the buffer must already hold at least `bytes`,
  // since glBufferSubData cannot grow it. Target 0 is bound again afterwards, so no buffer is left
  // bound on that target.
  ext::glBindBufferARB(target, name);
  ext::glBufferSubDataARB(target, 0, GLsizeiptrARB(bytes), data);
  ext::glBindBufferARB(target, 0);
}

// Both extension entry points must have been resolved; when either is missing, every upload in
// this file is skipped and only the CPU-side arrays change.
bool buffersResolved() { return ext::glBindBufferARB && ext::glBufferSubDataARB; }

// (R - L) x (D - U) at vertex (c, r), not normalised.
void rawGridNormal(const float* p, int side, int c, int r, float out[3]) {
  // At an edge the missing neighbour is the vertex itself, so the difference there spans one cell
  // instead of two; this only changes the length, which computeGridNormals normalises away.
  const int up = r > 0 ? r - 1 : r;
  const int down = r < side - 1 ? r + 1 : r;
  const int left = c > 0 ? c - 1 : c;
  const int right = c < side - 1 ? c + 1 : c;
  const float* L = p + 3 * (left + r * side);
  const float* R = p + 3 * (right + r * side);
  const float* U = p + 3 * (c + up * side);
  const float* D = p + 3 * (c + down * side);
  const float a[3] = {R[0] - L[0], R[1] - L[1], R[2] - L[2]};
  const float b[3] = {D[0] - U[0], D[1] - U[1], D[2] - U[2]};
  // Cross product a x b. Example: a flat grid with columns along +x and rows along +z gives a =
  // (2,0,0) and b = (0,0,2), so out = (0,-4,0), pointing down; gridFacing's sign is what corrects
  // this.
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

int gridSide(int32_t vertexCount) {
  if (vertexCount < kMinGridSide * kMinGridSide) return 0;
  // Example: 9 vertices gives side 3; 10 gives side 3, but 3 x 3 != 10, so 0 is returned. Counts
  // below 9 return 0 before the square root is taken.
  int side = int(std::sqrt(double(vertexCount)));
  while (side * side > vertexCount) --side;  // guard against rounding of the square root
  while ((side + 1) * (side + 1) <= vertexCount) ++side;
  return side * side == vertexCount ? side : 0;
}

cMeshGroup* findGridGroup(const cEngine& engine, int object, int group, int32_t vertexCount) {
  cObject* carrier = objectAt(engine, object);
  if (!carrier || group < 0 || group >= int(carrier->groups.size())) return nullptr;
  cMeshGroup& grid = carrier->groups[size_t(group)];
  if (gridSide(grid.vertexCount) == 0) return nullptr;
  if (vertexCount != 0 && grid.vertexCount != vertexCount) return nullptr;
  // rawGridNormal and computeGridNormals walk raw pointers at 3 floats per vertex, so both arrays
  // must be exactly vertexCount x 3 long.
  if (grid.positions.size() != size_t(grid.vertexCount) * 3 || grid.normals.size() != grid.positions.size()) {
    return nullptr;
  }
  return &grid;
}

cMeshGroup* bindableGridGroup(const cEngine& engine, const char* kind, int object, int group) {
  const cObject* carrier = objectAt(engine, object);
  if (!carrier) {
    logMessage("%s: no object at position %d to carry the grid", kind, object);
    return nullptr;
  }
  if (group < 0 || group >= int(carrier->groups.size())) {
    logMessage("%s: object %d has no mesh group %d", kind, object, group);
    return nullptr;
  }
  // The object and group checks above repeat findGridGroup's only so the log line can name the
  // precise reason; with vertexCount 0, any square grid is accepted here.
  cMeshGroup* grid = findGridGroup(engine, object, group);
  if (!grid) {
    logMessage("%s: group %d of object %d has %d vertices, not a square grid of at least %d x %d", kind, group,
               object, carrier->groups[size_t(group)].vertexCount, kMinGridSide, kMinGridSide);
  }
  return grid;
}

int gridFacing(const cMeshGroup& group, int side) {
  const float* p = group.positions.data();
  const float* n = group.normals.data();
  double agreement = 0.0;  // summed over the grid, so a few odd normals do not decide it
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      float raw[3];
      rawGridNormal(p, side, c, r, raw);
      const float* given = n + 3 * (c + r * side);
      // Dot product of the computed and stored normal, summed in double so that a large grid's
      // total keeps its sign.
      agreement += double(raw[0]) * given[0] + double(raw[1]) * given[1] + double(raw[2]) * given[2];
    }
  }
  // A sum of exactly 0 counts as agreement and gives +1.
  return agreement < 0.0 ? -1 : 1;
}

void computeGridNormals(cMeshGroup& group, int side, int facing) {
  const float* p = group.positions.data();
  float* n = group.normals.data();
  const float sign = facing < 0 ? -1.0f : 1.0f;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      float* out = n + 3 * (c + r * side);
      rawGridNormal(p, side, c, r, out);
      const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
      // A zero-length normal is only multiplied by the sign, so it stays (0,0,0).
      const float scale = length != 0.0f ? sign / length : sign;
      out[0] *= scale;
      out[1] *= scale;
      out[2] *= scale;
    }
  }
}

void uploadGridHeights(cMeshGroup& group) {
  if (!buffersResolved()) return;
  const size_t bytes = size_t(group.vertexCount) * 3 * sizeof(float);
  if (group.bufPositions) replaceBufferContents(GL_ARRAY_BUFFER_ARB, group.bufPositions, group.positions.data(), bytes);
  if (group.bufNormals) replaceBufferContents(GL_ARRAY_BUFFER_ARB, group.bufNormals, group.normals.data(), bytes);
  checkGlErrors("grid heights upload");
}

void writeGridTriangles(cMeshGroup& group, int side) {
  if (group.surfaces.empty()) return;
  cSurface& surface = group.surfaces[0];
  // The smaller of the declared count and what the index array holds. Example: side 4 has 3 x 3
  // quads, so 18 triangles; with count 10, writing stops after five quads.
  const int32_t count = std::min(surface.triangleCount, int32_t(surface.indices.size() / 3));
  int32_t triangle = 0;
  auto put = [&](int a, int b, int c) {
    if (triangle >= count) return;
    uint16_t* out = surface.indices.data() + 3 * size_t(triangle);
    out[0] = uint16_t(a);
    out[1] = uint16_t(b);
    out[2] = uint16_t(c);
    ++triangle;
  };
  for (int r = 0; r < side - 1 && triangle < count; ++r) {
    for (int c = 0; c < side - 1 && triangle < count; ++c) {
      const int k = c + r * side;
      // Example with side 3 and k = 0: triangles (0,1,4) and (0,4,3).
      put(k, k + 1, k + side + 1);
      put(k, k + side + 1, k + side);
    }
  }
  // The whole index array is sent, including triangles beyond `count` that were left unchanged.
  if (surface.indexBuffer && buffersResolved()) {
    replaceBufferContents(GL_ELEMENT_ARRAY_BUFFER_ARB, surface.indexBuffer, surface.indices.data(),
                          surface.indices.size() * sizeof(uint16_t));
    checkGlErrors("grid triangles upload");
  }
}
