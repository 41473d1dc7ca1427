// Stencil shadow volumes in the shadow pool. The volume of a shadow is the set of quads extruded
// away from each casting light along the silhouette edges of the mesh: an edge of a triangle that
// faces the light whose neighbour across it does not (or which has none). The quads are compiled
// into one display list in the placement object's model space and rebuilt only when that object
// was updated. Counting is depth-pass: volume faces in front of the scene increment the stencil
// where they face the camera and decrement it where they face away, so a pixel of the scene
// inside a volume ends non-zero; one screen quad then blends the shadow colour over those pixels.
// The caps are left out, so a camera standing inside a volume sees the counts inverted there.
#include "effects/shadows.h"

#include <algorithm>
#include <iterator>

#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "render/screen_quad.h"
#include "scene/edge_adjacency.h"
#include "scene/lights.h"
#include "scene/mesh_render.h"
#include "scene/object.h"

namespace {

constexpr GLbitfield kSavedBits =
    GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT;

using ShadowCommand = void (*)(cShadow& shadow, const cCommandValues& values);

// The two objects a shadow needs; logs once per assignment when one of them is gone (a new object
// in its position is not it).
bool shadowObjects(cShadow& shadow, cObject*& mesh, cObject*& placement) {
  mesh = heldObject(*shadow.engine, shadow.meshObject, shadow.meshSerial);
  placement = heldObject(*shadow.engine, shadow.placementObject, shadow.placementSerial);
  if (mesh && placement) return true;
  if (!shadow.missingLogged) {
    logMessage("shadow of object %d (mesh of object %d): the object is missing, nothing is drawn",
               int(shadow.placementObject), int(shadow.meshObject));
    shadow.missingLogged = 1;
  }
  return false;
}

void deleteVolumeList(cShadow& shadow) {
  if (shadow.displayList != 0) glDeleteLists(shadow.displayList, 1);
  shadow.displayList = 0;
}

// The light's position in the model space of the matrix: d = light - T, projected on the axes.
void lightInPlacementSpace(const float matrix[16], const float light[3], float out[3]) {
  const float d[3] = {light[0] - matrix[12], light[1] - matrix[13], light[2] - matrix[14]};
  for (int axis = 0; axis < 3; ++axis) {
    const float* column = matrix + axis * 4;
    out[axis] = column[0] * d[0] + column[1] * d[1] + column[2] * d[2];
  }
}

void emitExtruded(const float* p, const float light[3], float length) {
  glVertex3f(p[0] + (p[0] - light[0]) * length, p[1] + (p[1] - light[1]) * length, p[2] + (p[2] - light[2]) * length);
}

// Quads of one surface for one light; the adjacency is built first if the surface has none (or
// the mesh changed since it was built).
int emitSurfaceSilhouette(const cMeshGroup& group, cSurface& surface, const float light[3], float length) {
  const size_t stored = std::min(surface.indices.size() / 3, surface.faceNormals.size() / 3);
  const int32_t triangles = std::clamp(surface.triangleCount, 0, int32_t(stored));
  if (surface.adjacency.size() != size_t(std::max(surface.triangleCount, 0))) buildSurfaceAdjacency(group, surface);
  const int32_t vertices = std::min(group.vertexCount, int32_t(group.positions.size() / 3));
  for (int32_t t = 0; t < triangles; ++t) {
    const float* n = &surface.faceNormals[size_t(t) * 3];
    surface.adjacency[size_t(t)].facing = n[0] * light[0] + n[1] * light[1] + n[2] * light[2] > 0.0f ? 1 : 0;
  }
  int quads = 0;
  for (int32_t t = 0; t < triangles; ++t) {
    const cAdjacency& entry = surface.adjacency[size_t(t)];
    if (!entry.facing) continue;
    for (int e = 0; e < 3; ++e) {
      const int32_t neighbour = entry.neighbours[e];
      if (neighbour >= 0 && neighbour < triangles && surface.adjacency[size_t(neighbour)].facing) continue;
      const uint16_t a = surface.indices[size_t(t) * 3 + size_t(e)];
      const uint16_t b = surface.indices[size_t(t) * 3 + size_t((e + 1) % 3)];
      if (a >= vertices || b >= vertices) continue;
      const float* p = &group.positions[size_t(a) * 3];
      const float* q = &group.positions[size_t(b) * 3];
      glVertex3fv(p);
      emitExtruded(p, light, length);
      emitExtruded(q, light, length);
      glVertex3fv(q);
      ++quads;
    }
  }
  return quads;
}

// ---- command handlers: A1..A4 are values.args[0..3] ----

void nameObjects(cShadow& shadow, int placement, int mesh) {
  shadow.placementObject = placement;
  shadow.meshObject = mesh < 0 ? placement : mesh;
  shadow.placementSerial = creationSerialAt(*shadow.engine, shadow.placementObject);
  shadow.meshSerial = creationSerialAt(*shadow.engine, shadow.meshObject);
  shadow.missingLogged = 0;
}

void commandDefobj(cShadow& shadow, const cCommandValues& v) {
  nameObjects(shadow, toInt(v.args[0]), toInt(v.args[1]));
  buildAdjacency(shadow);
}

void commandActive(cShadow& shadow, const cCommandValues&) {
  cEngine& engine = *shadow.engine;
  if (!engine.stencilEffects || engine.lightCount == 0) return;
  if (shadow.meshObject < 0 || shadow.meshObject >= engine.objectCount) return;
  cObject *mesh = nullptr, *placement = nullptr;
  if (!shadowObjects(shadow, mesh, placement)) return;
  shadow.active = 1;
}

void commandColor(cShadow& shadow, const cCommandValues& v) { std::copy(v.args, v.args + 4, shadow.color); }
void commandNolight(cShadow& shadow, const cCommandValues& v) { shadow.noLight = toFlag(v.args[0]) ? 1 : 0; }
void commandVolume(cShadow& shadow, const cCommandValues& v) { shadow.volumeOnly = toFlag(v.args[0]) ? 1 : 0; }
void commandSetlen(cShadow& shadow, const cCommandValues& v) { shadow.length = toInt(v.args[0]); }

const cCommandWord<ShadowCommand> kShadowCommands[] = {
    {"defobj", commandDefobj}, {"active", commandActive}, {"color", commandColor},
    {"nolight", commandNolight}, {"volume", commandVolume}, {"setlen", commandSetlen},
};

}  // namespace

// ---- lifetime ----

cShadow* shadowAt(const cEngine& engine, int position) { return kindAt<cShadow>(engine, PoolKind::Shadow, position); }

int createShadow(cEngine& engine, int placementObject, int meshObject) {
  const int position = firstFreePosition(engine, PoolKind::Shadow);
  if (position < 0) return -1;
  cShadow* shadow = new cShadow;
  shadow->engine = &engine;
  nameObjects(*shadow, placementObject, int16_t(meshObject));
  occupyPosition(engine, PoolKind::Shadow, position, shadow);
  buildAdjacency(*shadow);
  return position;
}

int deleteShadow(cEngine& engine, int position) {
  if (cShadow* shadow = shadowAt(engine, position)) {
    shadow->active = 0;
    deleteVolumeList(*shadow);
    delete shadow;
  }
  vacatePosition(engine, PoolKind::Shadow, position);
  return 1;
}

void deleteAllShadows(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Shadow).capacity; ++position) {
    if (shadowAt(engine, position)) deleteShadow(engine, position);
  }
}

// ---- building ----

void buildAdjacency(cShadow& shadow) {
  if (cObject* mesh = heldObject(*shadow.engine, shadow.meshObject, shadow.meshSerial)) {
    for (cMeshGroup& group : mesh->groups) {
      for (cSurface& surface : group.surfaces) {
        if (surface.adjacency.empty()) buildSurfaceAdjacency(group, surface);
      }
    }
  }
  buildVolume(shadow);
}

int buildVolume(cShadow& shadow) {
  if (!shadow.active) return 0;
  cEngine& engine = *shadow.engine;
  cObject *mesh = nullptr, *placement = nullptr;
  if (!shadowObjects(shadow, mesh, placement)) {
    deleteVolumeList(shadow);
    return 0;
  }
  deleteVolumeList(shadow);
  shadow.displayList = glGenLists(1);
  glNewList(shadow.displayList, GL_COMPILE);
  glBegin(GL_QUADS);
  int quads = 0;
  const float length = float(shadow.length);
  for (int i = 0; i < engine.lightCount; ++i) {
    const cLight* light = lightAt(engine, i);
    if (!light || !(light->active || shadow.noLight)) continue;
    float local[3];
    lightInPlacementSpace(placement->modelMatrix, light->position, local);
    for (cMeshGroup& group : mesh->groups) {
      for (cSurface& surface : group.surfaces) quads += emitSurfaceSilhouette(group, surface, local, length);
    }
  }
  glEnd();
  glEndList();
  engine.primitiveCount += 2 * quads;
  return quads;
}

// ---- per frame ----

void endShadowFrame(cEngine& engine) {
  for (int i = 0; i < engine.shadowCount; ++i) {
    if (cShadow* shadow = shadowAt(engine, i)) shadow->builtThisFrame = 0;
  }
}

void stencilPass(cShadow& shadow) {
  if (!shadow.active || !shadow.engine->stencilEffects) return;
  cObject *mesh = nullptr, *placement = nullptr;
  if (!shadowObjects(shadow, mesh, placement)) return;
  if (placement->updateFlag && !shadow.builtThisFrame) {
    buildVolume(shadow);
    shadow.builtThisFrame = 1;
  }
  if (shadow.displayList == 0) return;
  glPushAttrib(kSavedBits);
  beginObjectTransform(*placement);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  glEnable(GL_STENCIL_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glStencilFunc(GL_ALWAYS, 1, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glCallList(shadow.displayList);
  if (!shadow.volumeOnly) {
    glFrontFace(GL_CW);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    glCallList(shadow.displayList);
  }
  glDisable(GL_BLEND);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_STENCIL_TEST);
  glPopMatrix();
  glPopAttrib();
}

void shadeShadows(const cShadow& shadow) {
  glPushAttrib(kSavedBits);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDepthFunc(GL_LEQUAL);
  glPolygonMode(GL_FRONT, GL_FILL);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_NOTEQUAL, 0, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColor4fv(shadow.color);
  glFrontFace(GL_CW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  pushClipSpaceMatrices();
  drawClipSpaceQuad();
  popClipSpaceMatrices();
  glDisable(GL_BLEND);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_STENCIL_TEST);
  glPopAttrib();
}

void drawShadows(cEngine& engine) {
  if (engine.shadowCount == 0) return;
  flushTrackedState();
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_FLAT);
  const cShadow* last = nullptr;
  for (int i = 0; i < engine.shadowCount; ++i) {
    if (cShadow* shadow = shadowAt(engine, i)) {
      stencilPass(*shadow);
      last = shadow;
    }
  }
  if (last) shadeShadows(*last);
  glShadeModel(GL_SMOOTH);
  glDepthMask(GL_TRUE);
  glEnable(GL_TEXTURE_2D);
  forgetTrackedState();
  forgetTrackedColour();
  checkGlErrors("shadow volumes");
}

// ---- commands ----

int shadowCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<ShadowCommand>* row = findCommandWord(kShadowCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cShadow*>(target.entity), values);
  return 0;
}

cCommandWordList shadowCommandWords() { return commandWordList(kShadowCommands); }

void newShadow(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  result = createShadow(engine, toInt(values.index), toInt(values.args[0]));
}

void deleteShadowAt(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Shadow, position)) deleteShadow(engine, position);
  result = 1;
}

void statusShadowActive(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cShadow* shadow = shadowAt(engine, toInt(values.index));
  result = shadow && shadow->active ? 1 : 0;
}
