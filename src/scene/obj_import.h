// Wavefront OBJ import: the positions, texture coordinates, faces and materials of an OBJ text
// become the mesh groups of an object, one surface per material used in a group. Material
// libraries (.mtl) give each material's diffuse colour and base texture. Normals, names and every
// other statement of the file are not read; the load chain computes normals afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/object.h"

// Groups beyond this many are not read (the rest of the file is ignored): a text of tiny
// groups would otherwise cost far more memory in group records than the file holds in bytes.
constexpr int kMaxObjGroups = 16384;
// Surfaces of one import, all groups together; past it a group's further materials share the
// group's first surface. Distinct "usemtl" names past kMaxObjMaterials are ignored.
constexpr int kMaxObjSurfaces = 65536;
constexpr int kMaxObjMaterials = 65536;

// One material of an .mtl library, as far as the importer uses it.
struct cObjMaterial {
  std::string name;               // after "newmtl", outer blanks removed
  float diffuse[3] = {};          // "Kd"
  bool hasDiffuse = false;        // a readable "Kd" line was seen
  std::string texture;            // "map_Kd" as a base name without directory or extension; "" = none
};

// Appends the materials of .mtl text to `out` in file order (a later definition of a name adds a
// second entry; the first one is used). Keywords are matched without regard to case and may be
// indented. "Kd r g b" (a single number is grey); "map_Kd [options] FILE", where the last word is
// the file, reduced to a base name: the part after the last '/' or '\\', up to its last '.'.
// False when the text defines no material.
bool parseMtl(const char* text, size_t size, std::vector<cObjMaterial>& out);

// The material libraries an OBJ text names on its "mtllib" lines, in order, each reduced to its
// file name (the part after the last '/' or '\\'): they are looked up in the data directory only.
std::vector<std::string> objMaterialLibraries(const char* text, size_t size);

// How an import reads the libraries an OBJ names: a file name in, the file's bytes out.
struct cObjLibraryReader {
  void* context = nullptr;
  bool (*read)(void* context, const char* fileName, std::vector<uint8_t>& bytes) = nullptr;
};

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
// - "usemtl NAME" (outer blanks removed) sets the material of the faces after it. A group's
//   triangles are gathered into one surface per material in the order of first use; faces before
//   any "usemtl" (or after an empty one) form the surface without material. A group without
//   triangles has one empty surface.
// - A surface whose material is in `materials` takes its "Kd" as diffuse colour (alpha 1) and
//   its texture through `textures` as base texture set. Any other surface keeps what an OBJ
//   surface has without materials: ambient white, diffuse and specular black, no texture.
bool parseObj(const char* text, size_t size, cObject& object, const std::vector<cObjMaterial>& materials = {},
              const cTextureLoader& textures = {});

// Reads the file, its material libraries through `libraries` and parses it. Logs one line naming
// the file when triangles were dropped, one per library that is missing or defines no material,
// and one when materials the faces use are defined nowhere. False only when the OBJ file cannot
// be read (the object is then untouched).
bool importObjFile(cObject& object, const char* path, const cObjLibraryReader& libraries = {},
                   const cTextureLoader& textures = {});
