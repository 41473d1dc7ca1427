// The material passes that need more than the standard multitexture path: dot3 normal mapping
// (diffuse and additive specular, lit by light 0 through the built-in vertex programs), emboss
// bump mapping toward light 0, and the lightmap pass for per-corner lightmap coordinates. The
// group's arrays are bound by the full mesh pass; each pass restores what it changes.
#pragma once

#include "scene/object.h"

int drawDot3DiffusePass(cObject& object, cMeshGroup& group, cSurface& surface);   // triangles, 0 = cannot run
int drawDot3SpecularPass(cObject& object, cMeshGroup& group, cSurface& surface);  // 1 when drawn
int drawEmbossPass(cObject& object, cMeshGroup& group, cSurface& surface);        // 2 x triangles
int drawLightmapPass(cObject& object, cMeshGroup& group, cSurface& surface);      // triangles

// The texture shift of one emboss triangle toward the light, from its first corner.
void embossShift(const float light[3], const float corner[3], float bumpLevel, float shift[2]);
