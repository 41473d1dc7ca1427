// Reading Wavefront OBJ text into the mesh groups of an object. Owns the line reader, the group
// rebasing and the vertex splitting; normals, boxes and buffers are the load chain's business.
//
// One pass over the lines collects the current group's positions, texture coordinates and
// triangles (faces fanned, file indices kept as written). A "v..." line after a face closes the
// group: its indices are rebased (see groupBase), checked against the group, and each corner
// is given its vertex. Vertex i keeps texture coordinate i, which is what
// files writing matching "v/vt" indices mean; a corner naming another coordinate t gets a split
// vertex, a copy of the position with coordinate t appended after the file's own vertices. A
// hash table keyed by (vertex, coordinate) finds a split again, so corners sharing the pair
// share the vertex and the cost per corner stays constant however a file pairs them.
//
// Materials: every triangle carries the number of the "usemtl" name in force when it was read.
// A finished group sorts its kept triangles into one surface per number, in the order of first
// use; the numbers become materials of the .mtl libraries by name once the whole file is read.
#include "scene/obj_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/data_paths.h"
#include "core/file_bytes.h"
#include "core/log.h"

namespace {

constexpr int32_t kNoIndex = std::numeric_limits<int32_t>::min();  // a corner without "/vt"
constexpr uint64_t kFreeSlot = ~uint64_t(0);  // no key has it: file vertices stay below 2^16

struct cCorner {
  int32_t vertex = 0;         // as written in the file: 1-based, before rebasing
  int32_t texture = kNoIndex;
};

// The group being read.
struct cGroupText {
  std::vector<float> positions;  // 3 per position line, at most kMaxGroupVertices lines
  std::vector<float> texCoords;  // 2 per "vt" line
  std::vector<cCorner> corners;  // 3 per triangle
  std::vector<int32_t> materials;  // per triangle: the "usemtl" number in force, -1 = none
  bool faceSeen = false;         // a triangle was stored: the next "v..." line opens a group
  bool textured = false;         // the group has "vt" lines
  int64_t positionLines = 0;     // "v" lines of the group, kept or not
};

// Subtracted from the file indices of one group (a file index i names group element i-1-base).
struct cIndexBase {
  int64_t vertex = 0;
  int64_t texture = 0;
};

// The split vertices of one group, found by (file vertex, coordinate) through open addressing.
struct cSplitTable {
  std::vector<uint64_t> keys;    // vertex << 32 | coordinate, or kFreeSlot
  std::vector<int32_t> slots;    // per key: the split's number (its vertex is fileVertices + number)
  std::vector<int32_t> source;   // per split: the file vertex it copies
  std::vector<int32_t> texture;  // per split: its texture coordinate
  int shift = 64;                // hash = (key * golden) >> shift
};

struct cObjReader {
  cGroupText group;
  cSplitTable splits;
  std::vector<uint16_t> indices;     // the kept triangles of the group being finished
  std::vector<int32_t> keptMaterials;  // per kept triangle: its material number
  std::vector<int32_t> keptSurfaces;   // per kept triangle: its surface in the group
  std::vector<cMeshGroup> finished;
  std::vector<std::vector<int32_t>> surfaceMaterials;  // per finished group, per surface
  std::vector<std::string> materialNames;              // "usemtl" names by number
  std::unordered_map<std::string, int32_t> materialNumbers;
  std::vector<int32_t> surfaceOf;    // per material number + 1: its surface in the group, -1 = none
  int32_t currentMaterial = -1;
  int64_t surfaces = 0;              // made so far, all groups
  int64_t droppedTriangles = 0;
  int64_t ignoredPositions = 0;      // position lines past a group's 65536
  int64_t positionsBefore = 0;       // "v" lines of the groups before this one
  int64_t texCoordsBefore = 0;       // "vt" lines of the groups before this one
  bool full = false;                 // kMaxObjGroups groups made: the rest is not read
  bool surfacesCut = false;          // kMaxObjSurfaces reached: materials shared a surface
};

// ---- numbers ----

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipBlanks(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  return p;
}

// One number as "%f" takes it: blanks, an optional sign, then digits with an optional point and
// exponent, "inf" or "nan". Within [p, end) only: the text need not be terminated. A value that
// is not finite, or beyond float's range, reads as 0 (a NaN position poisons normals, boxes and
// the physics hull, and the model file refuses it).
bool readFloat(const char*& p, const char* end, float& out) {
  const char* at = skipBlanks(p, end);
  if (at < end && *at == '+') {  // from_chars takes no '+', and "+-1" is no number
    ++at;
    if (at < end && *at == '-') return false;
  }
  float value = 0.0f;
  const std::from_chars_result read = std::from_chars(at, end, value);
  if (read.ptr == at) return false;
  p = read.ptr;
  out = (read.ec == std::errc() && std::isfinite(value)) ? value : 0.0f;
  return true;
}

// Reads up to `count` numbers; reading stops at the first one that fails and the rest stay 0,
// as with scanf.
void readFloats(const char* p, const char* end, float* out, int count) {
  for (int i = 0; i < count; ++i) {
    out[i] = 0.0f;
  }
  for (int i = 0; i < count && readFloat(p, end, out[i]); ++i) {
  }
}

// One integer as "%d" takes it (no blanks skipped), saturated to int32: an index that large
// is out of range anyway.
bool readIndex(const char*& p, const char* end, int32_t& out) {
  const char* at = p;
  const bool negative = at < end && *at == '-';
  if (at < end && (*at == '-' || *at == '+')) ++at;
  if (at >= end || !isDigit(*at)) return false;
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (; at < end && isDigit(*at); ++at) {
    if (value < kLimit) value = value * 10 + (*at - '0');
  }
  value = std::min(value, kLimit);
  out = int32_t(negative ? -value : value);
  p = at;
  return true;
}

// One corner: "v", "v/vt", "v/vt/vn" or "v//vn". The normal index is read past and ignored.
bool readCorner(const char*& p, const char* end, cCorner& corner) {
  if (!readIndex(p, end, corner.vertex)) return false;
  corner.texture = kNoIndex;
  if (p < end && *p == '/') {
    ++p;
    readIndex(p, end, corner.texture);  // absent in "v//vn"
    if (p < end && *p == '/') {
      ++p;
      int32_t normal = 0;
      readIndex(p, end, normal);
    }
  }
  return true;
}

// ---- words ----

// The line starts (after blanks) with `word`, in any case, followed by a blank or the line's end;
// p is left after the word.
bool startsWithKeyword(const char*& p, const char* end, std::string_view word) {
  const char* at = skipBlanks(p, end);
  if (size_t(end - at) < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = at[i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != word[i]) return false;
  }
  at += word.size();
  if (at < end && !isBlank(*at)) return false;
  p = at;
  return true;
}

std::string_view trimmed(const char* p, const char* end) {
  p = skipBlanks(p, end);
  while (end > p && isBlank(end[-1])) --end;
  return std::string_view(p, size_t(end - p));
}

// The part of a path after its last '/' or '\\'.
std::string_view fileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Calls line(begin, end) for every line of the text, without its newline, while it returns true.
template <typename LineFunction>
void forEachLine(const char* text, size_t size, LineFunction&& line) {
  const char* p = text;
  const char* end = text + size;
  while (p < end) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* lineEnd = newline ? newline : end;
    if (!line(p, lineEnd)) return;
    p = newline ? newline + 1 : end;
  }
}

// ---- split vertices ----

// Empties the table and sizes it for `splits` entries at most (load factor 1/2 or less).
void resetSplits(cSplitTable& table, int64_t splits) {
  table.source.clear();
  table.texture.clear();
  size_t capacity = 16;
  int bits = 4;
  while (int64_t(capacity) < splits * 2) {
    capacity *= 2;
    ++bits;
  }
  table.keys.assign(capacity, kFreeSlot);
  table.slots.resize(capacity);
  table.shift = 64 - bits;
}

uint64_t splitKey(int32_t vertex, int32_t texture) { return uint64_t(uint32_t(vertex)) << 32 | uint32_t(texture); }

// The slot holding `key`, or the free slot where it belongs.
size_t findSlot(const cSplitTable& table, uint64_t key) {
  const size_t mask = table.keys.size() - 1;
  size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> table.shift);
  while (table.keys[slot] != key && table.keys[slot] != kFreeSlot) slot = (slot + 1) & mask;
  return slot;
}

bool hasSplit(const cSplitTable& table, int32_t vertex, int32_t texture) {
  return table.keys[findSlot(table, splitKey(vertex, texture))] != kFreeSlot;
}

// The group vertex of the pair, made when it does not exist yet.
uint16_t splitVertex(cSplitTable& table, int32_t fileVertices, int32_t vertex, int32_t texture) {
  const uint64_t key = splitKey(vertex, texture);
  const size_t slot = findSlot(table, key);
  if (table.keys[slot] == kFreeSlot) {
    table.keys[slot] = key;
    table.slots[slot] = int32_t(table.source.size());
    table.source.push_back(vertex);
    table.texture.push_back(texture);
  }
  return uint16_t(fileVertices + table.slots[slot]);
}

// ---- groups ----

// OBJ indices count every "v" and "vt" line of the file, so a group's base is the number of
// lines before it. Files that number each group from 1 keep working through the first-face rule:
// when the first corner cannot be a file-wide index (it lies before the group), the group is
// rebased by its first triangle's first corner instead. Where a group's first face starts at
// its own first vertex, both rules agree.
cIndexBase groupBase(const cObjReader& reader) {
  const cGroupText& text = reader.group;
  cIndexBase base;
  if (text.corners.empty()) return base;
  const cCorner& first = text.corners[0];
  if (int64_t(first.vertex) - 1 >= reader.positionsBefore) {
    base.vertex = reader.positionsBefore;
    base.texture = reader.texCoordsBefore;
    return base;
  }
  if (first.vertex == 1) return base;
  base.vertex = int64_t(first.vertex) - 1;
  // A first corner without a texture index reads its vertex's own coordinate.
  if (text.textured) base.texture = (first.texture == kNoIndex ? int64_t(first.vertex) : int64_t(first.texture)) - 1;
  return base;
}

// Gives the three corners their group vertices, making split vertices as needed. False when an
// index falls outside the group or the group has no room for the vertices the triangle needs.
bool resolveTriangle(cObjReader& reader, const cCorner* corners, const cIndexBase& base, int32_t fileVertices,
                     uint16_t out[3]) {
  const cGroupText& text = reader.group;
  const int64_t coordinates = int64_t(text.texCoords.size() / 2);
  int32_t vertex[3];
  int32_t texture[3];  // -1: the vertex's own coordinate
  for (int k = 0; k < 3; ++k) {
    const int64_t v = int64_t(corners[k].vertex) - 1 - base.vertex;
    if (v < 0 || v >= fileVertices) return false;
    vertex[k] = int32_t(v);
    texture[k] = -1;
    if (!text.textured) continue;
    const int64_t t = corners[k].texture == kNoIndex ? v : int64_t(corners[k].texture) - 1 - base.texture;
    if (t != v && t >= 0 && t < coordinates) texture[k] = int32_t(t);
  }
  int added = 0;  // distinct pairs of this triangle that have no split vertex yet
  for (int k = 0; k < 3; ++k) {
    if (texture[k] < 0 || hasSplit(reader.splits, vertex[k], texture[k])) continue;
    bool repeated = false;
    for (int j = 0; j < k; ++j) repeated |= vertex[j] == vertex[k] && texture[j] == texture[k];
    added += repeated ? 0 : 1;
  }
  if (int64_t(fileVertices) + int64_t(reader.splits.source.size()) + added > kMaxGroupVertices) return false;
  for (int k = 0; k < 3; ++k) {
    out[k] = texture[k] < 0 ? uint16_t(vertex[k]) : splitVertex(reader.splits, fileVertices, vertex[k], texture[k]);
  }
  return true;
}

// Sorts the kept triangles into one surface per material, in the order of first use; returns
// the material number of each surface (at least one surface, possibly empty).
std::vector<int32_t> assignSurfaces(cObjReader& reader, std::vector<int32_t>& triangleCounts) {
  std::vector<int32_t> order;
  reader.keptSurfaces.resize(reader.keptMaterials.size());
  for (size_t t = 0; t < reader.keptMaterials.size(); ++t) {
    const int32_t material = reader.keptMaterials[t];
    int32_t& surface = reader.surfaceOf[size_t(material + 1)];
    if (surface < 0) {
      if (order.empty() || reader.surfaces < kMaxObjSurfaces) {
        surface = int32_t(order.size());
        order.push_back(material);
        triangleCounts.push_back(0);
        ++reader.surfaces;
      } else {
        reader.surfacesCut = true;
      }
    }
    const int32_t slot = surface < 0 ? 0 : surface;
    reader.keptSurfaces[t] = slot;
    ++triangleCounts[size_t(slot)];
  }
  for (int32_t material : order) reader.surfaceOf[size_t(material + 1)] = -1;
  if (order.empty()) {
    order.push_back(-1);
    triangleCounts.push_back(0);
  }
  return order;
}

void setUntexturedMaterial(cSurface& surface) {
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(surface.ambient, white, sizeof white);
  std::memcpy(surface.diffuse, black, sizeof black);
  std::memcpy(surface.specular, black, sizeof black);
}

// The mesh group of the group just read: file vertices, then split vertices; one coordinate
// per vertex; one surface with the kept triangles.
cMeshGroup buildGroup(cObjReader& reader) {
  const cGroupText& text = reader.group;
  const int32_t fileVertices = int32_t(text.positions.size() / 3);
  const int64_t coordinates = int64_t(text.texCoords.size() / 2);
  const int64_t triangles = int64_t(text.corners.size() / 3);
  const cIndexBase base = groupBase(reader);
  if (text.textured) resetSplits(reader.splits, std::min<int64_t>(triangles * 3, kMaxGroupVertices - fileVertices));
  else resetSplits(reader.splits, 0);
  reader.indices.clear();
  reader.keptMaterials.clear();
  for (int64_t t = 0; t < triangles; ++t) {
    uint16_t triangle[3];
    if (resolveTriangle(reader, &text.corners[size_t(t) * 3], base, fileVertices, triangle)) {
      reader.indices.insert(reader.indices.end(), triangle, triangle + 3);
      reader.keptMaterials.push_back(text.materials[size_t(t)]);
    } else {
      ++reader.droppedTriangles;
    }
  }

  const cSplitTable& splits = reader.splits;
  const int32_t vertexCount = fileVertices + int32_t(splits.source.size());
  cMeshGroup mesh;
  setVertexCount(mesh, vertexCount);
  std::copy(text.positions.begin(), text.positions.end(), mesh.positions.begin());
  setTexCoordCount(mesh, vertexCount);
  if (text.textured) {
    const size_t own = size_t(std::min<int64_t>(fileVertices, coordinates));
    std::copy(text.texCoords.begin(), text.texCoords.begin() + ptrdiff_t(own * 2), mesh.texCoords.begin());
  }
  for (size_t k = 0; k < splits.source.size(); ++k) {
    const size_t vertex = size_t(fileVertices) + k;
    std::copy_n(&text.positions[size_t(splits.source[k]) * 3], 3, &mesh.positions[vertex * 3]);
    std::copy_n(&text.texCoords[size_t(splits.texture[k]) * 2], 2, &mesh.texCoords[vertex * 2]);
  }
  std::vector<int32_t> triangleCounts;
  reader.surfaceMaterials.push_back(assignSurfaces(reader, triangleCounts));
  setSurfaceCount(mesh, int32_t(triangleCounts.size()));
  for (size_t k = 0; k < triangleCounts.size(); ++k) {
    setTriangleCount(mesh.surfaces[k], triangleCounts[k]);
    setUntexturedMaterial(mesh.surfaces[k]);
    triangleCounts[k] = 0;  // from here on: the surface's triangles written so far
  }
  for (size_t t = 0; t < reader.keptSurfaces.size(); ++t) {
    const size_t k = size_t(reader.keptSurfaces[t]);
    std::copy_n(&reader.indices[t * 3], 3, &mesh.surfaces[k].indices[size_t(triangleCounts[k]++) * 3]);
  }
  return mesh;
}

void finishGroup(cObjReader& reader) {
  if (reader.finished.size() >= size_t(kMaxObjGroups)) {
    reader.full = true;
    return;
  }
  reader.finished.push_back(buildGroup(reader));
  cGroupText& group = reader.group;
  reader.positionsBefore += group.positionLines;
  reader.texCoordsBefore += int64_t(group.texCoords.size() / 2);
  group.positionLines = 0;
  group.positions.clear();
  group.texCoords.clear();
  group.corners.clear();
  group.materials.clear();
  group.faceSeen = false;
  group.textured = false;
}

// ---- lines ----

void readPosition(cObjReader& reader, const char* p, const char* end) {
  ++reader.group.positionLines;
  std::vector<float>& positions = reader.group.positions;
  if (positions.size() >= size_t(kMaxGroupVertices) * 3) {
    ++reader.ignoredPositions;
    return;
  }
  float xyz[3];
  readFloats(p, end, xyz, 3);
  positions.insert(positions.end(), xyz, xyz + 3);
}

void readTexCoord(cObjReader& reader, const char* p, const char* end) {
  float uv[2];
  readFloats(p, end, uv, 2);
  reader.group.texCoords.insert(reader.group.texCoords.end(), uv, uv + 2);
  reader.group.textured = true;
}

// A triangle with a relative or zero index is dropped here, so it never sets the group's base.
void storeTriangle(cObjReader& reader, const cCorner& a, const cCorner& b, const cCorner& c) {
  if (a.vertex < 1 || b.vertex < 1 || c.vertex < 1) {
    ++reader.droppedTriangles;
    return;
  }
  reader.group.corners.insert(reader.group.corners.end(), {a, b, c});
  reader.group.materials.push_back(reader.currentMaterial);
  reader.group.faceSeen = true;
}

// Corners up to the end of the line or the first that cannot be read; a corner directly
// followed by something else ("3x") still counts and ends the face.
void readFace(cObjReader& reader, const char* p, const char* end) {
  cCorner first;
  cCorner previous;
  cCorner corner;
  for (int count = 0;; ++count) {
    p = skipBlanks(p, end);
    if (!readCorner(p, end, corner)) return;
    if (count == 0) first = corner;
    if (count >= 2) storeTriangle(reader, first, previous, corner);
    previous = corner;
    if (p < end && !isBlank(*p)) return;
  }
}

// The faces after it take the material of this name; an empty name means none.
void readUseMaterial(cObjReader& reader, const char* p, const char* end) {
  const std::string_view name = trimmed(p, end);
  if (name.empty()) {
    reader.currentMaterial = -1;
    return;
  }
  const std::string key(name);
  const auto found = reader.materialNumbers.find(key);
  if (found != reader.materialNumbers.end()) {
    reader.currentMaterial = found->second;
    return;
  }
  if (reader.materialNames.size() >= size_t(kMaxObjMaterials)) return;
  reader.currentMaterial = int32_t(reader.materialNames.size());
  reader.materialNumbers.emplace(key, reader.currentMaterial);
  reader.materialNames.push_back(key);
  reader.surfaceOf.push_back(-1);
}

// The first character decides; lines are read whole, however long.
void readLine(cObjReader& reader, const char* line, const char* end) {
  if (line == end) return;
  if (line[0] == 'f') {
    readFace(reader, line + 1, end);
    return;
  }
  const char* rest = line;
  if (line[0] == 'u' && startsWithKeyword(rest, end, "usemtl")) {
    readUseMaterial(reader, rest, end);
    return;
  }
  if (line[0] != 'v') return;
  if (reader.group.faceSeen) finishGroup(reader);
  if (reader.full || end - line < 2) return;
  if (line[1] == ' ') readPosition(reader, line + 2, end);
  if (line[1] == 't') readTexCoord(reader, line + 2, end);
}

// ---- materials ----

// "map_Kd [options] FILE": the last word, without directory and extension. Empty when that is
// no name the texture table can take.
std::string textureBaseName(const char* p, const char* end) {
  std::string_view word = trimmed(p, end);
  const size_t blank = word.find_last_of(" \t\r\v\f");
  if (blank != std::string_view::npos) word = word.substr(blank + 1);
  word = fileNameOf(word);
  const size_t dot = word.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) word = word.substr(0, dot);
  std::string name(word);
  const bool onlyDots = name.find_first_not_of('.') == std::string::npos;
  if (onlyDots || name.size() >= size_t(kTextureNameSize) || !isSafeBaseName(name.c_str())) return {};
  return name;
}

void applyMaterial(cObject& object, cSurface& surface, const cObjMaterial& material, const cTextureLoader& textures) {
  if (material.hasDiffuse) {
    for (int i = 0; i < 3; ++i) surface.diffuse[i] = material.diffuse[i];
    surface.diffuse[3] = 1.0f;
  }
  if (!material.texture.empty() && textures.loadSet) {
    applyTextureSet(object, surface, textures.loadSet(textures.context, material.texture.c_str()));
  }
}

struct cObjReport {
  int64_t droppedTriangles = 0;
  int64_t ignoredPositions = 0;
  bool groupsCut = false;
  bool surfacesCut = false;
  int64_t missingMaterials = 0;  // "usemtl" names no library defines
  std::string firstMissing;
};

// Gives every surface the material its number names, by name in the libraries' list.
void applyMaterials(cObjReader& reader, cObject& object, const std::vector<cObjMaterial>& materials,
                    const cTextureLoader& textures, cObjReport& report) {
  std::unordered_map<std::string_view, size_t> byName;
  for (size_t m = 0; m < materials.size(); ++m) byName.emplace(materials[m].name, m);  // the first one wins
  std::vector<const cObjMaterial*> resolved(reader.materialNames.size(), nullptr);
  for (size_t n = 0; n < reader.materialNames.size(); ++n) {
    const auto found = byName.find(reader.materialNames[n]);
    if (found != byName.end()) {
      resolved[n] = &materials[found->second];
    } else if (report.missingMaterials++ == 0) {
      report.firstMissing = reader.materialNames[n];
    }
  }
  for (size_t g = 0; g < object.groups.size(); ++g) {
    const std::vector<int32_t>& numbers = reader.surfaceMaterials[g];
    for (size_t k = 0; k < numbers.size(); ++k) {
      if (numbers[k] >= 0 && resolved[size_t(numbers[k])]) {
        applyMaterial(object, object.groups[g].surfaces[k], *resolved[size_t(numbers[k])], textures);
      }
    }
  }
}

cObjReport readObjText(const char* text, size_t size, cObject& object, const std::vector<cObjMaterial>& materials,
                       const cTextureLoader& textures) {
  cObjReader reader;
  reader.surfaceOf.push_back(-1);  // material number -1
  forEachLine(text, size, [&reader](const char* line, const char* end) {
    readLine(reader, line, end);
    return !reader.full;
  });
  if (!reader.full) finishGroup(reader);  // there is always at least one group

  setGroupCount(object, int32_t(reader.finished.size()));
  for (size_t g = 0; g < reader.finished.size(); ++g) {
    object.groups[g] = std::move(reader.finished[g]);
  }
  cObjReport report;
  report.droppedTriangles = reader.droppedTriangles;
  report.ignoredPositions = reader.ignoredPositions;
  report.groupsCut = reader.full;
  report.surfacesCut = reader.surfacesCut;
  applyMaterials(reader, object, materials, textures, report);
  return report;
}

}  // namespace

bool parseMtl(const char* text, size_t size, std::vector<cObjMaterial>& out) {
  const size_t before = out.size();
  cObjMaterial* material = nullptr;
  forEachLine(text, text ? size : 0, [&](const char* p, const char* end) {
    if (startsWithKeyword(p, end, "newmtl")) {
      out.emplace_back();
      material = &out.back();
      material->name = std::string(trimmed(p, end));
    } else if (material && startsWithKeyword(p, end, "kd")) {
      float rgb[3] = {};
      int read = 0;
      while (read < 3 && readFloat(p, end, rgb[read])) ++read;
      if (read > 0) {
        for (int i = 0; i < 3; ++i) material->diffuse[i] = read == 1 ? rgb[0] : rgb[i];
        material->hasDiffuse = true;
      }
    } else if (material && startsWithKeyword(p, end, "map_kd")) {
      material->texture = textureBaseName(p, end);
    }
    return true;
  });
  return out.size() > before;
}

std::vector<std::string> objMaterialLibraries(const char* text, size_t size) {
  std::vector<std::string> names;
  forEachLine(text, text ? size : 0, [&names](const char* p, const char* end) {
    if (!startsWithKeyword(p, end, "mtllib")) return true;
    for (p = skipBlanks(p, end); p < end; p = skipBlanks(p, end)) {
      const char* word = p;
      while (p < end && !isBlank(*p)) ++p;
      // A path ending in a separator, such as "dir/", names no file.
      const std::string_view name = fileNameOf(std::string_view(word, size_t(p - word)));
      if (!name.empty()) names.emplace_back(name);
    }
    return true;
  });
  return names;
}

bool parseObj(const char* text, size_t size, cObject& object, const std::vector<cObjMaterial>& materials,
              const cTextureLoader& textures) {
  readObjText(text, text ? size : 0, object, materials, textures);
  return true;
}

bool importObjFile(cObject& object, const char* path, const cObjLibraryReader& libraries,
                   const cTextureLoader& textures) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes)) return false;
  const char* text = reinterpret_cast<const char*>(bytes.data());
  std::vector<cObjMaterial> materials;
  bool librariesRead = true;
  std::vector<uint8_t> library;
  for (const std::string& name : objMaterialLibraries(text, bytes.size())) {
    if (!isSafeBaseName(name.c_str()) || !libraries.read || !libraries.read(libraries.context, name.c_str(), library)) {
      logMessage("obj import %s: material library \"%s\" not found", path, name.c_str());
      librariesRead = false;
    } else if (!parseMtl(reinterpret_cast<const char*>(library.data()), library.size(), materials)) {
      logMessage("obj import %s: material library \"%s\" defines no material", path, name.c_str());
      librariesRead = false;
    }
  }
  const cObjReport report = readObjText(text, bytes.size(), object, materials, textures);
  if (report.droppedTriangles > 0 || report.ignoredPositions > 0 || report.groupsCut || report.surfacesCut) {
    logMessage("obj import %s: %lld triangles dropped, %lld positions past %d in a group ignored%s%s", path,
               static_cast<long long>(report.droppedTriangles), static_cast<long long>(report.ignoredPositions),
               kMaxGroupVertices, report.groupsCut ? ", groups past the limit not read" : "",
               report.surfacesCut ? ", materials past the surface limit share a surface" : "");
  }
  // After a library problem this is no news: the line above already said why.
  if (librariesRead && report.missingMaterials > 0) {
    logMessage("obj import %s: %lld materials used but not defined (first: \"%s\")", path,
               static_cast<long long>(report.missingMaterials), report.firstMissing.c_str());
  }
  return true;
}
