// Triangle neighbours of a surface for the stencil shadows: for every triangle and each of its
// three edges, the triangle of the same surface that shares that edge by position. Two builders
// give the same table: the pair search, which compares every edge with every edge of every later
// triangle, and the sorted-edge builder the engine uses, which is O(n log n).
#pragma once

#include <cstdint>
#include <vector>

#include "scene/object.h"

// Which triangle a shared edge names when more than two triangles meet on it: a later match of the
// pair search overwrites an earlier one, so an edge takes the highest-numbered other triangle that
// shares it. Degenerate triangles, repeated edges and split vertices (equal positions under
// different indices) all follow that one rule. An edge with an index outside `vertexCount` or a
// NaN coordinate shares nothing.
//
// Both fill `out` with one entry per triangle (neighbours -1 where none, facing all ones).
void buildAdjacencyByPairs(const float* positions, int32_t vertexCount, const cSurface& surface,
                           std::vector<cAdjacency>& out);
void buildAdjacencySorted(const float* positions, int32_t vertexCount, const cSurface& surface,
                          std::vector<cAdjacency>& out);

// The surface's own table from its group's positions (sorted-edge builder).
void buildSurfaceAdjacency(const cMeshGroup& group, cSurface& surface);
