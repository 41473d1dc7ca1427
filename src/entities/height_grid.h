// What the water and fluid surfaces share: a square N x N grid that is one mesh group of a scene
// object, with the height of vertex (column c, row r) = vertex c + r x N in its y coordinate.
// This file finds and checks such a grid, recomputes its normals, sends its positions and
// normals to the GPU again and rewrites its triangles; the simulations live with their kinds.
#pragma once

#include <cstdint>

#include "core/engine.h"
#include "scene/object.h"

constexpr int kMinGridSide = 3;  // the smallest grid with an inner vertex

// The side N of a square grid of `vertexCount` vertices, or 0 when the count is not N x N with
// N at least kMinGridSide.
int gridSide(int32_t vertexCount);

// The mesh group `group` of the object at pool position `object` when both exist and the group is
// a square grid of `vertexCount` vertices (any square grid when vertexCount is 0); else null.
cMeshGroup* findGridGroup(const cEngine& engine, int object, int group, int32_t vertexCount = 0);

// As findGridGroup, with one log line naming `kind` and the reason when the grid is refused.
cMeshGroup* bindableGridGroup(const cEngine& engine, const char* kind, int object, int group);

// Which way (R - L) x (D - U) turns on this grid, as +1 or -1: +1 when it points to the side the
// group's normals face, -1 when away from it. Rows may run either way across the plane, and the
// cross product flips with them, so a surface keeps the side it was lit from only through this
// sign. A group whose normals say nothing (all zero or square to the plane) gives +1.
int gridFacing(const cMeshGroup& group, int side);

// Vertex normals of an N x N grid: (R - L) x (D - U) from the row and column neighbours, each
// clamped to the vertex itself at the grid's edge, times `facing` (gridFacing's sign); normalised
// unless the length is 0.
void computeGridNormals(cMeshGroup& group, int side, int facing);

// Replaces the contents of the group's position and normal buffers with its arrays, in place
// (the buffers keep their size and name). Does nothing for a group without buffers.
void uploadGridHeights(cMeshGroup& group);

// Rewrites the triangles of the group's first surface as the grid's quads, two triangles per
// quad in row order, (k, k + 1, k + N + 1) and (k, k + N + 1, k + N) for the quad whose first
// corner is vertex k. Quads stop at each row's last column and at the last row, and triangles stop
// at the surface's triangle count (later triangles keep their indices); the element buffer is
// sent again. Does nothing for a group without surfaces.
void writeGridTriangles(cMeshGroup& group, int side);
