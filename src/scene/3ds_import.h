// Import of Autodesk 3DS files: the triangle meshes and simple materials of the chunked 3D Studio
// format, read from memory into a scene object (one mesh group per mesh, one surface per material
// group). Keyframes, cameras and lights are not read; normals are left to the load chain.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/object.h"

// Fills the object's groups and surfaces from the bytes of a 3DS file; a material's texture set
// is asked of `textures`. Normal arrays are sized but not computed.
//
// Beyond the format's own rules the reader trusts nothing:
// - chunk lengths past their parent's end are cut to the parent's end;
// - a list count or fixed-size field that does not fit in its chunk, a non-finite position or
//   texture coordinate, and more meshes, materials or material groups than the limits below
//   fail the whole import;
// - a face with a vertex index not below its mesh's vertex count, and a material-group entry
//   naming a face that does not exist, are dropped (the rest of the mesh still loads);
// - a mesh with fewer texture coordinates than vertices gets zeroed coordinates for the rest;
// - a texture name that is not a plain base name (empty, '/', '\\', "..") loads nothing.
// On failure the object has no groups; its transparent/normal-map flags are as they were.
bool parse3ds(const uint8_t* bytes, size_t size, cObject& object, const cTextureLoader& textures);

// Reads the file at path and parses it; one log line names a file that cannot be read or parsed.
bool import3dsFile(cObject& object, const char* path, const cTextureLoader& textures);

// Bounds against crafted files made of empty chunks, whose records would be far larger than
// their bytes. Real models stay orders of magnitude below them.
constexpr int kMax3dsMeshes = 65535;
constexpr int kMax3dsMaterials = 65535;  // materials with distinct names
constexpr int kMax3dsMaterialGroups = 262144;
