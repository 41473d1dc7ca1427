// The scene object: one model instance in the object pool with its own mesh groups, surfaces,
// transform, render switches and materials. This file owns the records and the operations that
// belong to no file format and no drawing: creation and destruction, transform and boxes,
// colours, texture layers, blend and cull modes, mesh scaling and the GL buffers.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "render/textures.h"

class btCollisionShape;
class btRigidBody;

// The next object serial (see cObject::serial and cObject::creationSerial); never 0.
uint32_t newObjectSerial();

constexpr int kGroupNameSize = 12;     // at most 8 characters are kept
constexpr int kObjectNameSize = 256;
constexpr int kMaxGroupVertices = 65536;  // triangle indices are 16-bit
constexpr GLenum kCullingOff = 2;         // frontFace value: no face culling

// Texture layer numbers of the texture commands; anything else means the base layer.
enum TextureLayer { kLayerBase = 0, kLayerEnvironment, kLayerLightmap, kLayerBump, kLayerNormal, kLayerSpecular };

// One triangle's neighbours for the stencil shadows.
struct cAdjacency {
  int32_t neighbours[3] = {-1, -1, -1};  // across edges 0-1, 1-2, 2-0 within the surface; -1 = none
  uint8_t facing = 0xff;                  // faces the light being processed
};

struct cSurface {
  std::vector<uint16_t> indices;        // 3 per triangle, below the group's vertexCount
  std::vector<float> faceNormals;       // 3 per triangle
  int32_t triangleCount = 0;
  float ambient[4] = {};
  float diffuse[4] = {};                // alpha is the surface opacity
  float specular[4] = {};
  float shininess = 0.0f;
  TexIndex baseTexture = 0;             // layer 0; 0 = none
  TexIndex bumpTexture = 0;             // layer 3
  TexIndex bumpTexture2 = 0;            // the inverse emboss map on the second unit
  TexIndex normalMap = 0;               // layer 4
  TexIndex specularMap = 0;             // layer 5
  TexIndex envTexture = 0;              // layer 1
  TexIndex lightmapTexture = 0;         // layer 2
  uint8_t transparent = 0;              // drawn in the transparent pass
  std::vector<int32_t> lightmapCoords;  // 12 per triangle: (s, t, r, q) per corner; empty = none
  std::vector<float> tangentScratch;    // 9 per triangle, only while tangents are computed
  std::vector<float> binormalScratch;
  std::vector<cAdjacency> adjacency;    // one per triangle; empty until a shadow needs it
  GLuint indexBuffer = 0;
};

struct cMeshGroup {
  std::vector<float> positions;         // 3 per vertex
  std::vector<float> texCoords;         // 2 per texture coordinate, indexed by vertex index
  std::vector<cSurface> surfaces;
  std::vector<float> normals;           // 3 per vertex
  std::vector<float> tangents;          // 3 per vertex, or empty
  std::vector<float> binormals;         // 3 per vertex, or empty
  int32_t vertexCount = 0;
  int32_t texCoordCount = 0;
  int32_t surfaceCount = 0;
  float boxLocal[8][3] = {};
  float boxWorld[8][3] = {};
  uint16_t visible = 0;                 // last frustum test
  int32_t blendMode = 0;                // 0 = normal
  char name[kGroupNameSize] = {};
  GLuint bufPositions = 0;
  GLuint bufNormals = 0;
  GLuint bufTexCoords = 0;
  GLuint bufTangents = 0;
  GLuint bufBinormals = 0;
};

struct cObject {
  btCollisionShape* physShape = nullptr;  // owned
  btRigidBody* physBody = nullptr;        // owned; when set the rotation order is z, y, x
  uint8_t physStatic = 1;                 // 0: the body moves the object
  float renderScale[3] = {1.0f, 1.0f, 1.0f};
  float position[3] = {0.0f, 0.0f, -0.0f};
  float rotation[3] = {0.0f, 0.0f, -0.0f};  // degrees
  float modelMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
  float specularBias[4] = {0.75f, 0.75f, 0.75f, 1.0f};
  int32_t groupCount = 0;
  std::vector<cMeshGroup> groups;
  GLenum drawMode = GL_TRIANGLES;         // GL_TRIANGLES or GL_LINES
  uint8_t active = 0;                     // nothing is drawn while 0
  cEngine* engine = nullptr;
  int32_t deformSlot = -1;
  uint8_t renderScaleOn = 0;
  int32_t vertexProgram = -1;
  int32_t fragmentProgram = -1;
  int32_t glslProgram = -1;
  int32_t bakeViewAngle = 120;
  int32_t bakeDepth = 1;
  uint8_t cullTest = 1;
  uint8_t depthWrite = 1;
  uint8_t alphaTest = 0;
  uint8_t unlit = 1;
  uint8_t envAdd = 1;
  uint8_t lightmapModulate = 0;
  uint8_t fog = 1;
  uint8_t smooth = 1;
  uint16_t visible = 0;                   // last frustum test
  uint8_t transparent = 0;
  uint8_t hasNormalMaps = 0;
  uint8_t inCsg = 0;
  int16_t fixedMode = 0;                  // 0 world, 1 follows the camera, else screen-fixed
  TexIndex cubeMap = 0;                   // 0 = the engine's envCubeMap
  GLenum frontFace = GL_CCW;              // GL_CCW, GL_CW or kCullingOff
  float boxLocal[8][3] = {};
  float boxWorld[8][3] = {};
  uint8_t updateFlag = 1;
  float bumpLevel = 0.008f;
  char name[kObjectNameSize] = {};
  float meshScale[3] = {1.0f, 1.0f, 1.0f};  // product of the scaleMesh factors since the model loaded
  // New at every creation and every mesh reload: records that keep an object's position (the
  // lightmap baker) tell a replaced or reloaded object from the one they saw.
  uint32_t serial = 0;
  // Given when the record is made and kept through mesh reloads: effects that hold the object by
  // position keep it too, and so tell a new object in that position from their own (heldObject).
  uint32_t creationSerial = newObjectSerial();
};

// How readers turn texture names into table entries: the engine's table when an object loads,
// a stand-in in tests and fuzzers. A null function loads nothing (the fields stay 0).
struct cTextureLoader {
  void* context = nullptr;
  cTextureSet (*loadSet)(void* context, const char* baseName) = nullptr;  // a material's layers
  TexIndex (*loadTexture)(void* context, const char* name) = nullptr;     // one texture (lightmaps)
};
cTextureLoader engineTextureLoader(cEngine& engine);

// ---- mesh storage (readers size their arrays through these, so counts and arrays agree) ----
void setGroupCount(cObject& object, int32_t count);
void setVertexCount(cMeshGroup& group, int32_t count);      // positions and normals, zeroed
void setTexCoordCount(cMeshGroup& group, int32_t count);    // zeroed
void setSurfaceCount(cMeshGroup& group, int32_t count);     // zeroed surfaces
void setTriangleCount(cSurface& surface, int32_t count);    // indices and face normals, zeroed
// Counts match the arrays and every index lies below its group's vertex count.
bool meshIsConsistent(const cObject& object);

// ---- lifetime ----
// First free object slot, a record with the defaults, then the model loaded by name.
int createObject(cEngine& engine, const char* name);
int deleteObject(cEngine& engine, int position);
// Releases GL buffers, programs, the body and every array. The slot is the caller's.
void destroyObject(cObject& object);
// Releases the GL buffers of every group; the arrays stay.
void deleteGroupBuffers(cObject& object);
cObject* objectAt(const cEngine& engine, int position);

// ---- objects held by other records ----
// Effects and animators name their object by position and keep its creation serial beside it: an
// object made in that position after theirs was deleted is not theirs, and they leave it alone.
// The serial to keep for the object now at `position`; 0 when the position is empty.
uint32_t creationSerialAt(const cEngine& engine, int position);
// The object at `position` when it is the one whose serial was kept; else null. A kept 0 (nothing
// was there when the position was named) takes up the first object found there and keeps its
// serial from then on.
cObject* heldObject(const cEngine& engine, int position, uint32_t& kept);

// ---- transform and bounds ----
void updateTransform(cObject& object);
void computeBoundingBoxes(cObject& object);

// ---- materials ----
void setDiffuse(cObject& object, float r, float g, float b);
void setAmbient(cObject& object, float r, float g, float b);
void setSpecular(cObject& object, float r, float g, float b);
void setOpacity(cObject& object, float alpha);
// -1 leaves a component unchanged.
void setSurfaceColor(cObject& object, int group, int surface, float r, float g, float b, float a);
void setTextureLayer(cObject& object, int texture, int layer);
void setSurfaceBaseTexture(cObject& object, int group, int surface, int texture);
// Fills the surface's seven layers from a texture set and carries its transparency and
// normal-map flags into the surface and the object.
void applyTextureSet(cObject& object, cSurface& surface, const cTextureSet& set);
void assignMaterialTextures(cObject& object, int group, int surface, const char* baseName);
void setBlendMode(cObject& object, int group, int mode);
void setArbProgram(cObject& object, bool fragment, int program);
void setCullMode(cObject& object, int mode);
void scaleMesh(cObject& object, float sx, float sy, float sz);

// ---- GL buffers ----
void createBuffers(cObject& object);
// 0: positions, normals, texture coordinates and element buffers; 3: tangents and binormals.
void reuploadBuffers(cObject& object, int selector);
void resetLightmapCoords(cObject& object);
// Sends one group's texture coordinates again (after they were changed in place); the other
// buffers stay as they are.
void reuploadTexCoords(cMeshGroup& group);
