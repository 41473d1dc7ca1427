// The information line and the debug geometry overlay. Labels are formatted into stack buffers
// and drawn with drawText; nothing here allocates. The 3D labels flip text's y (it grows
// downward for the 2D pass) so that they read upright in the scene's y-up world.
#include "app/overlays.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "bake/radiosity.h"
#include "entities/keyframer.h"
#include "render/screen_quad.h"
#include "render/text.h"
#include "scene/mesh_render.h"
#include "scene/object.h"

namespace {

constexpr float kInfoScale = 0.6f;
constexpr float kLabelScale = 0.01f;
constexpr int kLabelSize = 48;  // "%d,%d,%d" of three 32-bit numbers fits

// The five strips that together trace all twelve edges of a box.
constexpr int kBoxStrips[5][5] = {{0, 1, 2, 3, 0}, {4, 5, 1, 0, 4}, {1, 5, 6, 2, 1}, {4, 0, 3, 7, 4}, {5, 4, 7, 6, 5}};

void drawLabel(cEngine& engine, const float at[3], const char* label, float r, float g, float b) {
  drawText(engine, at[0], at[1], at[2], kLabelScale, -kLabelScale, label, r, g, b, 1.0f);
}

// Mode 1: every group's box with its number at its first corner, then the object's box.
void drawGroupBoxes(cEngine& engine, const cObject& object) {
  char label[kLabelSize];
  for (size_t g = 0; g < object.groups.size(); ++g) {
    const cMeshGroup& group = object.groups[g];
    glColor3f(0.0f, 0.5f, 0.0f);
    drawBoxLines(group.boxWorld);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    std::snprintf(label, sizeof label, "%d", int(g));
    drawLabel(engine, group.boxWorld[0], label, 0.5f, 0.5f, 0.5f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
  }
  glColor3f(1.0f, 1.0f, 0.0f);
  drawBoxLines(object.boxWorld);
}

// The position of vertex v of a group, or null when the group's arrays do not reach it.
const float* vertexPosition(const cMeshGroup& group, size_t v) {
  if (v >= size_t(group.vertexCount) || v * 3 + 2 >= group.positions.size()) return nullptr;
  return &group.positions[v * 3];
}

void labelVertices(cEngine& engine, const cMeshGroup& group, int g) {
  char label[kLabelSize];
  for (size_t v = 0; v < size_t(group.vertexCount); ++v) {
    const float* at = vertexPosition(group, v);
    if (!at) return;
    std::snprintf(label, sizeof label, "%d-%d", g, int(v));
    drawLabel(engine, at, label, 0.0f, 0.5f, 0.0f);
  }
}

void labelTriangles(cEngine& engine, const cMeshGroup& group, int g) {
  char label[kLabelSize];
  for (size_t s = 0; s < group.surfaces.size(); ++s) {
    const cSurface& surface = group.surfaces[s];
    for (size_t t = 0; t < size_t(surface.triangleCount) && t * 3 < surface.indices.size(); ++t) {
      const float* at = vertexPosition(group, surface.indices[t * 3]);
      if (!at) continue;
      std::snprintf(label, sizeof label, "%d,%d,%d", g, int(s), int(t));
      drawLabel(engine, at, label, 0.5f, 0.5f, 0.0f);
    }
  }
}

// Modes 2 and 3, in the object's model space. Group visibility is only fresh for objects that
// passed this frame's frustum test (a culled object's groups keep old flags), so a culled
// object labels nothing: its labels would lie off screen anyway.
void labelObject(cEngine& engine, const cObject& object, bool triangles) {
  if (!object.visible) return;
  beginObjectTransform(object);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  for (size_t g = 0; g < object.groups.size(); ++g) {
    const cMeshGroup& group = object.groups[g];
    if (!group.visible) continue;
    if (triangles) {
      if (!group.surfaces.empty()) labelTriangles(engine, group, int(g));
    } else {
      labelVertices(engine, group, int(g));
    }
  }
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glPopMatrix();
}

}  // namespace

void beginOverlay2D(const cEngine& engine) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  pushClipSpaceMatrices();
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, engine.viewWidth, engine.viewHeight, 0, -1, 1);
  // drawText transforms the modelview: back to it before drawing.
  glMatrixMode(GL_MODELVIEW);
}

void endOverlay2D() {
  popClipSpaceMatrices();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

void drawOverlay2D(cEngine& engine) {
  if (!engine.showInfo) return;
  beginOverlay2D(engine);
  drawInfoText(engine);
  endOverlay2D();
}

void drawDarkBand(const cEngine& engine, float top, float bottom, float alpha) {
  glDisable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  glBegin(GL_QUADS);
  glVertex2f(0.0f, top);
  glVertex2f(float(engine.viewWidth), top);
  glVertex2f(float(engine.viewWidth), bottom);
  glVertex2f(0.0f, bottom);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

void drawScreenLine(cEngine& engine, float y, const char* text, const float color[4]) {
  beginOverlay2D(engine);
  // A dark band under the line: the additive glyphs alone vanish on a bright picture.
  drawDarkBand(engine, y - 4.0f, y + kScreenLineHeight + 4.0f, 0.75f);
  drawText(engine, 10.0f, y, 0.0f, kInfoScale, kInfoScale, text, color[0], color[1], color[2], color[3]);
  endOverlay2D();
}

void formatInfoLine(const cEngine& engine, char (&line)[64]) {
  // "@0" would say nothing on a machine that takes seconds a frame.
  if (engine.fps == 0 && engine.slowFrameMs > 0) {
    std::snprintf(line, sizeof line, "%d %d ms/frame", int(engine.primitiveCount), int(engine.slowFrameMs));
  } else {
    std::snprintf(line, sizeof line, "%d @%d", int(engine.primitiveCount), int(engine.fps));
  }
  const float baked = bakeProgress(engine);
  if (baked >= 0.0f) {
    const size_t used = std::strlen(line);
    std::snprintf(line + used, sizeof line - used, " bake %d%%", int(baked * 100.0f));
  }
}

void drawInfoText(cEngine& engine) {
  char line[64];
  // Formatted before drawing, so the count excludes this line's own glyphs.
  formatInfoLine(engine, line);
  drawText(engine, 10.0f, 10.0f, 0.0f, kInfoScale, kInfoScale, line, 1.0f, 1.0f, 1.0f, 1.0f);
  if (engine.stereo) {
    std::snprintf(line, sizeof line, "Eye %.2f Len %.2f", double(engine.eyeAngle), double(engine.eyeSeparation));
    drawText(engine, 10.0f, 45.0f, 0.0f, kInfoScale, kInfoScale, line, 1.0f, 1.0f, 1.0f, 1.0f);
  }
}

void drawGeometryOverlay(cEngine& engine) {
  const int mode = engine.geometryMode;
  if (mode < 1 || mode > 4) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  // Labels need texturing whatever the last pass left; the box lines switch it off and on.
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_MODELVIEW);
  if (mode == 4) {
    for (int i = 0; i < engine.framerCount; ++i) {
      if (cFramer* framer = framerAt(engine, i)) drawFramerPath(*framer);
    }
  }
  for (int i = 0; i < engine.objectCount && mode != 4; ++i) {
    const cObject* object = objectAt(engine, i);
    if (!object) continue;
    if (mode == 1) {
      drawGroupBoxes(engine, *object);
    } else {
      labelObject(engine, *object, mode == 3);
    }
  }
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // The box and label colours would otherwise tint whatever draws untextured next.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void drawBoxLines(const float corners[8][3]) {
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  for (const auto& strip : kBoxStrips) {
    glBegin(GL_LINE_STRIP);
    for (int corner : strip) glVertex3fv(corners[corner]);
    glEnd();
  }
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}
