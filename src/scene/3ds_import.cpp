// 3DS import: walks the chunk tree of a 3DS file held in memory into intermediate mesh and
// material records, then builds the object's groups and surfaces from them. Normals, boxes and
// GL buffers are the load chain's work.
//
// How the walk goes. A chunk is a u16 id and a u32 length that counts its own 6-byte header.
// The containers (main, editor, named object after its name, triangle mesh, material, texture
// map) are walked by their length. Every other chunk the reader handles is a leaf whose data is
// read, after which the walk resumes where that data ends rather than at the chunk's end: that
// is how the material groups nested in a face list are met by the mesh loop. Chunks the reader
// does not handle are passed over by their length. A header whose length is below 6, or no room
// for a header, ends the enclosing walk, so a damaged file cannot stall it; every step moves at
// least one header forward. A length past the parent's end is cut to the parent's end. The
// nesting is fixed by the code (six levels at most), never by the file.

#include "scene/3ds_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/data_paths.h"
#include "core/file_bytes.h"
#include "core/log.h"

namespace {

// ---- constants ----

constexpr size_t kHeaderSize = 6;
constexpr size_t kMeshNameSize = 16;      // object names, terminator included
constexpr size_t kMaterialNameSize = 80;  // material and texture names, terminator included
constexpr size_t kGroupNameChars = 7;     // characters of the mesh name kept as the group name

enum ChunkId : uint16_t {
  kMainChunk = 0x4D4D,
  kEditorChunk = 0x3D3D,
  kNamedObject = 0x4000,
  kTriangleMesh = 0x4100,
  kVertexList = 0x4110,
  kFaceList = 0x4120,
  kFaceMaterial = 0x4130,
  kTexCoordList = 0x4140,
  kLocalAxes = 0x4160,
  kMaterialChunk = 0xAFFF,
  kMaterialName = 0xA000,
  kDiffuseColour = 0xA020,
  kSpecularColour = 0xA030,
  kTransparency = 0xA050,
  kTwoSided = 0xA081,
  kTextureMap = 0xA200,
  kTextureFile = 0xA300,
  kColour24 = 0x0011,
  kLinearColour24 = 0x0012,
  kPercentage = 0x0030,
};

// ---- records ----

struct cChunk {
  uint16_t id = 0;
  size_t data = 0;  // first byte after the header
  size_t end = 0;   // one past the last byte, cut to the parent's end
};

struct cMaterial3ds {
  char name[kMaterialNameSize] = {};
  char textureFile[kMaterialNameSize] = {};  // as written in the file, "" = none
  float ambient[3] = {0.0f, 0.0f, 0.0f};     // the format's ambient chunk is not read
  float diffuse[3] = {1.0f, 1.0f, 1.0f};
  float specular[3] = {0.0f, 0.0f, 0.0f};
  float alpha = 1.0f;
  uint8_t twoSided = 0;
};

struct cMaterialGroup3ds {
  int material = -1;            // index into the parse's materials; -1 = no material of that name
  std::vector<uint16_t> faces;  // indices into the mesh's faces
};

struct cMesh3ds {
  char name[kMeshNameSize] = {};
  std::vector<float> positions;     // 3 per vertex
  std::vector<uint16_t> faces;      // 3 vertex indices per face; the flag word is dropped
  std::vector<float> texCoords;     // 2 per coordinate
  float localAxes[12] = {};         // read, not applied
  bool hasLocalAxes = false;
  std::vector<cMaterialGroup3ds> groups;
};

struct cParse3ds {
  const uint8_t* bytes = nullptr;
  // Lookups take the first material of a name, so later ones of the same name are not kept.
  std::vector<cMaterial3ds> materials;
  std::unordered_map<std::string, int> materialByName;
  std::vector<cMesh3ds> meshes;
  size_t materialGroupCount = 0;
  bool anyColour = false;  // some colour component read anywhere in the file was nonzero
};

// ---- byte reading ----

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float readF32(const uint8_t* p) {
  const uint32_t bits = readU32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

size_t bytesLeft(size_t at, size_t end) { return at < end ? end - at : 0; }

// False when no whole header fits before parentEnd or its length is below the header size:
// either ends the walk of the enclosing chunk.
bool readChunkHeader(const uint8_t* bytes, size_t at, size_t parentEnd, cChunk& chunk) {
  if (bytesLeft(at, parentEnd) < kHeaderSize) return false;
  const uint32_t length = readU32(bytes + at + 2);
  if (length < kHeaderSize) return false;
  chunk.id = readU16(bytes + at);
  chunk.data = at + kHeaderSize;
  chunk.end = length > parentEnd - at ? parentEnd : at + length;
  return true;
}

// A name of at most size - 1 characters; a longer one is cut and the rest skipped up to its
// terminator. Returns the position after the terminator, or end when there is none.
size_t readName(const uint8_t* bytes, size_t at, size_t end, char* out, size_t size) {
  const size_t left = bytesLeft(at, end);
  const void* zero = std::memchr(bytes + at, 0, left);
  const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - (bytes + at)) : left;
  const size_t kept = length < size - 1 ? length : size - 1;
  std::memcpy(out, bytes + at, kept);
  out[kept] = '\0';
  return zero ? at + length + 1 : end;
}

// A u16 count of records of recordSize bytes each at `at`; false when the count or the records
// do not fit before end.
bool readCount(const uint8_t* bytes, size_t at, size_t end, size_t recordSize, size_t& count) {
  if (bytesLeft(at, end) < 2) return false;
  count = readU16(bytes + at);
  return count * recordSize <= end - at - 2;
}

// Floats that must be finite: a NaN or infinite vertex would poison boxes and normals, and the
// model file written after the import would be refused.
bool readFiniteFloats(const uint8_t* from, size_t count, std::vector<float>& out) {
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    out[i] = readF32(from + 4 * i);
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

// ---- mesh chunks ----

bool readVertexList(const cParse3ds& parse, const cChunk& chunk, cMesh3ds& mesh, size_t& next) {
  size_t count = 0;
  if (!readCount(parse.bytes, chunk.data, chunk.end, 12, count)) return false;
  if (!readFiniteFloats(parse.bytes + chunk.data + 2, count * 3, mesh.positions)) return false;
  next = chunk.data + 2 + count * 12;
  return true;
}

bool readTexCoordList(const cParse3ds& parse, const cChunk& chunk, cMesh3ds& mesh, size_t& next) {
  size_t count = 0;
  if (!readCount(parse.bytes, chunk.data, chunk.end, 8, count)) return false;
  if (!readFiniteFloats(parse.bytes + chunk.data + 2, count * 2, mesh.texCoords)) return false;
  next = chunk.data + 2 + count * 8;
  return true;
}

// The walk goes on after the faces, into the face list's own sub-chunks.
bool readFaceList(const cParse3ds& parse, const cChunk& chunk, cMesh3ds& mesh, size_t& next) {
  size_t count = 0;
  if (!readCount(parse.bytes, chunk.data, chunk.end, 8, count)) return false;
  const uint8_t* from = parse.bytes + chunk.data + 2;
  mesh.faces.resize(count * 3);
  for (size_t face = 0; face < count; ++face) {
    for (size_t corner = 0; corner < 3; ++corner) {
      mesh.faces[face * 3 + corner] = readU16(from + face * 8 + corner * 2);
    }
  }
  next = chunk.data + 2 + count * 8;
  return true;
}

bool readFaceMaterial(cParse3ds& parse, const cChunk& chunk, cMesh3ds& mesh, size_t& next) {
  if (parse.materialGroupCount >= size_t(kMax3dsMaterialGroups)) return false;
  ++parse.materialGroupCount;
  char name[kMaterialNameSize];
  const size_t at = readName(parse.bytes, chunk.data, chunk.end, name, sizeof name);
  size_t count = 0;
  if (!readCount(parse.bytes, at, chunk.end, 2, count)) return false;
  cMaterialGroup3ds& group = mesh.groups.emplace_back();
  const auto found = parse.materialByName.find(std::string(name));
  if (found != parse.materialByName.end()) group.material = found->second;
  group.faces.resize(count);
  for (size_t i = 0; i < count; ++i) group.faces[i] = readU16(parse.bytes + at + 2 + 2 * i);
  next = at + 2 + count * 2;
  return true;
}

bool readLocalAxes(const cParse3ds& parse, const cChunk& chunk, cMesh3ds& mesh, size_t& next) {
  constexpr size_t kAxesBytes = sizeof mesh.localAxes;
  if (bytesLeft(chunk.data, chunk.end) < kAxesBytes) return false;
  for (size_t i = 0; i < 12; ++i) mesh.localAxes[i] = readF32(parse.bytes + chunk.data + 4 * i);
  mesh.hasLocalAxes = true;
  next = chunk.data + kAxesBytes;
  return true;
}

bool readMesh(cParse3ds& parse, const cChunk& meshChunk, cMesh3ds& mesh) {
  size_t at = meshChunk.data;
  cChunk chunk;
  while (readChunkHeader(parse.bytes, at, meshChunk.end, chunk)) {
    size_t next = chunk.end;
    bool ok = true;
    switch (chunk.id) {
      case kVertexList: ok = readVertexList(parse, chunk, mesh, next); break;
      case kFaceList: ok = readFaceList(parse, chunk, mesh, next); break;
      case kFaceMaterial: ok = readFaceMaterial(parse, chunk, mesh, next); break;
      case kTexCoordList: ok = readTexCoordList(parse, chunk, mesh, next); break;
      case kLocalAxes: ok = readLocalAxes(parse, chunk, mesh, next); break;
      default: break;
    }
    if (!ok) return false;
    at = next;
  }
  return true;
}

// Every triangle mesh inside a named object becomes a mesh of that name.
bool readNamedObject(cParse3ds& parse, const cChunk& objectChunk) {
  char name[kMeshNameSize];
  size_t at = readName(parse.bytes, objectChunk.data, objectChunk.end, name, sizeof name);
  cChunk chunk;
  while (readChunkHeader(parse.bytes, at, objectChunk.end, chunk)) {
    if (chunk.id == kTriangleMesh) {
      if (parse.meshes.size() >= size_t(kMax3dsMeshes)) return false;
      cMesh3ds& mesh = parse.meshes.emplace_back();
      std::memcpy(mesh.name, name, sizeof name);
      if (!readMesh(parse, chunk, mesh)) return false;
    }
    at = chunk.end;
  }
  return true;
}

// ---- material chunks ----

// The first sub-chunk must be a 24-bit colour; anything else leaves the colour as it was and
// the chunk is passed over.
bool readColour(cParse3ds& parse, const cChunk& chunk, float (&colour)[3], size_t& next) {
  cChunk sub;
  if (!readChunkHeader(parse.bytes, chunk.data, chunk.end, sub)) return true;
  if (sub.id != kColour24 && sub.id != kLinearColour24) return true;
  if (bytesLeft(sub.data, sub.end) < 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    const uint8_t component = parse.bytes[sub.data + i];
    colour[i] = float(component) / 255.0f;
    if (component != 0) parse.anyColour = true;
  }
  next = sub.data + 3;
  return true;
}

// alpha = percentage / 100, where 0 % (anything below 0.01) means opaque; a transparency chunk
// without its percentage gives 0.1.
bool readTransparency(const cParse3ds& parse, const cChunk& chunk, float& alpha, size_t& next) {
  cChunk sub;
  if (!readChunkHeader(parse.bytes, chunk.data, chunk.end, sub) || sub.id != kPercentage) {
    alpha = 0.1f;
    return true;
  }
  if (bytesLeft(sub.data, sub.end) < 2) return false;
  alpha = float(readU16(parse.bytes + sub.data)) / 100.0f;
  if (alpha < 0.01f) alpha = 1.0f;
  next = sub.data + 2;
  return true;
}

void readTextureMap(const cParse3ds& parse, const cChunk& mapChunk, cMaterial3ds& material) {
  size_t at = mapChunk.data;
  cChunk chunk;
  while (readChunkHeader(parse.bytes, at, mapChunk.end, chunk)) {
    at = chunk.id == kTextureFile
             ? readName(parse.bytes, chunk.data, chunk.end, material.textureFile, kMaterialNameSize)
             : chunk.end;
  }
}

// Keeps the material unless an earlier one has its name (lookups would never reach it).
bool addMaterial(cParse3ds& parse, const cMaterial3ds& material) {
  std::string name(material.name);
  if (parse.materialByName.count(name)) return true;
  if (parse.materials.size() >= size_t(kMax3dsMaterials)) return false;
  parse.materialByName.emplace(std::move(name), int(parse.materials.size()));
  parse.materials.push_back(material);
  return true;
}

bool readMaterial(cParse3ds& parse, const cChunk& materialChunk) {
  cMaterial3ds material;
  size_t at = materialChunk.data;
  cChunk chunk;
  while (readChunkHeader(parse.bytes, at, materialChunk.end, chunk)) {
    size_t next = chunk.end;
    bool ok = true;
    switch (chunk.id) {
      case kMaterialName:
        next = readName(parse.bytes, chunk.data, chunk.end, material.name, kMaterialNameSize);
        break;
      case kDiffuseColour: ok = readColour(parse, chunk, material.diffuse, next); break;
      case kSpecularColour: ok = readColour(parse, chunk, material.specular, next); break;
      case kTransparency: ok = readTransparency(parse, chunk, material.alpha, next); break;
      case kTwoSided: material.twoSided = 1; break;
      case kTextureMap: readTextureMap(parse, chunk, material); break;
      default: break;
    }
    if (!ok) return false;
    at = next;
  }
  return addMaterial(parse, material);
}

// ---- containers ----

bool readEditor(cParse3ds& parse, const cChunk& editorChunk) {
  size_t at = editorChunk.data;
  cChunk chunk;
  while (readChunkHeader(parse.bytes, at, editorChunk.end, chunk)) {
    bool ok = true;
    if (chunk.id == kNamedObject) ok = readNamedObject(parse, chunk);
    if (chunk.id == kMaterialChunk) ok = readMaterial(parse, chunk);
    if (!ok) return false;
    at = chunk.end;
  }
  return true;
}

bool readFile(cParse3ds& parse, size_t size) {
  if (size < kHeaderSize || readU16(parse.bytes) != kMainChunk) return false;
  cChunk mainChunk;
  // A main chunk shorter than its header holds nothing: an empty model, as the walk rules give.
  if (!readChunkHeader(parse.bytes, 0, size, mainChunk)) return true;
  size_t at = mainChunk.data;
  cChunk chunk;
  while (readChunkHeader(parse.bytes, at, mainChunk.end, chunk)) {
    if (chunk.id == kEditorChunk && !readEditor(parse, chunk)) return false;
    at = chunk.end;
  }
  return true;
}

// ---- building the object ----

// A file without any colour gets white materials rather than black ones. Only materials that
// material groups refer to reach the object, so changing all of them is the same.
void whitenBlackFile(cParse3ds& parse) {
  if (parse.anyColour) return;
  for (cMaterial3ds& material : parse.materials) {
    for (int i = 0; i < 3; ++i) {
      material.ambient[i] = 0.0f;
      material.diffuse[i] = 1.0f;
    }
  }
}

// The texture file name up to its first full stop. False when there is nothing to load: no
// name, or a name that reaches outside the data directory.
bool textureBaseName(const cMaterial3ds& material, char (&base)[kMaterialNameSize]) {
  std::memcpy(base, material.textureFile, sizeof base);
  if (char* dot = std::strchr(base, '.')) *dot = '\0';
  return isSafeBaseName(base);
}

bool faceIsImportable(const cMesh3ds& mesh, uint16_t face, size_t vertexCount) {
  if (size_t(face) * 3 >= mesh.faces.size()) return false;
  const uint16_t* corners = &mesh.faces[size_t(face) * 3];
  return corners[0] < vertexCount && corners[1] < vertexCount && corners[2] < vertexCount;
}

size_t countImportableFaces(const cMesh3ds& mesh, const cMaterialGroup3ds& group, size_t vertexCount) {
  size_t count = 0;
  for (uint16_t face : group.faces) count += faceIsImportable(mesh, face, vertexCount) ? 1 : 0;
  return count;
}

void setColour(float (&out)[4], const float (&rgb)[3], float alpha) {
  out[0] = rgb[0];
  out[1] = rgb[1];
  out[2] = rgb[2];
  out[3] = alpha;
}

void buildSurface(cObject& object, cSurface& surface, const cMesh3ds& mesh, const cMaterialGroup3ds& group,
                  const cMaterial3ds& material, size_t triangles, const cTextureLoader& textures) {
  const size_t vertexCount = mesh.positions.size() / 3;
  setTriangleCount(surface, int32_t(triangles));
  size_t out = 0;
  for (uint16_t face : group.faces) {
    if (!faceIsImportable(mesh, face, vertexCount)) continue;
    std::memcpy(&surface.indices[out], &mesh.faces[size_t(face) * 3], 3 * sizeof(uint16_t));
    out += 3;
  }
  setColour(surface.ambient, material.ambient, material.alpha);
  setColour(surface.diffuse, material.diffuse, material.alpha);
  setColour(surface.specular, material.specular, material.alpha);
  char base[kMaterialNameSize];
  if (textures.loadSet && textureBaseName(material, base)) {
    applyTextureSet(object, surface, textures.loadSet(textures.context, base));
  }
}

void buildGroup(cObject& object, cMeshGroup& group, const cParse3ds& parse, const cMesh3ds& mesh,
                const cTextureLoader& textures) {
  const size_t nameLength = strnlen(mesh.name, kGroupNameChars);
  std::memcpy(group.name, mesh.name, nameLength);
  group.name[nameLength] = '\0';

  const size_t vertexCount = mesh.positions.size() / 3;
  setVertexCount(group, int32_t(vertexCount));
  std::copy(mesh.positions.begin(), mesh.positions.end(), group.positions.begin());
  // Coordinates are looked up by vertex index, so there are never fewer than vertices.
  const size_t texCoordCount = mesh.texCoords.size() / 2;
  setTexCoordCount(group, int32_t(texCoordCount > vertexCount ? texCoordCount : vertexCount));
  std::copy(mesh.texCoords.begin(), mesh.texCoords.end(), group.texCoords.begin());

  // A surface needs a material and at least one face; faces outside such groups are dropped.
  std::vector<size_t> triangles(mesh.groups.size());
  int32_t surfaceCount = 0;
  for (size_t i = 0; i < mesh.groups.size(); ++i) {
    if (mesh.groups[i].material < 0) continue;
    triangles[i] = countImportableFaces(mesh, mesh.groups[i], vertexCount);
    if (triangles[i] > 0) ++surfaceCount;
  }
  setSurfaceCount(group, surfaceCount);
  size_t surface = 0;
  for (size_t i = 0; i < mesh.groups.size(); ++i) {
    if (triangles[i] == 0) continue;
    const cMaterial3ds& material = parse.materials[size_t(mesh.groups[i].material)];
    buildSurface(object, group.surfaces[surface++], mesh, mesh.groups[i], material, triangles[i], textures);
  }
}

}  // namespace

bool parse3ds(const uint8_t* bytes, size_t size, cObject& object, const cTextureLoader& textures) {
  cParse3ds parse;
  parse.bytes = bytes;
  if (!bytes || !readFile(parse, size)) {
    setGroupCount(object, 0);
    return false;
  }
  whitenBlackFile(parse);
  setGroupCount(object, int32_t(parse.meshes.size()));
  for (size_t i = 0; i < parse.meshes.size(); ++i) {
    buildGroup(object, object.groups[i], parse, parse.meshes[i], textures);
  }
  return true;
}

bool import3dsFile(cObject& object, const char* path, const cTextureLoader& textures) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes)) {
    logMessage("3ds %s: cannot be read", path);
    setGroupCount(object, 0);
    return false;
  }
  if (!parse3ds(bytes.data(), bytes.size(), object, textures)) {
    logMessage("3ds %s: not a 3DS file, or damaged", path);
    return false;
  }
  return true;
}
