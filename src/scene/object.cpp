// Object operations that belong to no file format and no drawing. Model loading lives in
// model_file.cpp, drawing in the mesh pass, creation into the pool in object_pool.cpp.
#include "scene/object.h"

#include <cmath>
#include <cstring>

#include "core/hooks.h"
#include "render/gl_extensions.h"
#include "scene/geometry.h"

namespace {

// The box scan starts with low at 65535 and high at -65535 so that the first coordinate seen
// replaces both. A group with no vertices keeps these starting values, with low above high, and
// its corners are written from them.
constexpr float kBoxStartMin = 65535.0f;
constexpr float kBoxStartMax = -65535.0f;
constexpr double kDegreesToRadians = 3.14159265359 / 180.0;

// Matches the loadSet signature of cTextureLoader. The context is the cEngine address stored by
// engineTextureLoader, so it must only be called with that context.
cTextureSet loadSetFromEngine(void* context, const char* baseName) {
  return loadTextureSet(*static_cast<cEngine*>(context), baseName);
}

// Matches the loadTexture signature of cTextureLoader and loads one texture with GL_REPEAT
// wrapping, using the same engine context as loadSetFromEngine.
TexIndex loadTextureFromEngine(void* context, const char* name) {
  return loadTexture(*static_cast<cEngine*>(context), name, GL_REPEAT);
}

// Column-major 4x4 product: out = a * b.
void multiply(const float a[16], const float b[16], float out[16]) {
  // Results go to a temporary first, so out may be the same array as a or b. rotate relies on this
  // when it calls multiply(m, r, m).
  float result[16];
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      // Element (row, column) sits at column * 4 + row. The sum walks row `row` of a against
      // column `column` of b.
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      result[column * 4 + row] = sum;
    }
  }
  std::memcpy(out, result, sizeof result);
}

// Multiplies m on the right by a rotation of `degrees` about one axis, as glRotatef does.
void rotate(float m[16], float degrees, int axis) {
  // The angle is converted in double and then narrowed. Only the two axes other than `axis` are
  // touched. For axis 2: a = 0 and b = 1, which sets r[0] = c, r[1] = s, r[4] = -s and r[5] = c,
  // so column 0 becomes (c, s, 0) and column 1 becomes (-s, c, 0).
  const double radians = degrees * kDegreesToRadians;
  const float c = float(std::cos(radians));
  const float s = float(std::sin(radians));
  float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const int a = (axis + 1) % 3;  // the two axes the rotation turns into each other
  const int b = (axis + 2) % 3;
  r[a * 4 + a] = c;
  r[a * 4 + b] = s;
  r[b * 4 + a] = -s;
  r[b * 4 + b] = c;
  // Multiplying on the right means this rotation acts on a point before every transform already in
  // m.
  multiply(m, r, m);
}

// Applies the upper 3x4 of a column-major matrix: rotation columns 0..2 plus the translation in
// m[12..14]. The fourth row is ignored, so no perspective divide happens.
void transformPoint(const float m[16], const float in[3], float out[3]) {
  for (int row = 0; row < 3; ++row) {
    out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row];
  }
}

// Corner order: 0 (min x, max y, max z), 1 (max, max, max), 2 (max, min, max), 3 (min, min, max),
// then 4..7 the same with min z.
void writeCorners(float corners[8][3], const float low[3], const float high[3]) {
  // c % 4 picks x and y from these tables, and c < 4 picks the max z face. Example: corner 6 has c
  // % 4 = 2, giving high x and low y, and since c >= 4 it takes low z.
  static constexpr bool kHighX[4] = {false, true, true, false};
  static constexpr bool kHighY[4] = {true, true, false, false};
  for (int c = 0; c < 8; ++c) {
    corners[c][0] = kHighX[c % 4] ? high[0] : low[0];
    corners[c][1] = kHighY[c % 4] ? high[1] : low[1];
    corners[c][2] = c < 4 ? high[2] : low[2];
  }
}

// The engine pointer is tested before the texture table is read. An object with no engine
// therefore rejects every texture, and so does an index outside the table or an unused slot.
bool validTexture(const cObject& object, int texture) {
  return texture >= 0 && texture < kTextureTableSize && object.engine && object.engine->textures[texture].used;
}

// Maps a layer number to the surface field it writes. kLayerBase, negative numbers and any unknown
// number all land on baseTexture. bumpTexture2 has no layer number here and is set only by
// applyTextureSet.
TexIndex* layerField(cSurface& surface, int layer) {
  switch (layer) {
    case kLayerEnvironment: return &surface.envTexture;
    case kLayerLightmap: return &surface.lightmapTexture;
    case kLayerBump: return &surface.bumpTexture;
    case kLayerNormal: return &surface.normalMap;
    case kLayerSpecular: return &surface.specularMap;
    default: return &surface.baseTexture;
  }
}

// Bounds are checked against groupCount and surfaceCount, not against the vector sizes. Those
// counts are expected to match their vectors, as the set*Count helpers keep them. Any index out of
// range gives null.
cSurface* surfaceAt(cObject& object, int group, int surface) {
  if (group < 0 || group >= object.groupCount) return nullptr;
  cMeshGroup& g = object.groups[size_t(group)];
  if (surface < 0 || surface >= g.surfaceCount) return nullptr;
  return &g.surfaces[size_t(surface)];
}

// Walks the vectors themselves rather than the counts, and hands the callback each surface
// together with its group.
template <typename Fn>
void forEachSurface(cObject& object, Fn&& fn) {
  for (cMeshGroup& group : object.groups) {
    for (cSurface& surface : group.surfaces) fn(group, surface);
  }
}

// The member pointer picks which 4-float colour is written. Only indices 0..2 change, so the alpha
// in index 3, which setOpacity uses for diffuse, survives a colour change.
void setColour(cObject& object, float (cSurface::*colour)[4], float r, float g, float b) {
  forEachSurface(object, [&](cMeshGroup&, cSurface& surface) {
    (surface.*colour)[0] = r;
    (surface.*colour)[1] = g;
    (surface.*colour)[2] = b;
  });
}

// Generates, binds and fills a buffer, leaving it bound to `target`. Callers unbind afterwards.
// With null data and 0 bytes it makes an empty buffer that a later upload fills.
GLuint makeBuffer(GLenum target, const void* data, size_t bytes) {
  GLuint name = 0;
  ext::glGenBuffersARB(1, &name);
  ext::glBindBufferARB(target, name);
  ext::glBufferDataARB(target, GLsizeiptrARB(bytes), data, GL_DYNAMIC_DRAW_ARB);
  return name;
}

// A name of 0 means no buffer was made, so nothing is sent. Otherwise glBufferDataARB replaces the
// whole storage, so the byte count may differ from the previous one. The buffer stays bound.
void uploadBuffer(GLenum target, GLuint name, const void* data, size_t bytes) {
  if (!name) return;
  ext::glBindBufferARB(target, name);
  ext::glBufferDataARB(target, GLsizeiptrARB(bytes), data, GL_DYNAMIC_DRAW_ARB);
}

// The same bytes as the buffer already holds, sent into its existing storage.
void refillBuffer(GLenum target, GLuint name, const void* data, size_t bytes) {
  // Falls back to a full upload when the sub-data entry point is missing; for a zero name,
  // uploadBuffer then does nothing. The sub-data path writes from offset 0 into existing storage,
  // so `bytes` must not exceed what the buffer already holds.
  if (!name || !ext::glBufferSubDataARB) return uploadBuffer(target, name, data, bytes);
  ext::glBindBufferARB(target, name);
  ext::glBufferSubDataARB(target, 0, GLsizeiptrARB(bytes), data);
}

template <typename T>
size_t byteSize(const std::vector<T>& values) {
  // Element count times element size. Example: 10 vertices hold 30 position floats, which is 120
  // bytes.
  return values.size() * sizeof(T);
}

void deleteBuffer(GLuint& name) {
  // The name is zeroed even when the delete entry point is missing. Later calls, and the upload
  // helpers, then treat the buffer as absent.
  if (name && ext::glDeleteBuffersARB) ext::glDeleteBuffersARB(1, &name);
  name = 0;
}

}  // namespace

// Stores the engine's address as the context, so the engine must outlive every use of the returned
// loader.
cTextureLoader engineTextureLoader(cEngine& engine) {
  cTextureLoader loader;
  loader.context = &engine;
  loader.loadSet = loadSetFromEngine;
  loader.loadTexture = loadTextureFromEngine;
  return loader;
}

// ---- mesh storage ----

void setGroupCount(cObject& object, int32_t count) {
  // Every existing group is replaced by a default record. Buffer names held in the old groups are
  // dropped without deleting them, so deleteGroupBuffers has to run first if buffers were made.
  // The count must not be negative.
  object.groups.assign(size_t(count), cMeshGroup{});
  object.groupCount = count;
}

// Positions and normals both get 3 zeroed floats per vertex. Non-empty tangents or binormals keep
// their old size, and meshIsConsistent then fails until they match or are emptied.
void setVertexCount(cMeshGroup& group, int32_t count) {
  group.positions.assign(size_t(count) * 3, 0.0f);
  group.normals.assign(size_t(count) * 3, 0.0f);
  group.vertexCount = count;
}

// Two zeroed floats per texture coordinate.
void setTexCoordCount(cMeshGroup& group, int32_t count) {
  group.texCoords.assign(size_t(count) * 2, 0.0f);
  group.texCoordCount = count;
}

void setSurfaceCount(cMeshGroup& group, int32_t count) {
  // Each new surface is default-constructed, with no triangles, zero colours and no textures.
  group.surfaces.assign(size_t(count), cSurface{});
  group.surfaceCount = count;
}

void setTriangleCount(cSurface& surface, int32_t count) {
  // Indices and face normals both get 3 zeroed entries per triangle. The lightmap coordinates and
  // adjacency are left as they are.
  surface.indices.assign(size_t(count) * 3, 0);
  surface.faceNormals.assign(size_t(count) * 3, 0.0f);
  surface.triangleCount = count;
}

// Returns false at the first mismatch. Example: a surface with triangleCount 2 needs 6 indices, 6
// face normals, and either 0 or 24 lightmap coordinates. Tangents and binormals may be empty;
// otherwise they need 3 floats per vertex.
bool meshIsConsistent(const cObject& object) {
  if (object.groupCount != int32_t(object.groups.size())) return false;
  for (const cMeshGroup& group : object.groups) {
    const size_t vertices = size_t(group.vertexCount);
    // A negative count fails here, before the size comparisons that use its size_t form. The cap
    // of 65536 matches the 16-bit indices, whose largest value is 65535.
    if (group.vertexCount < 0 || group.vertexCount > kMaxGroupVertices) return false;
    if (group.positions.size() != vertices * 3 || group.normals.size() != vertices * 3) return false;
    if (group.texCoords.size() != size_t(group.texCoordCount) * 2) return false;
    if (!group.tangents.empty() && group.tangents.size() != vertices * 3) return false;
    if (!group.binormals.empty() && group.binormals.size() != vertices * 3) return false;
    if (group.surfaceCount != int32_t(group.surfaces.size())) return false;
    for (const cSurface& surface : group.surfaces) {
      const size_t triangles = size_t(surface.triangleCount);
      if (surface.indices.size() != triangles * 3 || surface.faceNormals.size() != triangles * 3) return false;
      if (!surface.lightmapCoords.empty() && surface.lightmapCoords.size() != triangles * 12) return false;
      for (uint16_t index : surface.indices) {
        // Each 16-bit index must name an existing vertex of the same group.
        if (index >= vertices) return false;
      }
    }
    // The name must be terminated within its 12 bytes.
    if (std::strlen(group.name) >= size_t(kGroupNameSize)) return false;
  }
  return true;
}

// ---- transform and bounds ----

void updateTransform(cObject& object) {
  // Translation is placed first and rotations are multiplied on its right, so a point is rotated
  // and then moved. With a physics body the product is T·Rz·Ry·Rx, so x acts first; otherwise it
  // is T·Rx·Ry·Rz, so z acts first. Neither renderScale nor meshScale enters this matrix.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m[12] = object.position[0];
  m[13] = object.position[1];
  m[14] = object.position[2];
  if (object.physBody) {
    rotate(m, object.rotation[2], 2);
    rotate(m, object.rotation[1], 1);
    rotate(m, object.rotation[0], 0);
  } else {
    rotate(m, object.rotation[0], 0);
    rotate(m, object.rotation[1], 1);
    rotate(m, object.rotation[2], 2);
  }
  std::memcpy(object.modelMatrix, m, sizeof m);
  // World corners are the local corners transformed, so they form an oriented box, not an
  // axis-aligned one. They reflect the mesh only after computeBoundingBoxes has filled boxLocal.
  // Example: with zero rotation and position (1, 2, -3), each corner simply shifts by that amount.
  for (int c = 0; c < 8; ++c) transformPoint(m, object.boxLocal[c], object.boxWorld[c]);
  for (cMeshGroup& group : object.groups) {
    for (int c = 0; c < 8; ++c) transformPoint(m, group.boxLocal[c], group.boxWorld[c]);
  }
}

// Each group gets its own min/max box, and the object box is the union of the group boxes. An
// object with no groups keeps the starting values. Only local boxes are written; the world boxes
// change at the next updateTransform.
void computeBoundingBoxes(cObject& object) {
  float objectLow[3] = {kBoxStartMin, kBoxStartMin, kBoxStartMin};
  float objectHigh[3] = {kBoxStartMax, kBoxStartMax, kBoxStartMax};
  for (cMeshGroup& group : object.groups) {
    float low[3] = {kBoxStartMin, kBoxStartMin, kBoxStartMin};
    float high[3] = {kBoxStartMax, kBoxStartMax, kBoxStartMax};
    // Reads vertexCount vertices, so positions must hold at least 3 × vertexCount floats.
    for (int32_t v = 0; v < group.vertexCount; ++v) {
      for (int axis = 0; axis < 3; ++axis) {
        // Whole numbers only: coordinates are truncated toward zero first.
        const float value = std::trunc(group.positions[size_t(v) * 3 + size_t(axis)]);
        // Example: x values 1.7 and -2.9 truncate to 1 and -2, giving a box x range of [-2, 1], so
        // fractional parts can reach just past the box.
        if (value < low[axis]) low[axis] = value;
        if (value > high[axis]) high[axis] = value;
      }
    }
    writeCorners(group.boxLocal, low, high);
    for (int axis = 0; axis < 3; ++axis) {
      if (low[axis] < objectLow[axis]) objectLow[axis] = low[axis];
      if (high[axis] > objectHigh[axis]) objectHigh[axis] = high[axis];
    }
  }
  writeCorners(object.boxLocal, objectLow, objectHigh);
}

// ---- materials ----

void setDiffuse(cObject& object, float r, float g, float b) { setColour(object, &cSurface::diffuse, r, g, b); }
void setAmbient(cObject& object, float r, float g, float b) { setColour(object, &cSurface::ambient, r, g, b); }
void setSpecular(cObject& object, float r, float g, float b) { setColour(object, &cSurface::specular, r, g, b); }

// Alpha is written into every surface's diffuse. The transparency flags are only raised, by an
// alpha below 1, and never cleared here. Example: 0.5 marks the object and every surface, while a
// later 1.0 changes alpha but leaves them marked.
void setOpacity(cObject& object, float alpha) {
  const bool transparent = alpha < 1.0f;
  if (transparent) object.transparent = 1;
  forEachSurface(object, [&](cMeshGroup&, cSurface& surface) {
    surface.diffuse[3] = alpha;
    if (transparent) surface.transparent = 1;
  });
}

// Each component equal to -1 keeps its old value. Example: (0.2, -1, -1, 0.5) changes red and
// alpha and marks the surface and object transparent. An alpha of -1, or of 1 or more, leaves both
// flags untouched.
void setSurfaceColor(cObject& object, int group, int surface, float r, float g, float b, float a) {
  cSurface* s = surfaceAt(object, group, surface);
  if (!s) return;
  const float values[4] = {r, g, b, a};
  for (int c = 0; c < 4; ++c) {
    if (values[c] != -1.0f) s->diffuse[c] = values[c];
  }
  if (a != -1.0f && a < 1.0f) {
    s->transparent = 1;
    object.transparent = 1;
  }
}

void setTextureLayer(cObject& object, int texture, int layer) {
  if (!validTexture(object, texture)) return;
  for (cMeshGroup& group : object.groups) {
    if (group.texCoordCount == 0) continue;
    for (cSurface& surface : group.surfaces) *layerField(surface, layer) = TexIndex(texture);
  }
  if ((layer == kLayerNormal || layer == kLayerSpecular) && object.engine->normalMaps) {
    object.hasNormalMaps = 1;
    computeTangents(object, false);
  }
}

// Either an invalid texture or an out-of-range group or surface makes this a silent no-op.
void setSurfaceBaseTexture(cObject& object, int group, int surface, int texture) {
  if (!validTexture(object, texture)) return;
  if (cSurface* s = surfaceAt(object, group, surface)) s->baseTexture = TexIndex(texture);
}

void applyTextureSet(cObject& object, cSurface& surface, const cTextureSet& set) {
  // All seven layers are overwritten, zeros included.
  surface.baseTexture = set.baseTexture;
  surface.bumpTexture = set.bumpTexture;
  surface.bumpTexture2 = set.bumpTexture2;
  surface.normalMap = set.normalMap;
  surface.specularMap = set.specularMap;
  surface.envTexture = set.envTexture;
  surface.lightmapTexture = set.lightmapTexture;
  // The surface flag follows the set both ways, but the object's transparency and normal-map flags
  // are only ever raised.
  surface.transparent = set.transparent ? 1 : 0;
  if (set.transparent) object.transparent = 1;
  if (set.hasNormalMaps) object.hasNormalMaps = 1;
}

// Loads through the engine directly, not through a cTextureLoader, so it needs an engine and a
// valid group and surface.
void assignMaterialTextures(cObject& object, int group, int surface, const char* baseName) {
  cSurface* s = surfaceAt(object, group, surface);
  if (!s || !object.engine) return;
  applyTextureSet(object, *s, loadTextureSet(*object.engine, baseName));
}

// A group of -1 sets every group; any other out-of-range group is ignored. The mode itself is not
// range-checked.
void setBlendMode(cObject& object, int group, int mode) {
  if (group == -1) {
    for (cMeshGroup& g : object.groups) g.blendMode = mode;
  } else if (group >= 0 && group < object.groupCount) {
    object.groups[size_t(group)].blendMode = mode;
  }
}

void setArbProgram(cObject& object, bool fragment, int program) {
  // Requires an engine with ARB program support. A negative program is ignored, so this path never
  // writes -1, the value destroyObject treats as none.
  if (!object.engine || !object.engine->arbPrograms || program < 0) return;
  (fragment ? object.fragmentProgram : object.vertexProgram) = program;
}

void setCullMode(cObject& object, int mode) {
  // Mode 0 gives GL_CCW, mode 1 gives GL_CW, and anything else means culling off. Switching to a
  // different winding recomputes the vertex normals and leaves cullTest as it was. The off path
  // clears cullTest as well.
  const GLenum wanted = mode == 0 ? GL_CCW : mode == 1 ? GL_CW : kCullingOff;
  if (wanted != kCullingOff && object.frontFace != wanted) {
    object.frontFace = wanted;
    computeVertexNormals(object);
    return;
  }
  object.frontFace = kCullingOff;
  object.cullTest = 0;
}

void scaleMesh(cObject& object, float sx, float sy, float sz) {
  const float factors[3] = {sx, sy, sz};
  // meshScale accumulates the factors: scaling by 2 and then by 3 records 6.
  for (int axis = 0; axis < 3; ++axis) object.meshScale[axis] *= factors[axis];
  for (cMeshGroup& group : object.groups) {
    // Positions are interleaved xyz, so i % 3 picks the axis. Example: i = 5 is the z of vertex 1.
    for (size_t i = 0; i < group.positions.size(); ++i) group.positions[i] *= factors[i % 3];
  }
  // An attached deformer's key frames scale with the mesh once deformers exist.
  computeBoundingBoxes(object);
  updateTransform(object);
  computeVertexNormals(object);
  // The sizes stay: the buffers are refilled in place, not made anew (deforms scale every step).
  for (cMeshGroup& group : object.groups) {
    refillBuffer(GL_ARRAY_BUFFER_ARB, group.bufPositions, group.positions.data(), byteSize(group.positions));
    refillBuffer(GL_ARRAY_BUFFER_ARB, group.bufNormals, group.normals.data(), byteSize(group.normals));
  }
  object.updateFlag = 1;
}

// ---- GL buffers ----

void createBuffers(cObject& object) {
  // Without the buffer extension, every buffer name stays 0, and the later upload and refill
  // helpers skip them.
  if (!ext::glGenBuffersARB) return;
  for (cMeshGroup& group : object.groups) {
    group.bufPositions = makeBuffer(GL_ARRAY_BUFFER_ARB, group.positions.data(), byteSize(group.positions));
    group.bufNormals = makeBuffer(GL_ARRAY_BUFFER_ARB, group.normals.data(), byteSize(group.normals));
    group.bufTexCoords = makeBuffer(GL_ARRAY_BUFFER_ARB, group.texCoords.data(), byteSize(group.texCoords));
    // Tangent buffers are made only when both arrays are present.
    if (!group.tangents.empty() && !group.binormals.empty()) {
      group.bufTangents = makeBuffer(GL_ARRAY_BUFFER_ARB, group.tangents.data(), byteSize(group.tangents));
      group.bufBinormals = makeBuffer(GL_ARRAY_BUFFER_ARB, group.binormals.data(), byteSize(group.binormals));
    }
    for (cSurface& surface : group.surfaces) {
      surface.indexBuffer = makeBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, surface.indices.data(), byteSize(surface.indices));
    }
  }
  // makeBuffer leaves its last buffer bound. Unbinding both targets keeps later client-side array
  // pointers from being read as offsets into these buffers.
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void reuploadTexCoords(cMeshGroup& group) {
  // Needs the extension and an existing buffer. The full upload allows the coordinate count to
  // have changed.
  if (!ext::glGenBuffersARB || !group.bufTexCoords) return;
  uploadBuffer(GL_ARRAY_BUFFER_ARB, group.bufTexCoords, group.texCoords.data(), byteSize(group.texCoords));
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

// Selector 0 sends the vertex arrays and element buffers again. Selector 3 sends tangents and
// binormals. Any other selector only unbinds.
void reuploadBuffers(cObject& object, int selector) {
  if (!ext::glGenBuffersARB) return;
  for (cMeshGroup& group : object.groups) {
    if (selector == 0) {
      uploadBuffer(GL_ARRAY_BUFFER_ARB, group.bufPositions, group.positions.data(), byteSize(group.positions));
      uploadBuffer(GL_ARRAY_BUFFER_ARB, group.bufNormals, group.normals.data(), byteSize(group.normals));
      uploadBuffer(GL_ARRAY_BUFFER_ARB, group.bufTexCoords, group.texCoords.data(), byteSize(group.texCoords));
      for (cSurface& surface : group.surfaces) {
        uploadBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, surface.indexBuffer, surface.indices.data(), byteSize(surface.indices));
      }
    } else if (selector == 3 && group.bufPositions && !group.tangents.empty() && !group.binormals.empty()) {
      // Before createBuffers (a model still loading) there is nothing to update: createBuffers
      // will make the tangent buffers itself.
      if (!group.bufTangents) group.bufTangents = makeBuffer(GL_ARRAY_BUFFER_ARB, nullptr, 0);
      // Empty buffers are made here and sized by the uploads that follow.
      if (!group.bufBinormals) group.bufBinormals = makeBuffer(GL_ARRAY_BUFFER_ARB, nullptr, 0);
      uploadBuffer(GL_ARRAY_BUFFER_ARB, group.bufTangents, group.tangents.data(), byteSize(group.tangents));
      uploadBuffer(GL_ARRAY_BUFFER_ARB, group.bufBinormals, group.binormals.data(), byteSize(group.binormals));
    }
  }
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void resetLightmapCoords(cObject& object) {
  // Swapping with an empty vector frees the storage. Empty means no lightmap coordinates, which
  // meshIsConsistent accepts.
  forEachSurface(object, [](cMeshGroup&, cSurface& surface) { std::vector<int32_t>().swap(surface.lightmapCoords); });
}

// Buffer names are zeroed but the arrays stay, so a second call finds only zeros and deletes
// nothing.
void deleteGroupBuffers(cObject& object) {
  for (cMeshGroup& group : object.groups) {
    deleteBuffer(group.bufPositions);
    deleteBuffer(group.bufNormals);
    deleteBuffer(group.bufTexCoords);
    deleteBuffer(group.bufTangents);
    deleteBuffer(group.bufBinormals);
    for (cSurface& surface : group.surfaces) deleteBuffer(surface.indexBuffer);
  }
}

void destroyObject(cObject& object) {
  // Buffers go first, then the rigid body through its hook when one is set, then the ARB programs,
  // the GLSL program and finally the arrays.
  deleteGroupBuffers(object);
  if (object.physBody && gRigidBodyHooks.releaseRigidBody) gRigidBodyHooks.releaseRigidBody(object);
  if (object.vertexProgram != -1 || object.fragmentProgram != -1) {
    // Each ARB program that is not -1 is deleted and reset to -1. Without the delete entry point,
    // the program values stay as they were.
    if (ext::glDeleteProgramsARB) {
      for (int32_t* program : {&object.vertexProgram, &object.fragmentProgram}) {
        if (*program == -1) continue;
        GLuint name = GLuint(*program);
        ext::glDeleteProgramsARB(1, &name);
        *program = -1;
      }
    }
  }
  if (object.glslProgram > 0 && ext::glUseProgram && ext::glDeleteProgram) {
    // A GL program in use is only deleted once it stops being current, so unbinding first lets the
    // deletion happen now. A value of 0 is never deleted.
    ext::glUseProgram(0);
    ext::glDeleteProgram(GLuint(object.glslProgram));
    object.glslProgram = -1;
  }
  // Swapping with an empty vector frees the memory instead of only clearing the size.
  std::vector<cMeshGroup>().swap(object.groups);
  object.groupCount = 0;
}
