// The full and reduced mesh passes. The caller (the opaque pass) has enabled the vertex,
// texture-coordinate and normal arrays, GL_TEXTURE_2D and disabled blending; each pass leaves
// unit 0 active with GL_MODULATE, blending function (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), depth
// writes on, alpha test off and no program enabled.
#include "scene/mesh_render.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "app/pools.h"
#include "physics/physics.h"
#include "render/gl_extensions.h"
#include "scene/frustum.h"
#include "scene/lights.h"
#include "scene/surface_passes.h"

namespace {

const cLight* lightZero(const cEngine& engine) { return kindAt<cLight>(engine, PoolKind::Light, 0); }

void applyCulling(const cObject& object) {
  if (object.frontFace == kCullingOff) {
    glDisable(GL_CULL_FACE);
    return;
  }
  glFrontFace(object.frontFace);
  glEnable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT, GL_FILL);
  glCullFace(GL_BACK);
}

void pointGroupArrays(const cMeshGroup& group) {
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufTexCoords);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufNormals);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufPositions);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
}

// Colour material tracks ambient and diffuse, so both follow the diffuse colour; specular and
// shininess come from the surface. Mesa refreshes a tracked material only when the current
// colour changes, and ignores glMaterial for tracked values while tracking is on: a surface
// whose diffuse equals the colour already current would keep the previous material. So the
// tracked values are written with tracking off first.
void setMaterial(const cSurface& surface) {
  glDisable(GL_COLOR_MATERIAL);
  glMaterialfv(GL_FRONT, GL_AMBIENT, surface.diffuse);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, surface.diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, surface.specular);
  glMaterialf(GL_FRONT, GL_SHININESS, surface.shininess);
  glEnable(GL_COLOR_MATERIAL);
  glColor4fv(surface.diffuse);
}

void enableBlendFor(const cMeshGroup& group, bool reducedPass) {
  GLenum source, destination;
  blendFunctionFor(group.blendMode, reducedPass, source, destination);
  glEnable(GL_BLEND);
  glBlendFunc(source, destination);
}

// Binds the object's programs with light 0 in model space as local parameter 0. Returns which
// kinds were enabled so the pass can turn them off again.
struct cBoundPrograms {
  bool vertex = false;
  bool fragment = false;
  bool glsl = false;
};

cBoundPrograms bindPrograms(const cObject& object) {
  cBoundPrograms bound;
  const cEngine& engine = *object.engine;
  if (object.vertexProgram != -1 || object.fragmentProgram != -1) {
    float light[3];
    lightInModelSpace(object, light);
    if (engine.arbPrograms && ext::glBindProgramARB) {
      const struct {
        int32_t program;
        GLenum target;
        bool* flag;
      } kinds[2] = {{object.vertexProgram, GL_VERTEX_PROGRAM_ARB, &bound.vertex},
                    {object.fragmentProgram, GL_FRAGMENT_PROGRAM_ARB, &bound.fragment}};
      for (const auto& kind : kinds) {
        if (kind.program == -1) continue;
        glEnable(kind.target);
        ext::glBindProgramARB(kind.target, GLuint(kind.program));
        ext::glProgramLocalParameter4fARB(kind.target, 0, light[0], light[1], light[2], 0.0f);
        *kind.flag = true;
      }
    }
  }
  if (object.glslProgram != -1 && ext::glUseProgram) {
    ext::glUseProgram(GLuint(object.glslProgram));
    bound.glsl = true;
  }
  return bound;
}

void unbindPrograms(const cBoundPrograms& bound) {
  if (bound.glsl) ext::glUseProgram(0);
  if (bound.vertex) glDisable(GL_VERTEX_PROGRAM_ARB);
  if (bound.fragment) glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

// Unit 1 multiplies (or adds) the lightmap through the object's own texture coordinates.
void beginLightmapUnit(const cObject& object, const cMeshGroup& group, const cSurface& surface) {
  selectTextureUnit(GL_TEXTURE1_ARB);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufTexCoords);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glBindTexture(GL_TEXTURE_2D, textureName(*object.engine, surface.lightmapTexture));
  glEnable(GL_TEXTURE_2D);
  const bool add = surface.baseTexture != 0 && !object.lightmapModulate;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, add ? GL_ADD : GL_MODULATE);
}

void endLightmapUnit() {
  selectTextureUnit(GL_TEXTURE1_ARB);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
}

// Unit 2 adds (or multiplies) a sphere map, or a cube map turned with the camera.
TexIndex beginEnvironmentUnit(const cObject& object, const cSurface& surface) {
  const cEngine& engine = *object.engine;
  ext::glActiveTextureARB(GL_TEXTURE2_ARB);
  if (surface.baseTexture != 0) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, object.envAdd ? GL_ADD : GL_MODULATE);
  const TexIndex cube = object.cubeMap != 0 ? object.cubeMap : TexIndex(engine.envCubeMap);
  if (cube != 0) {
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(-engine.viewRotate[2], 0.0f, 0.0f, 1.0f);
    glRotatef(-engine.viewRotate[1], 0.0f, 1.0f, 0.0f);
    glRotatef(-engine.viewRotate[0], 1.0f, 0.0f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_CUBE_MAP);
    for (GLenum coordinate : {GL_S, GL_T, GL_R}) glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    glBindTexture(GL_TEXTURE_CUBE_MAP, textureName(engine, cube));
  } else {
    glEnable(GL_TEXTURE_2D);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glBindTexture(GL_TEXTURE_2D, textureName(engine, surface.envTexture));
  }
  return cube;
}

void endEnvironmentUnit(TexIndex cube) {
  ext::glActiveTextureARB(GL_TEXTURE2_ARB);
  glDisable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  if (cube != 0) {
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
}

void multiplyOntoPreviousPass() {
  ext::glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
}

TexIndex selectedLayer(const cSurface& surface, int layer) {
  switch (layer) {
    case kLayerEnvironment: return surface.envTexture;
    case kLayerLightmap: return surface.lightmapTexture;
    case kLayerBump: return surface.bumpTexture;
    case kLayerNormal: return surface.normalMap;
    default: return surface.baseTexture;
  }
}

void reducedSurfaceColour(const cObject& object, const cSurface& surface, int layer, bool black) {
  const cEngine& engine = *object.engine;
  if (layer < 0) {
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glColor4fv(black ? kBlack : surface.diffuse);
    glDisable(GL_TEXTURE_2D);
    return;
  }
  const TexIndex texture = selectedLayer(surface, layer);
  if (texture > 0 && texture < kTextureTableSize && engine.textures[texture].used && surface.lightmapCoords.empty()) {
    glColor4fv(surface.diffuse);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, engine.textures[texture].glName);
    return;
  }
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.0f, 0.0f, 0.0f, surface.diffuse[3]);
  if (surface.transparent) {
    // Cut-out alpha still shapes the silhouette.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName(engine, surface.baseTexture));
  }
}

}  // namespace

void drawSurfaceElements(cObject& object, const cSurface& surface) {
  ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, surface.indexBuffer);
  glDrawElements(object.drawMode, 3 * surface.triangleCount, GL_UNSIGNED_SHORT, nullptr);
  ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  object.engine->primitiveCount += surface.triangleCount;
}

void selectTextureUnit(GLenum unit) {
  ext::glActiveTextureARB(unit);
  ext::glClientActiveTextureARB(unit);
}

GLuint textureName(const cEngine& engine, TexIndex index) {
  return index > 0 && index < kTextureTableSize ? engine.textures[index].glName : 0;
}

void blendFunctionFor(int mode, bool reducedPass, GLenum& source, GLenum& destination) {
  struct cBlendRow {
    GLenum source, destination;
    bool reduced;  // the reduced pass uses this row too
  };
  static const cBlendRow kModes[] = {
      {GL_DST_COLOR, GL_SRC_COLOR, true},  {GL_DST_COLOR, GL_ONE, true},        {GL_SRC_ALPHA, GL_DST_COLOR, true},
      {GL_SRC_ALPHA, GL_ONE, true},        {GL_ONE, GL_ONE, true},              {GL_SRC_COLOR, GL_DST_COLOR, false},
      {GL_DST_COLOR, GL_SRC_ALPHA, false}, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false}, {GL_SRC_COLOR, GL_ZERO, false},
  };
  source = GL_SRC_ALPHA;
  destination = GL_ONE_MINUS_SRC_ALPHA;
  if (mode < 2 || mode > 10) return;
  const cBlendRow& row = kModes[mode - 2];
  if (reducedPass && !row.reduced) return;
  source = row.source;
  destination = row.destination;
}

bool lightZeroPosition(const cEngine& engine, float position[3]) {
  const cLight* light = lightZero(engine);
  if (!light || !light->active) return false;
  for (int i = 0; i < 3; ++i) position[i] = light->position[i];
  return true;
}

void lightInModelSpace(const cObject& object, float out[3]) {
  const cLight* light = object.engine ? lightZero(*object.engine) : nullptr;
  const float* m = object.modelMatrix;
  float l[3] = {0.0f, 0.0f, 0.0f};
  if (light) {
    for (int i = 0; i < 3; ++i) l[i] = light->position[i] - m[12 + i];
  }
  out[0] = m[0] * l[0] + m[1] * l[1] + m[2] * l[2];
  out[1] = m[4] * l[0] + m[5] * l[1] + m[6] * l[2];
  out[2] = m[8] * l[0] + m[9] * l[1] + m[10] * l[2];
}

void beginObjectTransform(const cObject& object) {
  glPushMatrix();
  if (object.fixedMode == 1) {
    const float* t = object.engine->viewTranslate;
    glTranslatef(-t[0], -t[1], -t[2]);
  } else if (object.fixedMode != 0) {
    glLoadIdentity();
  }
  glTranslatef(object.position[0], object.position[1], object.position[2]);
  const float* r = object.rotation;
  if (object.physBody) {
    glRotatef(r[2], 0.0f, 0.0f, 1.0f);
    glRotatef(r[1], 0.0f, 1.0f, 0.0f);
    glRotatef(r[0], 1.0f, 0.0f, 0.0f);
  } else {
    glRotatef(r[0], 1.0f, 0.0f, 0.0f);
    glRotatef(r[1], 0.0f, 1.0f, 0.0f);
    glRotatef(r[2], 0.0f, 0.0f, 1.0f);
  }
}

void frustumTestObject(cObject& object) {
  if (!object.cullTest) {
    object.visible = 1;
    for (cMeshGroup& group : object.groups) group.visible = 1;
    return;
  }
  const float* planes = object.engine->frustum;
  object.visible = boxInFrustum(planes, object.boxWorld) ? 1 : 0;
  if (!object.visible) return;
  for (cMeshGroup& group : object.groups) group.visible = boxInFrustum(planes, group.boxWorld) ? 1 : 0;
}

int drawSurface(cObject& object, cMeshGroup& group, cSurface& surface) {
  const cEngine& engine = *object.engine;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  const bool dot3 = (surface.normalMap != 0 || surface.specularMap != 0) && engine.normalMaps;
  float light[3];
  const bool emboss = lightZeroPosition(engine, light) && surface.bumpTexture != 0 && engine.bumpMaps;
  const bool lightmapPass = surface.lightmapTexture != 0 && engine.lightMaps && !surface.lightmapCoords.empty();
  const bool lightmapUnit = surface.lightmapTexture != 0 && engine.lightMaps && surface.lightmapCoords.empty();
  const bool environment = surface.envTexture != 0 && engine.envMaps;

  if (dot3) {
    int drawn = 0;
    if (surface.normalMap > 0) drawn += drawDot3DiffusePass(object, group, surface);
    if (surface.specularMap > 0) drawn += drawDot3SpecularPass(object, group, surface);
    return drawn;
  }
  int drawn = 0;
  if (emboss) {
    drawn += drawEmbossPass(object, group, surface);
    multiplyOntoPreviousPass();
  }
  if (lightmapPass) {
    const bool arrayOn = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    if (arrayOn) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    drawn += drawLightmapPass(object, group, surface);
    if (arrayOn) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    multiplyOntoPreviousPass();
  }
  if (surface.baseTexture != 0) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName(engine, surface.baseTexture));
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  if (lightmapUnit) beginLightmapUnit(object, group, surface);
  TexIndex cube = 0;
  if (environment) cube = beginEnvironmentUnit(object, surface);

  drawSurfaceElements(object, surface);
  drawn += surface.triangleCount;

  if (environment) endEnvironmentUnit(cube);
  if (lightmapUnit) endLightmapUnit();
  selectTextureUnit(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return drawn;
}

int drawObjectFull(cObject& object, int pass) {
  if (!object.active) return 0;
  const cEngine& engine = *object.engine;
  syncObjectFromBody(object);
  beginObjectTransform(object);
  if (pass == 0 && object.updateFlag) frustumTestObject(object);
  if (object.renderScaleOn) glScalef(object.renderScale[0], object.renderScale[1], object.renderScale[2]);
  if (!object.visible) {
    glPopMatrix();
    return 0;
  }
  if (object.unlit) {
    glDisable(GL_LIGHTING);
  } else if (engine.lightCount > 0) {
    glEnable(GL_LIGHTING);
  }
  applyCulling(object);
  if (object.fog && engine.fogEnabled) {
    glEnable(GL_FOG);
  } else {
    glDisable(GL_FOG);
  }
  glShadeModel(object.smooth ? GL_SMOOTH : GL_FLAT);
  glDepthMask(object.depthWrite ? GL_TRUE : GL_FALSE);
  if (object.alphaTest) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, engine.alphaCutoff);
  }
  const cBoundPrograms bound = bindPrograms(object);

  for (cMeshGroup& group : object.groups) {
    if (!group.visible) continue;
    pointGroupArrays(group);
    for (cSurface& surface : group.surfaces) {
      if (surface.transparent != pass || surface.diffuse[3] == 0.0f) continue;
      if (surface.transparent || group.blendMode != 0) enableBlendFor(group, false);
      setMaterial(surface);
      drawSurface(object, group, surface);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDisable(GL_BLEND);
    }
  }
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  unbindPrograms(bound);
  glDisable(GL_ALPHA_TEST);
  glDepthMask(GL_TRUE);
  glPopMatrix();
  return 1;
}

int drawObjectReduced(cObject& object, int layer, bool black) {
  if (!object.active) return 0;
  beginObjectTransform(object);
  frustumTestObject(object);
  if (!object.visible) {
    glPopMatrix();
    return 0;
  }
  if (layer >= 0) applyCulling(object);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glShadeModel(GL_FLAT);
  glDepthMask(object.depthWrite ? GL_TRUE : GL_FALSE);
  if (layer >= 0 && object.alphaTest) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, object.engine->alphaCutoff);
  }
  for (cMeshGroup& group : object.groups) {
    if (!group.visible) continue;
    pointGroupArrays(group);
    for (cSurface& surface : group.surfaces) {
      if (layer >= 0 && (surface.transparent || group.blendMode != 0)) enableBlendFor(group, true);
      reducedSurfaceColour(object, surface, layer, black);
      drawSurfaceElements(object, surface);
    }
  }
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glDisable(GL_ALPHA_TEST);
  glDepthMask(GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_COLOR_MATERIAL);
  glPopMatrix();
  return 1;
}
