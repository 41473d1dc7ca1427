// The full and reduced mesh passes. The caller (the opaque pass) has enabled the vertex,
// texture-coordinate and normal arrays, GL_TEXTURE_2D and disabled blending; each pass leaves
// unit 0 active with GL_MODULATE, blending function (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), depth
// writes on, alpha test off and no program enabled.
#include "scene/mesh_render.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/hooks.h"
#include "core/pools.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "scene/frustum.h"
#include "scene/lights.h"
#include "scene/surface_passes.h"

namespace {

// The record at light pool position 0, which drives GL_LIGHT0; emboss and the programs' light
// parameter read only this light.
const cLight* lightZero(const cEngine& engine) { return kindAt<cLight>(engine, PoolKind::Light, 0); }

// A frontFace of kCullingOff turns culling off. Any other value is handed to glFrontFace as the
// winding, with back faces culled and front faces filled.
void applyCulling(const cObject& object) {
  if (object.frontFace == kCullingOff) {
    setCapability(GL_CULL_FACE, false);
    return;
  }
  setFrontFace(GLenum(object.frontFace));
  setCapability(GL_CULL_FACE, true);
  setFrontPolygonMode(GL_FILL);
  setCulledFace(GL_BACK);
}

// Each pointer call takes the buffer bound at that moment, so every bind must come right before
// its pointer. The position buffer is bound last and stays bound until the pass unbinds
// GL_ARRAY_BUFFER.
void pointGroupArrays(const cMeshGroup& group) {
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufTexCoords);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufNormals);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufPositions);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
}

// Colour material tracks ambient and diffuse, so both follow the diffuse colour; specular and
// shininess come from the surface.
void setMaterial(const cSurface& surface) {
  setTrackedMaterial(surface.diffuse, surface.specular, surface.shininess);
}

// The group's blendMode picks the pair through blendFunctionFor; modes it does not map give
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
void enableBlendFor(const cMeshGroup& group, bool reducedPass) {
  GLenum source, destination;
  blendFunctionFor(group.blendMode, reducedPass, source, destination);
  setCapability(GL_BLEND, true);
  setBlendFunction(source, destination);
}

// Binds the object's programs with light 0 in model space as local parameter 0. Returns which
// kinds were enabled so the pass can turn them off again.
struct cBoundPrograms {
  bool vertex = false;
  bool fragment = false;
  bool glsl = false;
};

// The light vector is computed only when an ARB program is requested, and those programs bind only
// when engine.arbPrograms is set and the entry point is loaded. The GLSL program is bound on its
// own condition. A program value of -1 means none, and any other value is used directly as the GL
// name.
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
        // Parameter 0 of each bound ARB program gets the same model-space light vector, with w set
        // to 0.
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

// Only the kinds that bindPrograms recorded are turned off, and the ARB programs stay bound while
// disabled.
void unbindPrograms(const cBoundPrograms& bound) {
  if (bound.glsl) ext::glUseProgram(0);
  if (bound.vertex) glDisable(GL_VERTEX_PROGRAM_ARB);
  if (bound.fragment) glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

// Unit 1 multiplies (or adds) the lightmap through the object's own texture coordinates.
void beginLightmapUnit(const cObject& object, const cMeshGroup& group, const cSurface& surface) {
  flushTrackedState();  // unit 0's wanted state goes out while unit 0 is active
  // Switches the client unit as well, so the array enable and the pointer below apply to unit 1
  // and not unit 0.
  selectTextureUnit(GL_TEXTURE1_ARB);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufTexCoords);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glBindTexture(GL_TEXTURE_2D, textureName(*object.engine, surface.lightmapTexture));
  glEnable(GL_TEXTURE_2D);
  // GL_ADD only when a base texture exists and lightmapModulate is off. With no base texture the
  // lightmap always modulates.
  const bool add = surface.baseTexture != 0 && !object.lightmapModulate;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, add ? GL_ADD : GL_MODULATE);
}

// Leaves unit 1 active for both server and client; drawSurface goes back to unit 0 afterwards.
void endLightmapUnit() {
  selectTextureUnit(GL_TEXTURE1_ARB);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
}

// Unit 2 adds (or multiplies) a sphere map, or a cube map turned with the camera.
TexIndex beginEnvironmentUnit(const cObject& object, const cSurface& surface) {
  const cEngine& engine = *object.engine;
  flushTrackedState();  // unit 0's wanted state goes out while unit 0 is active
  // Only the server unit changes, because texture generation needs no coordinate array.
  ext::glActiveTextureARB(GL_TEXTURE2_ARB);
  if (surface.baseTexture != 0) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, object.envAdd ? GL_ADD : GL_MODULATE);
  // The object's cube map takes precedence over the engine's; when both are 0 a sphere map is used
  // instead.
  const TexIndex cube = object.cubeMap != 0 ? object.cubeMap : TexIndex(engine.envCubeMap);
  if (cube != 0) {
    // Pushes the modelview because the mode is still GL_MODELVIEW. endEnvironmentUnit pops it
    // after the texture matrix.
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // The texture matrix gets the negated view rotations in z, y, x order.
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
  // The caller must pass this value back to endEnvironmentUnit. A nonzero value is the one that
  // pops both matrices.
  return cube;
}

// Leaves unit 2 active on the server side.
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

// After a separate pass, which sets its state with plain GL calls.
void multiplyOntoPreviousPass() {
  // The separate pass changed GL state behind the tracker, so its cache is dropped before new
  // state is set. DST_COLOR, SRC_COLOR gives src·dst + dst·src. For example, src 0.5 over dst 0.6
  // gives 0.3 + 0.3 = 0.6.
  ext::glActiveTextureARB(GL_TEXTURE0_ARB);
  forgetTrackedState();
  setCapability(GL_BLEND, true);
  setBlendFunction(GL_DST_COLOR, GL_SRC_COLOR);
  flushTrackedState();  // before a following separate pass sets its own state
}

// Any layer value without a case, including the base layer, selects the base texture.
TexIndex selectedLayer(const cSurface& surface, int layer) {
  switch (layer) {
    case kLayerEnvironment: return surface.envTexture;
    case kLayerLightmap: return surface.lightmapTexture;
    case kLayerBump: return surface.bumpTexture;
    case kLayerNormal: return surface.normalMap;
    default: return surface.baseTexture;
  }
}

// A negative layer draws an untextured flat colour: black, or the diffuse colour when black is
// false.
void reducedSurfaceColour(const cObject& object, const cSurface& surface, int layer, bool black) {
  const cEngine& engine = *object.engine;
  if (layer < 0) {
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    setColour(black ? kBlack : surface.diffuse);
    setCapability(GL_TEXTURE_2D, false);
    return;
  }
  const TexIndex texture = selectedLayer(surface, layer);
  // The layer's texture is drawn only when its index is in the table, the slot is used and the
  // surface has no lightmap coordinates.
  if (texture > 0 && texture < kTextureTableSize && engine.textures[texture].used && surface.lightmapCoords.empty()) {
    setColour(surface.diffuse);
    setCapability(GL_TEXTURE_2D, true);
    bindTexture2D(engine.textures[texture].glName);
    return;
  }
  // Otherwise the surface is drawn black, keeping its diffuse alpha.
  setCapability(GL_TEXTURE_2D, false);
  const float blackWithAlpha[4] = {0.0f, 0.0f, 0.0f, surface.diffuse[3]};
  setColour(blackWithAlpha);
  if (surface.transparent) {
    // Cut-out alpha still shapes the silhouette.
    setCapability(GL_TEXTURE_2D, true);
    bindTexture2D(textureName(engine, surface.baseTexture));
  }
}

}  // namespace

// Flushes first so the tracked state reaches GL before the draw. Indices are 16-bit, three per
// triangle, so 100 triangles read 300 indices whatever drawMode is. The triangles are added to the
// engine's primitiveCount.
void drawSurfaceElements(cObject& object, const cSurface& surface) {
  flushTrackedState();
  ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, surface.indexBuffer);
  glDrawElements(object.drawMode, 3 * surface.triangleCount, GL_UNSIGNED_SHORT, nullptr);
  ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  object.engine->primitiveCount += surface.triangleCount;
}

// Moves both the server and client active unit, so later texture enables and coordinate pointers
// agree.
void selectTextureUnit(GLenum unit) {
  ext::glActiveTextureARB(unit);
  ext::glClientActiveTextureARB(unit);
}

// Index 0 or an index outside the table gives name 0, and binding 0 binds GL's default texture.
GLuint textureName(const cEngine& engine, TexIndex index) {
  return index > 0 && index < kTextureTableSize ? engine.textures[index].glName : 0;
}

// Modes 2 to 10 select rows 0 to 8, and every other mode keeps the default pair. In the reduced
// pass only modes 2 to 6 use their row. For example, mode 4 gives SRC_ALPHA, DST_COLOR in both
// passes, while mode 9 gives ONE, ONE_MINUS_SRC_ALPHA in the full pass only.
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

// Returns false when light 0 is missing or inactive. Otherwise it copies the stored position, with
// z negated for a free light.
bool lightZeroPosition(const cEngine& engine, float position[3]) {
  const cLight* light = lightZero(engine);
  if (!light || !light->active) return false;
  for (int i = 0; i < 3; ++i) position[i] = light->position[i];
  return true;
}

// Subtracts the model translation (m[12..14]) and multiplies by the transpose of the upper 3×3.
// For example, translation (0,0,5), no rotation and the light at (0,0,10) give (0,0,5). The active
// flag is not checked, and with no light 0 the result is the zero vector.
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

// fixedMode 1 cancels the camera translation. Any other nonzero mode starts from identity. The
// caller pops the pushed matrix.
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
  // Objects with a physics body rotate in z, y, x order, all others in x, y, z.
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
  // A fixed object is drawn around the camera or on the screen, not where its world box is.
  if (!object.cullTest || object.fixedMode != 0) {
    object.visible = 1;
    for (cMeshGroup& group : object.groups) group.visible = 1;
    return;
  }
  const float* planes = object.engine->frustum;
  object.visible = boxInFrustum(planes, object.boxWorld) ? 1 : 0;
  if (!object.visible) return;
  // Groups are tested only when the object passes; a culled object keeps its groups' old flags.
  for (cMeshGroup& group : object.groups) group.visible = boxInFrustum(planes, group.boxWorld) ? 1 : 0;
}

// Returns the triangles drawn across all passes. When dot3 applies, only the dot3 passes run and
// the base draw is skipped.
int drawSurface(cObject& object, cMeshGroup& group, cSurface& surface) {
  const cEngine& engine = *object.engine;
  setTextureMode(GL_MODULATE);
  const bool dot3 = (surface.normalMap != 0 || surface.specularMap != 0) && engine.normalMaps;
  float light[3];
  const bool emboss = lightZeroPosition(engine, light) && surface.bumpTexture != 0 && engine.bumpMaps;
  // Surfaces with their own lightmap coordinates get a separate pass. Without them the lightmap
  // goes on unit 1 using the object's coordinates.
  const bool lightmapPass = surface.lightmapTexture != 0 && engine.lightMaps && !surface.lightmapCoords.empty();
  const bool lightmapUnit = surface.lightmapTexture != 0 && engine.lightMaps && surface.lightmapCoords.empty();
  const bool environment = surface.envTexture != 0 && engine.envMaps;

  // The separate passes set their own state with plain GL calls, over the state wanted so far.
  if (dot3 || emboss || lightmapPass) flushTrackedState();
  if (dot3) {
    int drawn = 0;
    if (surface.normalMap > 0) drawn += drawDot3DiffusePass(object, group, surface);
    if (surface.specularMap > 0) drawn += drawDot3SpecularPass(object, group, surface);
    // The dot3 passes set GL state directly, so the tracker's cache no longer matches.
    forgetTrackedState();
    return drawn;
  }
  int drawn = 0;
  if (emboss) {
    drawn += drawEmbossPass(object, group, surface);
    multiplyOntoPreviousPass();
  }
  if (lightmapPass) {
    // The lightmap pass runs with the current client unit's coordinate array off, and the earlier
    // state is restored after it.
    const bool arrayOn = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    if (arrayOn) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    drawn += drawLightmapPass(object, group, surface);
    if (arrayOn) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    multiplyOntoPreviousPass();
  }
  if (surface.baseTexture != 0) {
    setCapability(GL_TEXTURE_2D, true);
    bindTexture2D(textureName(engine, surface.baseTexture));
  } else {
    setCapability(GL_TEXTURE_2D, false);
  }
  if (lightmapUnit) beginLightmapUnit(object, group, surface);
  TexIndex cube = 0;
  if (environment) cube = beginEnvironmentUnit(object, surface);

  drawSurfaceElements(object, surface);
  drawn += surface.triangleCount;

  if (environment) endEnvironmentUnit(cube);
  if (lightmapUnit) endLightmapUnit();
  // Puts both server and client back on unit 0 whenever another unit was selected.
  // multiplyOntoPreviousPass reset only the server unit.
  if (lightmapUnit || environment || emboss || lightmapPass) selectTextureUnit(GL_TEXTURE0_ARB);
  // Restores the state the passes promise to leave.
  setCapability(GL_TEXTURE_2D, true);
  setBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  setTextureMode(GL_MODULATE);
  return drawn;
}

// pass 0 draws the surfaces whose transparent is 0, pass 1 those whose transparent is 1. Returns 1
// when the object was drawn and 0 when it is inactive or culled.
int drawObjectFull(cObject& object, int pass) {
  if (!object.active) return 0;
  const cEngine& engine = *object.engine;
  if (object.physBody && gRigidBodyHooks.syncObjectFromBody) gRigidBodyHooks.syncObjectFromBody(object);
  // The frustum test works on the world box, so a culled object never touches the matrix stack.
  if (pass == 0 && object.updateFlag) frustumTestObject(object);
  if (!object.visible) return 0;
  beginObjectTransform(object);
  if (object.renderScaleOn) glScalef(object.renderScale[0], object.renderScale[1], object.renderScale[2]);
  // Lighting is left as it was when the object is lit but the engine has no lights.
  if (object.unlit) {
    setCapability(GL_LIGHTING, false);
  } else if (engine.lightCount > 0) {
    setCapability(GL_LIGHTING, true);
  }
  applyCulling(object);
  setCapability(GL_FOG, object.fog && engine.fogEnabled);
  setShadeModel(object.smooth ? GL_SMOOTH : GL_FLAT);
  setDepthWrite(object.depthWrite != 0);
  if (object.alphaTest) {
    setCapability(GL_ALPHA_TEST, true);
    glAlphaFunc(GL_GEQUAL, engine.alphaCutoff);
  }
  const cBoundPrograms bound = bindPrograms(object);

  for (cMeshGroup& group : object.groups) {
    if (!group.visible) continue;
    pointGroupArrays(group);
    for (cSurface& surface : group.surfaces) {
      // Surfaces with zero diffuse alpha are skipped entirely.
      if (surface.transparent != pass || surface.diffuse[3] == 0.0f) continue;
      if (surface.transparent || group.blendMode != 0) enableBlendFor(group, false);
      setMaterial(surface);
      drawSurface(object, group, surface);
      // Blending is reset after each surface, so the next one starts opaque unless it enables
      // blending again.
      setBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      setCapability(GL_BLEND, false);
    }
  }
  // Unbinds the array buffer so that later client-memory pointers are not read as buffer offsets.
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  unbindPrograms(bound);
  setCapability(GL_ALPHA_TEST, false);
  setDepthWrite(true);
  glPopMatrix();
  return 1;
}

// Always runs the frustum test, with no updateFlag check. A negative layer skips culling, alpha
// test and blending.
int drawObjectReduced(cObject& object, int layer, bool black) {
  if (!object.active) return 0;
  frustumTestObject(object);
  if (!object.visible) return 0;
  beginObjectTransform(object);
  if (layer >= 0) applyCulling(object);
  setCapability(GL_COLOR_MATERIAL, false);
  setCapability(GL_FOG, false);
  setCapability(GL_LIGHTING, false);
  setCapability(GL_BLEND, false);
  setShadeModel(GL_FLAT);
  setDepthWrite(object.depthWrite != 0);
  if (layer >= 0 && object.alphaTest) {
    setCapability(GL_ALPHA_TEST, true);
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
  setCapability(GL_ALPHA_TEST, false);
  setDepthWrite(true);
  setShadeModel(GL_SMOOTH);
  // Ends with the state that the full pass leaves, though lighting and fog remain off.
  setCapability(GL_BLEND, true);
  setBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  setCapability(GL_TEXTURE_2D, true);
  setCapability(GL_COLOR_MATERIAL, true);
  glPopMatrix();
  return 1;
}
