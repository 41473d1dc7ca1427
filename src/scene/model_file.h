// The engine's own model file ("gfx"): a direct image of an object's mesh groups and surfaces,
// its reader (from memory), its writer, and the load chain gfx -> 3ds -> obj that object
// creation runs. Importers live in 3ds_import.cpp and obj_import.cpp; drawing in the mesh pass.
//
// Layout, little-endian (a file whose banner does not start with 'I' is read big-endian):
//   header  u8 banner length N, N banner bytes, u8 version (1..3), u8 reserved (0)
//   body    u32 group count, then per group:
//     u32 index (ignored), u8 name length + name, u32 V, V*3 f32 positions,
//     V*3 f32 normals (version >= 2), u32 T, T*2 f32 texture coordinates, u32 S, S surfaces,
//     u32 tangent flag + V*3 f32 tangents + V*3 f32 binormals when set (version >= 3)
//   surface u8 name length + base texture name, u32 C, C*3 u16 indices,
//     C*3 f32 face normals (version >= 2), u32 lightmap flag + C*12 i32 corners when set,
//     4 f32 ambient, 4 f32 diffuse, 4 f32 specular
//
// The reader trusts nothing. Every count is checked against the bytes left before anything is
// allocated; a group may hold at most 65536 vertices; every index must lie below its group's
// vertex count; positions and texture coordinates must be finite; a nonzero texture-coordinate
// count must cover every vertex; the version must be 1, 2 or 3 and the reserved byte 0. Any
// violation, including a file cut short, fails the whole file (a single bad surface would leave
// a model with holes, so the load chain falls back to the 3ds/obj source instead) and leaves the
// object with no groups. Bytes after the last group are ignored.
//
// Names: group names keep at most 8 characters, an empty one reads as "unknow". Texture names
// that are not plain base names (a '/', '\\' or "..") are not loaded; the surface keeps no
// texture. Lightmaps of surfaces with lightmap corners are looked up as "<object>_<g><s>_LITE"
// and, when that finds nothing, as "<object>_<g><s>_lite" (the baker's spelling), so the two
// meet on a case-sensitive file system. The group and surface numbers are written without a
// separator, so group 1 surface 12 and group 11 surface 2 share "<object>_112_LITE".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/object.h"

constexpr int kModelFileVersion = 3;

// Replaces the object's groups with those of a model file's bytes (GL buffers of groups it had
// are the caller's to release first); textures are asked of `textures`, and the file's version
// goes to *version, on success. On failure the object has no groups and its transparent and
// normal-map flags are as they were.
bool parseModelFile(const uint8_t* bytes, size_t size, cObject& object, const cTextureLoader& textures,
                    int* version);

// Reads and parses the file at path. A file older than version 3 is upgraded: normals and
// tangents are computed and the file is written back in place (needs object.engine).
bool readModelFile(cObject& object, const char* path, const cTextureLoader& textures);

// The bytes of a version-3 model file for the object; base texture names come from the
// engine's texture table. False when the object's counts do not match its arrays.
bool encodeModelFile(const cObject& object, const cEngine& engine, std::vector<uint8_t>& out);

// Writes the model file to path with its last three characters replaced by "gfx". The bytes go
// to a temporary file beside the target, which is then renamed over it: a failed write leaves
// the previous file (or none) in place, never half a file.
bool writeModelFile(const cObject& object, const char* path, const cEngine& engine);

// The load chain for object creation: "<dir><name>.gfx", else ".3ds", else ".obj", run in the
// user's data directory first, then in the built-in one (data_paths.h); an imported model gets
// normals, tangents and its gfx file written to the writable data directory. A gfx file older
// than a 3ds or obj file beside it is a stale copy: the source is imported again (the gfx file is
// still read when that import fails). OBJ material libraries are looked up like every data file.
// Then the object's cube map, boxes, transform and GL buffers. A name that is not a plain base
// name loads nothing; on failure the object has no groups.
bool loadModel(cObject& object, const char* name);

// Runs the load chain again for the object's name (its files changed on disk; a gfx file beside
// a source is imported again whatever the file times say) and puts the new
// groups, boxes, cube map and buffers in place. Position, rotation, render switches, programs
// and the physics body stay, the mesh scale is applied again, and when the groups and their
// surface counts are as before the surfaces keep their colours and texture layers. When nothing
// loads the object keeps its old mesh and false comes back.
bool reloadModel(cObject& object);
