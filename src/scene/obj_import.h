// Wavefront OBJ import: the positions, texture coordinates and faces of an OBJ text become the
// mesh groups of an object, one untextured surface per group. Materials, normals, names and
// every other statement of the file are not read; the load chain computes normals afterwards.
#pragma once

#include <cstddef>

#include "scene/object.h"

// Groups beyond this many are not read (the rest of the file is ignored): a text of tiny
// groups would otherwise cost far more memory in group records than the file holds in bytes.
constexpr int kMaxObjGroups = 16384;

// Replaces the object's groups with those of the OBJ text; no other field of the object is
// touched. Any text gives a model: at least one group (possibly empty), every index below its
// group's vertex count, every coordinate finite and one texture coordinate per vertex.
//
// - A group ends where a "v..." line follows a face; each group has its own vertices, and its
//   face indices are rebased so that its first face's first vertex index names vertex 0 (and,
//   when the group has texture coordinates, its first texture index names coordinate 0).
// - Corners are read as "v", "v/vt", "v/vt/vn" or "v//vn" (the normal index is ignored); a
//   face of n corners becomes the fan (0,1,2), (0,2,3) ... of n - 2 triangles.
// - Vertex i takes texture coordinate i; a corner whose texture index names another
//   coordinate of its group gets a vertex of its own (same position, that coordinate), shared
//   by every corner with the same pair. A texture index naming no coordinate is ignored.
// - A triangle is dropped when an index is below 1 (relative or zero), when a rebased index
//   falls outside its group, or when its group has no room left: a group keeps at most 65536
//   vertices (16-bit indices), so position lines past that are ignored and a corner that
//   would need a new vertex in a full group drops its triangle.
// - Numbers that cannot be read, and coordinates that are not finite, read as 0.
bool parseObj(const char* text, size_t size, cObject& object);

// Reads the file and parses it; logs one line naming the file when triangles were dropped.
// False only when the file cannot be read (the object is then untouched).
bool importObjFile(cObject& object, const char* path);
