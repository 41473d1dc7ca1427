// Model file reader, writer and the load chain. The reader builds the groups in a scratch object
// and hands them over only when the whole file has checked out, so a bad file leaves nothing
// half-read behind; textures are asked for only after that, so a bad file loads no texture.
#include "scene/model_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/data_paths.h"
#include "core/file_bytes.h"
#include "core/log.h"
#include "render/textures.h"
#include "scene/3ds_import.h"
#include "scene/geometry.h"
#include "scene/obj_import.h"

namespace {

constexpr char kBanner[] = "IX86 KalveroEngine <****mavel****>";
constexpr size_t kBannerLength = sizeof kBanner - 1;
constexpr size_t kGroupNameKept = 8;
constexpr char kUnnamedGroup[] = "unknow";
constexpr size_t kNameBufferSize = 256;  // a u8 length and a terminator
constexpr size_t kCornerValues = 12;     // (s, t, r, q) for each of a triangle's three corners
constexpr size_t kColourFloats = 4;
constexpr bool kHostBigEndian = std::endian::native == std::endian::big;
constexpr size_t kMaxMaterialLibraryBytes = 16u << 20;  // far above any real .mtl

// The smallest encodings of a group and a surface, so that a count can be checked against the
// bytes left before anything is allocated for it.
constexpr size_t kMinSurfaceBytes = 1 + 4 + 4 + 3 * kColourFloats * 4;
constexpr size_t minGroupBytes(int version) { return 4 + 1 + 4 + 4 + 4 + (version >= 3 ? 4 : 0); }

// ---- reading ----

struct cReader {
  const uint8_t* at = nullptr;
  size_t left = 0;
  bool swap = false;  // the file's byte order is not the host's
};

// A texture request noted while parsing, served once the whole file is known to be good.
struct cPendingTextures {
  int32_t group = 0;
  int32_t surface = 0;
  const uint8_t* name = nullptr;  // into the file's bytes
  uint8_t nameLength = 0;
  bool lightmap = false;
};

bool take(cReader& r, size_t bytes, const uint8_t*& out) {
  if (bytes > r.left) return false;
  out = r.at;
  r.at += bytes;
  r.left -= bytes;
  return true;
}

bool skip(cReader& r, size_t bytes) {
  const uint8_t* unused;
  return take(r, bytes, unused);
}

bool readU8(cReader& r, uint8_t& value) {
  const uint8_t* p;
  if (!take(r, 1, p)) return false;
  value = *p;
  return true;
}

bool readU32(cReader& r, uint32_t& value) {
  const uint8_t* p;
  if (!take(r, 4, p)) return false;
  std::memcpy(&value, p, 4);
  if (r.swap) value = __builtin_bswap32(value);
  return true;
}

// A count of records of at least bytesEach bytes each that the rest of the file can hold and
// that the engine's signed counts can take.
bool countFits(const cReader& r, uint32_t count, size_t bytesEach) {
  return count <= uint32_t(INT32_MAX) && count <= r.left / bytesEach;
}

// count 16- or 32-bit values, in host order.
template <typename T>
bool readArray(cReader& r, T* out, size_t count) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  const uint8_t* p;
  if (count > r.left / sizeof(T) || !take(r, count * sizeof(T), p)) return false;
  if (count == 0) return true;
  std::memcpy(out, p, count * sizeof(T));
  if (!r.swap) return true;
  for (size_t i = 0; i < count; ++i) {
    if constexpr (sizeof(T) == 2) {
      uint16_t bits;
      std::memcpy(&bits, &out[i], 2);
      bits = __builtin_bswap16(bits);
      std::memcpy(&out[i], &bits, 2);
    } else {
      uint32_t bits;
      std::memcpy(&bits, &out[i], 4);
      bits = __builtin_bswap32(bits);
      std::memcpy(&out[i], &bits, 4);
    }
  }
  return true;
}

// NaN and infinity have every exponent bit set. Tested on the bits so that the check holds
// whatever floating-point options the engine is built with.
bool allFinite(const std::vector<float>& values) {
  uint32_t infinite = 0;
  for (float value : values) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    infinite |= uint32_t((bits & 0x7f800000u) == 0x7f800000u);
  }
  return infinite == 0;
}

bool indicesBelow(const std::vector<uint16_t>& indices, int32_t vertexCount) {
  uint16_t highest = 0;
  for (uint16_t index : indices) highest = index > highest ? index : highest;
  return indices.empty() || int32_t(highest) < vertexCount;
}

// At most 8 characters, cut at an embedded terminator; an empty name reads as "unknow".
void copyGroupName(char (&out)[kGroupNameSize], const uint8_t* name, size_t length) {
  size_t kept = 0;
  while (kept < length && kept < kGroupNameKept && name[kept] != 0) ++kept;
  if (kept == 0) {
    std::snprintf(out, sizeof out, "%s", kUnnamedGroup);
    return;
  }
  std::memcpy(out, name, kept);
  out[kept] = '\0';
}

bool readHeader(cReader& r, int& version) {
  uint8_t bannerLength, fileVersion, reserved;
  const uint8_t* banner;
  if (!readU8(r, bannerLength) || !take(r, bannerLength, banner)) return false;
  if (!readU8(r, fileVersion) || !readU8(r, reserved)) return false;
  if (reserved != 0 || fileVersion < 1 || fileVersion > kModelFileVersion) return false;
  // "I" as in the writer's banner marks a little-endian file; anything else is big-endian.
  const bool fileBigEndian = bannerLength == 0 || banner[0] != 'I';
  r.swap = fileBigEndian != kHostBigEndian;
  version = fileVersion;
  return true;
}

bool readColours(cReader& r, cSurface& surface) {
  return readArray(r, surface.ambient, kColourFloats) && readArray(r, surface.diffuse, kColourFloats) &&
         readArray(r, surface.specular, kColourFloats);
}

bool readSurface(cReader& r, int version, int32_t vertexCount, cSurface& surface, cPendingTextures& pending) {
  uint32_t triangles, lightmapFlag;
  if (!readU8(r, pending.nameLength) || !take(r, pending.nameLength, pending.name)) return false;
  const size_t bytesPerTriangle = 3 * 2 + (version >= 2 ? 3 * 4 : 0);
  if (!readU32(r, triangles) || !countFits(r, triangles, bytesPerTriangle)) return false;
  setTriangleCount(surface, int32_t(triangles));
  if (!readArray(r, surface.indices.data(), surface.indices.size())) return false;
  if (!indicesBelow(surface.indices, vertexCount)) return false;
  if (version >= 2 && !readArray(r, surface.faceNormals.data(), surface.faceNormals.size())) return false;
  if (!readU32(r, lightmapFlag)) return false;
  pending.lightmap = lightmapFlag != 0;
  if (pending.lightmap) {
    if (!countFits(r, triangles, kCornerValues * 4)) return false;
    surface.lightmapCoords.assign(size_t(triangles) * kCornerValues, 0);
    if (!readArray(r, surface.lightmapCoords.data(), surface.lightmapCoords.size())) return false;
  }
  return readColours(r, surface);
}

bool readVertices(cReader& r, int version, cMeshGroup& group) {
  uint32_t vertices, texCoords;
  const size_t bytesPerVertex = 3 * 4 * (version >= 2 ? 2 : 1);
  if (!readU32(r, vertices) || vertices > uint32_t(kMaxGroupVertices)) return false;
  if (!countFits(r, vertices, bytesPerVertex)) return false;
  setVertexCount(group, int32_t(vertices));
  if (!readArray(r, group.positions.data(), group.positions.size()) || !allFinite(group.positions)) return false;
  if (version >= 2 && !readArray(r, group.normals.data(), group.normals.size())) return false;

  if (!readU32(r, texCoords)) return false;
  if (texCoords == 0) {
    // No coordinates stored: every vertex gets (0, 0), as drawing indexes them by vertex.
    setTexCoordCount(group, int32_t(vertices));
    return true;
  }
  // Fewer coordinates than vertices would let drawing read past the array.
  if (texCoords < vertices || !countFits(r, texCoords, 2 * 4)) return false;
  setTexCoordCount(group, int32_t(texCoords));
  return readArray(r, group.texCoords.data(), group.texCoords.size()) && allFinite(group.texCoords);
}

bool readTangents(cReader& r, cMeshGroup& group) {
  uint32_t flag;
  if (!readU32(r, flag)) return false;
  if (flag == 0) return true;
  if (!countFits(r, uint32_t(group.vertexCount), 2 * 3 * 4)) return false;
  group.tangents.assign(size_t(group.vertexCount) * 3, 0.0f);
  group.binormals.assign(size_t(group.vertexCount) * 3, 0.0f);
  return readArray(r, group.tangents.data(), group.tangents.size()) &&
         readArray(r, group.binormals.data(), group.binormals.size());
}

bool readGroup(cReader& r, int version, int32_t groupIndex, cMeshGroup& group,
               std::vector<cPendingTextures>& pending) {
  uint8_t nameLength;
  const uint8_t* name;
  uint32_t surfaces;
  if (!skip(r, 4) || !readU8(r, nameLength) || !take(r, nameLength, name)) return false;
  copyGroupName(group.name, name, nameLength);
  if (!readVertices(r, version, group)) return false;
  if (!readU32(r, surfaces) || !countFits(r, surfaces, kMinSurfaceBytes)) return false;
  setSurfaceCount(group, int32_t(surfaces));
  for (int32_t k = 0; k < group.surfaceCount; ++k) {
    cPendingTextures request;
    if (!readSurface(r, version, group.vertexCount, group.surfaces[size_t(k)], request)) return false;
    if (request.nameLength == 0 && !request.lightmap) continue;
    request.group = groupIndex;
    request.surface = k;
    pending.push_back(request);
  }
  return version < 3 || readTangents(r, group);
}

// The lightmap the baker made for one surface: the "_LITE" spelling first, then the baker's
// "_lite", because file names differ by case here.
TexIndex loadLightmap(const cTextureLoader& textures, const char* objectName, int32_t group, int32_t surface) {
  for (const char* suffix : {"LITE", "lite"}) {
    char name[kTextureNameSize];
    const int length = std::snprintf(name, sizeof name, "%s_%d%d_%s", objectName, int(group), int(surface), suffix);
    if (length < 0 || size_t(length) >= sizeof name || !isSafeBaseName(name)) return 0;
    const TexIndex found = textures.loadTexture(textures.context, name);
    if (found != 0) return found;
  }
  return 0;
}

void loadSurfaceTextures(cObject& parsed, const cPendingTextures& request, const cTextureLoader& textures,
                         bool lightMaps) {
  cSurface& surface = parsed.groups[size_t(request.group)].surfaces[size_t(request.surface)];
  char name[kNameBufferSize] = {};
  size_t length = 0;
  while (length < request.nameLength && request.name[length] != 0) ++length;
  std::memcpy(name, request.name, length);
  // A name from a file may only name a texture inside the data directory.
  if (length > 0 && isSafeBaseName(name) && textures.loadSet) {
    applyTextureSet(parsed, surface, textures.loadSet(textures.context, name));
  }
  if (request.lightmap && lightMaps && textures.loadTexture) {
    surface.lightmapTexture = loadLightmap(textures, parsed.name, request.group, request.surface);
  }
}

bool readBody(cReader& r, int version, cObject& parsed, std::vector<cPendingTextures>& pending) {
  uint32_t groups;
  if (!readU32(r, groups) || !countFits(r, groups, minGroupBytes(version))) return false;
  setGroupCount(parsed, int32_t(groups));
  for (int32_t g = 0; g < parsed.groupCount; ++g) {
    if (!readGroup(r, version, g, parsed.groups[size_t(g)], pending)) return false;
  }
  return true;
}

// ---- writing ----

struct cWriter {
  std::vector<uint8_t>& out;
};

void putU8(cWriter& w, uint8_t value) { w.out.push_back(value); }

// count 16- or 32-bit values, written little-endian.
template <typename T>
void putArray(cWriter& w, const T* values, size_t count) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4);
  const size_t start = w.out.size();
  w.out.resize(start + count * sizeof(T));
  if (count == 0) return;
  uint8_t* p = w.out.data() + start;
  std::memcpy(p, values, count * sizeof(T));
  if constexpr (kHostBigEndian) {
    for (size_t i = 0; i < count; ++i) {
      if constexpr (sizeof(T) == 2) {
        std::swap(p[i * 2], p[i * 2 + 1]);
      } else {
        std::swap(p[i * 4], p[i * 4 + 3]);
        std::swap(p[i * 4 + 1], p[i * 4 + 2]);
      }
    }
  }
}

void putU32(cWriter& w, uint32_t value) { putArray(w, &value, 1); }

void putName(cWriter& w, const char* name, size_t capacity) {
  const size_t length = strnlen(name, capacity);
  putU8(w, uint8_t(length));
  w.out.insert(w.out.end(), name, name + length);
}

// The table name of the surface's base texture; empty when it has none.
const char* baseTextureName(const cEngine& engine, TexIndex texture) {
  if (texture <= 0 || texture >= kTextureTableSize || !engine.textures[texture].used) return "";
  return engine.textures[texture].name;
}

size_t encodedSize(const cObject& object) {
  size_t bytes = 1 + kBannerLength + 2 + 4;
  for (const cMeshGroup& group : object.groups) {
    bytes += 4 + 1 + kGroupNameSize + 4 + group.positions.size() * 4 + group.normals.size() * 4 + 4 +
             group.texCoords.size() * 4 + 4 + 4 + group.tangents.size() * 4 + group.binormals.size() * 4;
    for (const cSurface& surface : group.surfaces) {
      bytes += 1 + kTextureNameSize + 4 + surface.indices.size() * 2 + surface.faceNormals.size() * 4 + 4 +
               surface.lightmapCoords.size() * 4 + 3 * kColourFloats * 4;
    }
  }
  return bytes;  // an upper bound: names are counted at their capacity
}

void putSurface(cWriter& w, const cSurface& surface, const cEngine& engine) {
  putName(w, baseTextureName(engine, surface.baseTexture), kTextureNameSize);
  putU32(w, uint32_t(surface.triangleCount));
  putArray(w, surface.indices.data(), surface.indices.size());
  putArray(w, surface.faceNormals.data(), surface.faceNormals.size());
  putU32(w, surface.lightmapCoords.empty() ? 0 : 1);
  putArray(w, surface.lightmapCoords.data(), surface.lightmapCoords.size());
  putArray(w, surface.ambient, kColourFloats);
  putArray(w, surface.diffuse, kColourFloats);
  putArray(w, surface.specular, kColourFloats);
}

void putGroup(cWriter& w, const cMeshGroup& group, int32_t index, const cEngine& engine) {
  putU32(w, uint32_t(index));
  putName(w, group.name, kGroupNameSize);
  putU32(w, uint32_t(group.vertexCount));
  putArray(w, group.positions.data(), group.positions.size());
  putArray(w, group.normals.data(), group.normals.size());
  putU32(w, uint32_t(group.texCoordCount));
  putArray(w, group.texCoords.data(), group.texCoords.size());
  putU32(w, uint32_t(group.surfaceCount));
  for (const cSurface& surface : group.surfaces) putSurface(w, surface, engine);
  const bool tangents = !group.tangents.empty() && !group.binormals.empty();
  putU32(w, tangents ? 1 : 0);
  if (tangents) {
    putArray(w, group.tangents.data(), group.tangents.size());
    putArray(w, group.binormals.data(), group.binormals.size());
  }
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "w+b");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

// ---- the load chain ----

// Everything a failed attempt may have changed goes back before the next format is tried.
struct cModelFlags {
  uint8_t transparent = 0;
  uint8_t hasNormalMaps = 0;
};

cModelFlags flagsOf(const cObject& object) { return {object.transparent, object.hasNormalMaps}; }

void discardModel(cObject& object, const cModelFlags& before) {
  setGroupCount(object, 0);
  object.transparent = before.transparent;
  object.hasNormalMaps = before.hasNormalMaps;
}

bool modelPath(const char* dir, const char* name, const char* extension, char (&path)[kPathSize]) {
  return dataFilePath(dir, name, extension, path);
}

bool fileExists(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The file's modification time; false when there is no such file.
bool modificationTime(const char* path, timespec& out) {
  struct stat status {};
  if (stat(path, &status) != 0) return false;
  out = status.st_mtim;
  return true;
}

bool isLater(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A gfx file written after an import is a cache of its source: it is stale when the 3ds or obj
// file the chain would import in its place (in its own directory or a later one: imports from the
// built-in data are written to the user's) was changed since. Returns that source's directory, or
// -1 when the gfx file is current or has no source at all.
// With `sourceChanged` (a reload because the source was saved) any source counts as newer: the
// file times of a quick save can tie with the gfx file's.
int staleSourceDirectory(const char* const* dirs, int from, int count, const char* name, const char* modelFile,
                         bool sourceChanged) {
  timespec written{};
  if (!modificationTime(modelFile, written)) return -1;
  for (int d = from; d < count; ++d) {
    for (const char* extension : {"3ds", "obj"}) {
      char source[kPathSize];
      timespec changed{};
      if (!modelPath(dirs[d], name, extension, source) || !modificationTime(source, changed)) continue;
      if (sourceChanged) return d;
      if (!isLater(changed, written)) return -1;
      logMessage("model %s: %s is newer, imported again", modelFile, source);
      return d;
    }
  }
  return -1;
}

// An OBJ's material library, looked up like every data file: "<name>.<extension>" in the user's
// data directory, then the built-in one. The importer has already reduced the name to a file name.
bool readMaterialLibrary(void* context, const char* fileName, std::vector<uint8_t>& bytes) {
  const cEngine& engine = *static_cast<const cEngine*>(context);
  const char* dot = std::strrchr(fileName, '.');
  if (!dot || dot == fileName) return false;
  const std::string base(fileName, size_t(dot - fileName));
  char path[kPathSize];
  return isSafeBaseName(base.c_str()) && findDataFile(engine, base.c_str(), dot + 1, path) &&
         readFileBytes(path, bytes, kMaxMaterialLibraryBytes);
}

// The 3ds file, else the obj file; path is left naming the one imported.
bool importModel(cObject& object, const char* dir, const char* name, const cTextureLoader& textures,
                 char (&path)[kPathSize]) {
  const cModelFlags before = flagsOf(object);
  if (modelPath(dir, name, "3ds", path) && fileExists(path)) {
    if (import3dsFile(object, path, textures)) return true;
    discardModel(object, before);
  }
  if (modelPath(dir, name, "obj", path) && fileExists(path)) {
    const cObjLibraryReader libraries{object.engine, readMaterialLibrary};
    if (importObjFile(object, path, libraries, textures)) return true;
    discardModel(object, before);
  }
  return false;
}

// Same groups with the same surface counts: the mesh was edited, not replaced.
bool sameSurfaceLayout(const cObject& a, const cObject& b) {
  if (a.groups.size() != b.groups.size()) return false;
  for (size_t g = 0; g < a.groups.size(); ++g) {
    if (a.groups[g].surfaces.size() != b.groups[g].surfaces.size()) return false;
  }
  return true;
}

// The colours, texture layers and blend modes the scene gave the old mesh go onto the new one.
void carryMaterials(const cObject& from, cObject& to) {
  for (size_t g = 0; g < from.groups.size(); ++g) {
    to.groups[g].blendMode = from.groups[g].blendMode;
    for (size_t s = 0; s < from.groups[g].surfaces.size(); ++s) {
      const cSurface& old = from.groups[g].surfaces[s];
      cSurface& surface = to.groups[g].surfaces[s];
      std::memcpy(surface.ambient, old.ambient, sizeof surface.ambient);
      std::memcpy(surface.diffuse, old.diffuse, sizeof surface.diffuse);
      std::memcpy(surface.specular, old.specular, sizeof surface.specular);
      surface.shininess = old.shininess;
      surface.baseTexture = old.baseTexture;
      surface.bumpTexture = old.bumpTexture;
      surface.bumpTexture2 = old.bumpTexture2;
      surface.normalMap = old.normalMap;
      surface.specularMap = old.specularMap;
      surface.envTexture = old.envTexture;
      surface.lightmapTexture = old.lightmapTexture;
      surface.transparent = old.transparent;
    }
  }
  to.transparent = from.transparent;
  to.hasNormalMaps = from.hasNormalMaps;
}

void placeLoadedObject(cObject& object) {
  char cubeName[kTextureNameSize];
  if (std::snprintf(cubeName, sizeof cubeName, "%s_CUBEMAP", object.name) < int(sizeof cubeName)) {
    object.cubeMap = loadCubeMap(*object.engine, cubeName, false);
  }
  computeBoundingBoxes(object);
  for (int axis = 0; axis < 3; ++axis) {
    object.position[axis] = 0.0f;
    object.rotation[axis] = 0.0f;
  }
  object.position[2] = -0.0f;
  object.rotation[2] = -0.0f;
  updateTransform(object);
  object.updateFlag = 1;
  createBuffers(object);
}

}  // namespace

bool parseModelFile(const uint8_t* bytes, size_t size, cObject& object, const cTextureLoader& textures,
                    int* version) {
  cReader r{bytes, bytes ? size : 0, false};
  int fileVersion = 0;
  cObject parsed;
  parsed.engine = object.engine;
  std::memcpy(parsed.name, object.name, sizeof parsed.name);
  parsed.name[kObjectNameSize - 1] = '\0';
  std::vector<cPendingTextures> pending;
  if (!readHeader(r, fileVersion) || !readBody(r, fileVersion, parsed, pending)) {
    setGroupCount(object, 0);
    return false;
  }
  const bool lightMaps = object.engine && object.engine->lightMaps;
  for (const cPendingTextures& request : pending) loadSurfaceTextures(parsed, request, textures, lightMaps);

  object.groups.swap(parsed.groups);
  object.groupCount = parsed.groupCount;
  if (parsed.transparent) object.transparent = 1;
  if (parsed.hasNormalMaps) object.hasNormalMaps = 1;
  if (version) *version = fileVersion;
  return true;
}

bool readModelFile(cObject& object, const char* path, const cTextureLoader& textures) {
  std::vector<uint8_t> bytes;
  int version = 0;
  if (!readFileBytes(path, bytes)) {
    setGroupCount(object, 0);
    return false;
  }
  if (!parseModelFile(bytes.data(), bytes.size(), object, textures, &version)) return false;
  if (version < kModelFileVersion) {
    logMessage("*** warning %s will be updated ***", path);
    computeVertexNormals(object);
    computeTangents(object, true);
    if (object.engine && !writeModelFile(object, path, *object.engine)) {
      logMessage("model %s: cannot write its updated gfx file", path);
    }
  }
  return true;
}

bool encodeModelFile(const cObject& object, const cEngine& engine, std::vector<uint8_t>& out) {
  out.clear();
  if (!meshIsConsistent(object)) return false;
  out.reserve(encodedSize(object));
  cWriter w{out};
  putU8(w, uint8_t(kBannerLength));
  out.insert(out.end(), kBanner, kBanner + kBannerLength);
  putU8(w, uint8_t(kModelFileVersion));
  putU8(w, 0);
  putU32(w, uint32_t(object.groupCount));
  for (int32_t g = 0; g < object.groupCount; ++g) putGroup(w, object.groups[size_t(g)], g, engine);
  return true;
}

bool writeModelFile(const cObject& object, const char* path, const cEngine& engine) {
  const size_t length = path ? std::strlen(path) : 0;
  if (length < 3) return false;
  std::string target(path);
  target.replace(length - 3, 3, "gfx");
  std::vector<uint8_t> bytes;
  if (!encodeModelFile(object, engine, bytes)) return false;
  // Written beside the target and renamed over it: rename replaces the file in one step.
  const std::string temporary = target + "." + std::to_string(long(getpid())) + ".tmp";
  if (!writeWholeFile(temporary, bytes) || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

namespace {

bool loadModelChain(cObject& object, const char* name, bool sourceChanged) {
  if (!object.engine || !isSafeBaseName(name) || std::strlen(name) >= sizeof object.name) return false;
  cEngine& engine = *object.engine;
  std::snprintf(object.name, sizeof object.name, "%s", name);
  const cTextureLoader textures = engineTextureLoader(engine);

  char path[kPathSize];
  const char* dirs[kMaxDataDirectories];
  const int dirCount = dataDirectories(engine, dirs);
  bool fromModelFile = false;
  bool imported = false;
  // The whole chain runs in the user's data directory before the built-in one. A stale gfx file
  // is still read when its source no longer imports.
  for (int d = 0; d < dirCount && !fromModelFile && !imported; ++d) {
    char modelFile[kPathSize];
    const bool haveModelFile = modelPath(dirs[d], name, "gfx", modelFile) && fileExists(modelFile);
    const int sourceDir =
        haveModelFile ? staleSourceDirectory(dirs, d, dirCount, name, modelFile, sourceChanged) : -1;
    imported = sourceDir >= 0 && importModel(object, dirs[sourceDir], name, textures, path);
    fromModelFile = !imported && haveModelFile && readModelFile(object, modelFile, textures);
    imported = imported || (!fromModelFile && sourceDir != d && importModel(object, dirs[d], name, textures, path));
  }
  if (!fromModelFile && !imported) return false;
  if (imported) computeVertexNormals(object);

  placeLoadedObject(object);
  if (imported) {
    computeTangents(object, false);
    // Without the model file the import simply repeats at the next load. It goes to the user's
    // data directory when there is one, wherever the source was found.
    char target[kPathSize];
    if (!writableDataPath(engine, name, "gfx", target) || !writeModelFile(object, target, engine)) {
      logMessage("model %s: cannot write its gfx file %s", path, target);
    }
  }
  return true;
}

}  // namespace

bool loadModel(cObject& object, const char* name) { return loadModelChain(object, name, false); }

bool reloadModel(cObject& object) {
  if (!object.engine || !object.name[0]) return false;
  cEngine& engine = *object.engine;
  cObject fresh;
  fresh.engine = object.engine;
  fresh.drawMode = object.drawMode;
  if (!loadModelChain(fresh, object.name, true)) {
    destroyObject(fresh);
    return false;
  }
  const float* scale = object.meshScale;
  if (scale[0] != 1.0f || scale[1] != 1.0f || scale[2] != 1.0f) scaleMesh(fresh, scale[0], scale[1], scale[2]);
  if (sameSurfaceLayout(object, fresh)) carryMaterials(object, fresh);
  deleteGroupBuffers(object);
  if (object.cubeMap > 0) deleteTexture(engine, object.cubeMap);  // loaded for this object alone
  object.groups.swap(fresh.groups);
  object.groupCount = fresh.groupCount;
  object.cubeMap = fresh.cubeMap;
  object.transparent = fresh.transparent;
  object.hasNormalMaps = fresh.hasNormalMaps;
  computeBoundingBoxes(object);
  updateTransform(object);
  object.updateFlag = 1;
  object.serial = newObjectSerial();
  return true;  // `fresh` now holds the old arrays, their buffers released
}
