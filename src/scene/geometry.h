// Normals and the tangent basis of a mesh: face normals, vertex normals as the average of the
// face normals around each vertex, and per-vertex tangents and binormals for dot3 normal maps.
// Frustum planes and tests live in frustum.h.
#pragma once

#include "scene/object.h"

// Face normals, then vertex normals, then tangents when the engine's normalMaps and the
// object's hasNormalMaps are both set.
void computeVertexNormals(cObject& object);
// Tangents and binormals per vertex; without force only when normal maps are in use.
void computeTangents(cObject& object, bool force);
