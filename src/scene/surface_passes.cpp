/*
 * Draws the material passes for one surface of an object's mesh group that the plain multitexture
 * path cannot draw: dot3 diffuse, additive dot3 specular, emboss bump and lightmap. Both dot3
 * passes work inside the same bracket. beginDot3 checks light 0, the program and the tangent
 * buffers, pushes attributes, sets unit 0 to dot the primary colour with the map, and binds the
 * tangent and binormal arrays. Each pass then sets up unit 1 and draws, and endDot3 undoes the
 * setup. The emboss pass moves the second bump texture's coordinates toward light 0, either per
 * triangle on the CPU or through the bump-offset vertex program.
 */
#include "scene/surface_passes.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "core/pools.h"
#include "render/gl_extensions.h"
#include "scene/mesh_render.h"

namespace {

// Mask handed to glPushAttrib so the matching glPopAttrib undoes the server state a pass changes.
constexpr GLbitfield kAllAttributes = 0xFFFFF;

// Sets the active unit's RGB combiner to function(source0, source1), reading both sources as plain
// colour; the alpha combiner is left as it was.
void combine(GLenum function, GLenum source0, GLenum source1) {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(function));
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GLint(source0));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GLint(source1));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
}

// Light 0 must exist and report a position; the position is thrown away here, and each pass
// fetches what it needs itself.
bool lightZeroReady(const cEngine& engine) {
  float unused[3];
  return engine.lightCount > 0 && lightZeroPosition(engine, unused);
}

// Unit 0 takes the dot product of the light vector (primary colour, from the program) with the
// normal or specular map; unit 1 then works on that result. Tangents ride in unit 1's texture
// coordinates and binormals in the secondary colour.
bool beginDot3(cObject& object, cMeshGroup& group, cSurface& surface, TexIndex map, int32_t program) {
  const cEngine& engine = *object.engine;
  // A program of -1 means the built-in vertex program is not loaded, so no light vector reaches
  // the primary colour; returning false before the push means the caller must not call endDot3.
  if (!lightZeroReady(engine) || program == -1) return false;
  // A model may name a normal map without carrying tangents: with no buffers behind them the
  // arrays below would point at address 0.
  if (group.bufTangents == 0 || group.bufBinormals == 0) return false;
  // Every true return leaves this push open, so each caller that gets true must end with endDot3,
  // which holds the matching glPopAttrib.
  glPushAttrib(kAllAttributes);
  ext::glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textureName(engine, map));
  combine(GL_DOT3_RGB, GL_PRIMARY_COLOR, GL_TEXTURE);
  ext::glActiveTextureARB(GL_TEXTURE1_ARB);
  if (engine.arbPrograms) {
    glEnable(GL_VERTEX_PROGRAM_ARB);
    ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(program));
    ext::glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  glColor4fv(surface.diffuse);
  ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufTangents);
  // With a buffer bound, the null pointer is an offset of 0 into the tangent buffer, not a host
  // address; tangents travel as 3-float texture coordinates of client unit 1.
  glTexCoordPointer(3, GL_FLOAT, 0, nullptr);
  glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufBinormals);
  ext::glSecondaryColorPointerEXT(3, GL_FLOAT, 0, nullptr);
  // Leaves the position buffer bound as the array buffer again once the tangent and binormal
  // pointers are set.
  ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, group.bufPositions);
  return true;
}

void endDot3(const cEngine& engine) {
  if (engine.arbPrograms) glDisable(GL_VERTEX_PROGRAM_ARB);
  selectTextureUnit(GL_TEXTURE1_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  // Client arrays are not part of the state glPushAttrib saves, so the two arrays that beginDot3
  // enabled are switched off here by hand.
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  glPopAttrib();
  selectTextureUnit(GL_TEXTURE0_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

}  // namespace

int drawDot3DiffusePass(cObject& object, cMeshGroup& group, cSurface& surface) {
  const cEngine& engine = *object.engine;
  if (!beginDot3(object, group, surface, surface.normalMap, engine.lightVectorProgram)) return 0;
  ext::glActiveTextureARB(GL_TEXTURE1_ARB);
  // Without a base texture, unit 1 is disabled, so its modulate combiner never runs and unit 0's
  // dot3 result passes through unchanged.
  if (surface.baseTexture != 0) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName(engine, surface.baseTexture));
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  combine(GL_MODULATE, GL_PREVIOUS, GL_TEXTURE);
  drawSurfaceElements(object, surface);
  endDot3(engine);
  return surface.triangleCount;
}

int drawDot3SpecularPass(cObject& object, cMeshGroup& group, cSurface& surface) {
  const cEngine& engine = *object.engine;
  if (!beginDot3(object, group, surface, surface.specularMap, engine.halfVectorProgram)) return 0;
  // (dot3 - specularBias) x 4, added to the frame. Unit 1 only runs its combiner while it has
  // a texture enabled; the subtraction reads none, so without a base texture the specular
  // map stands in.
  ext::glActiveTextureARB(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textureName(engine, surface.baseTexture != 0 ? surface.baseTexture : surface.specularMap));
  // Worked example with a bias of 0.5: a dot3 of 0.6 gives (0.6 - 0.5) x 4 = 0.4, while any dot3
  // at or below 0.5 clamps to 0 and adds nothing to the frame.
  combine(GL_SUBTRACT, GL_PREVIOUS, GL_CONSTANT);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, object.specularBias);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0f);
  glEnable(GL_BLEND);
  // Additive blending puts the highlight on top of whatever the diffuse pass already drew.
  glBlendFunc(GL_ONE, GL_ONE);
  drawSurfaceElements(object, surface);
  static const float kNoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  ext::glActiveTextureARB(GL_TEXTURE1_ARB);
  // Unit 1's scale and constant colour are reset before endDot3, so a later pass that uses unit 1
  // starts from scale 1 and a zero constant.
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kNoColour);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  endDot3(engine);
  // Reports 1, not a triangle count, unlike the diffuse pass.
  return 1;
}

// Only x and y of the direction are divided by the full 3D length, and z is dropped. Example:
// light at (3,0,4), corner at the origin, length 5, bumpLevel 0.01 gives a shift of (0.006, 0).
// When the light sits on the corner, d is all zeros and the shift is 0.
void embossShift(const float light[3], const float corner[3], float bumpLevel, float shift[2]) {
  float d[3] = {light[0] - corner[0], light[1] - corner[1], light[2] - corner[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length != 0.0f) {
    d[0] /= length;
    d[1] /= length;
  }
  shift[0] = d[0] * bumpLevel;
  shift[1] = d[1] * bumpLevel;
}

int drawEmbossPass(cObject& object, cMeshGroup& group, cSurface& surface) {
  cEngine& engine = *object.engine;
  // Unlike beginDot3, nothing is pushed before this check, so returning 0 leaves the GL state
  // untouched.
  if (!lightZeroReady(engine)) return 0;
  glPushAttrib(kAllAttributes);
  glColor4fv(surface.diffuse);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDepthFunc(GL_LEQUAL);
  ext::glActiveTextureARB(GL_TEXTURE0_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  // Unit 0 multiplies the first bump texture by the primary colour, which is the surface's
  // diffuse.
  glBindTexture(GL_TEXTURE_2D, textureName(engine, surface.bumpTexture));
  ext::glActiveTextureARB(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  // Unit 1 adds the second bump texture, sampled at the shifted coordinates, to unit 0's result.
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
  glBindTexture(GL_TEXTURE_2D, textureName(engine, surface.bumpTexture2));

  float light[3];
  lightInModelSpace(object, light);
  // With no bump-offset program, drawing is immediate: one shift per triangle, taken from its
  // first corner and applied to all three corners.
  if (engine.bumpOffsetProgram == -1) {
    glBegin(GL_TRIANGLES);
    for (int32_t t = 0; t < surface.triangleCount; ++t) {
      const uint16_t* corners = &surface.indices[size_t(t) * 3];
      float shift[2];
      embossShift(light, &group.positions[size_t(corners[0]) * 3], object.bumpLevel, shift);
      for (int c = 0; c < 3; ++c) {
        const size_t v = corners[c];
        // A corner past the end of the texture coordinate array gets (0,0) rather than reading
        // beyond the array.
        const float u = v < size_t(group.texCoordCount) ? group.texCoords[v * 2] : 0.0f;
        const float w = v < size_t(group.texCoordCount) ? group.texCoords[v * 2 + 1] : 0.0f;
        ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, u, w);
        ext::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, u + shift[0], w + shift[1]);
        glVertex3fv(&group.positions[v * 3]);
      }
    }
    glEnd();
  } else {
    if (engine.arbPrograms) {
      glEnable(GL_VERTEX_PROGRAM_ARB);
      ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(engine.bumpOffsetProgram));
      // The program receives the model-space light and the bump level in local parameter 0 and
      // computes the shift itself for each vertex.
      ext::glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, light[0], light[1], light[2], object.bumpLevel);
    }
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, surface.indexBuffer);
    glDrawElements(object.drawMode, 3 * surface.triangleCount, GL_UNSIGNED_SHORT, nullptr);
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    if (engine.arbPrograms) glDisable(GL_VERTEX_PROGRAM_ARB);
  }
  // The engine's primitive counter gets each triangle once here, even though the pass reports
  // twice the triangle count.
  engine.primitiveCount += surface.triangleCount;
  ext::glActiveTextureARB(GL_TEXTURE1_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  ext::glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_LIGHTING);
  glDepthFunc(GL_LEQUAL);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glPopAttrib();
  return 2 * surface.triangleCount;
}

int drawLightmapPass(cObject& object, cMeshGroup& group, cSurface& surface) {
  const cEngine& engine = *object.engine;
  // Unlike the other passes, nothing is pushed here, so texturing stays enabled and the lightmap
  // stays bound afterwards.
  glEnable(GL_TEXTURE_2D);
  glColor4fv(surface.diffuse);
  glBindTexture(GL_TEXTURE_2D, textureName(engine, surface.lightmapTexture));
  glBegin(GL_TRIANGLES);
  for (int32_t t = 0; t < surface.triangleCount; ++t) {
    for (int c = 0; c < 3; ++c) {
      // Each corner has four ints, and each triangle has three corners, so triangle t, corner c
      // starts at (t*3+c)*4; for example t=2, c=1 starts at 28.
      const int32_t* coordinate = &surface.lightmapCoords[(size_t(t) * 3 + size_t(c)) * 4];
      glTexCoord4i(coordinate[0], coordinate[1], coordinate[2], coordinate[3]);
      glVertex3fv(&group.positions[size_t(surface.indices[size_t(t) * 3 + size_t(c)]) * 3]);
    }
  }
  glEnd();
  return surface.triangleCount;
}
