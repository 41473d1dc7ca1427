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
#include "scene/obj_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "app/file_bytes.h"
#include "app/log.h"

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
  std::vector<cMeshGroup> finished;
  int64_t droppedTriangles = 0;
  int64_t ignoredPositions = 0;      // position lines past a group's 65536
  int64_t positionsBefore = 0;       // "v" lines of the groups before this one
  int64_t texCoordsBefore = 0;       // "vt" lines of the groups before this one
  bool full = false;                 // kMaxObjGroups groups made: the rest is not read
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
  for (int64_t t = 0; t < triangles; ++t) {
    uint16_t triangle[3];
    if (resolveTriangle(reader, &text.corners[size_t(t) * 3], base, fileVertices, triangle)) {
      reader.indices.insert(reader.indices.end(), triangle, triangle + 3);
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
  setSurfaceCount(mesh, 1);
  cSurface& surface = mesh.surfaces[0];
  setTriangleCount(surface, int32_t(reader.indices.size() / 3));
  std::copy(reader.indices.begin(), reader.indices.end(), surface.indices.begin());
  setUntexturedMaterial(surface);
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

// The first character decides; lines are read whole, however long.
void readLine(cObjReader& reader, const char* line, const char* end) {
  if (line == end) return;
  if (line[0] == 'f') {
    readFace(reader, line + 1, end);
    return;
  }
  if (line[0] != 'v') return;
  if (reader.group.faceSeen) finishGroup(reader);
  if (reader.full || end - line < 2) return;
  if (line[1] == ' ') readPosition(reader, line + 2, end);
  if (line[1] == 't') readTexCoord(reader, line + 2, end);
}

struct cObjReport {
  int64_t droppedTriangles = 0;
  int64_t ignoredPositions = 0;
  bool groupsCut = false;
};

cObjReport readObjText(const char* text, size_t size, cObject& object) {
  cObjReader reader;
  const char* p = text;
  const char* end = text + size;
  while (p < end && !reader.full) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* lineEnd = newline ? newline : end;
    readLine(reader, p, lineEnd);
    p = newline ? newline + 1 : end;
  }
  if (!reader.full) finishGroup(reader);  // there is always at least one group

  setGroupCount(object, int32_t(reader.finished.size()));
  for (size_t g = 0; g < reader.finished.size(); ++g) {
    object.groups[g] = std::move(reader.finished[g]);
  }
  return {reader.droppedTriangles, reader.ignoredPositions, reader.full};
}

}  // namespace

bool parseObj(const char* text, size_t size, cObject& object) {
  readObjText(text, text ? size : 0, object);
  return true;
}

bool importObjFile(cObject& object, const char* path) {
  std::vector<uint8_t> bytes;
  if (!readFileBytes(path, bytes)) return false;
  const cObjReport report = readObjText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), object);
  if (report.droppedTriangles > 0 || report.ignoredPositions > 0 || report.groupsCut) {
    logMessage("obj import %s: %lld triangles dropped, %lld positions past %d in a group ignored%s", path,
               static_cast<long long>(report.droppedTriangles), static_cast<long long>(report.ignoredPositions),
               kMaxGroupVertices, report.groupsCut ? ", groups past the limit not read" : "");
  }
  return true;
}
