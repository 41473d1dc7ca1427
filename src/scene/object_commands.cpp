// The object command table, in matching order. Arguments: float as given, int truncated toward
// zero (through the saturating helper), bool when not exactly 0.
#include "scene/object_commands.h"

#include <algorithm>
#include <cstring>

#include "core/number.h"
#include "scene/object.h"

namespace {

using ObjectCommand = void (*)(cObject& object, const char* name, const float* a);

// Any non-zero value counts as true, negatives included.
bool flag(float value) { return value != 0.0f; }

// The active state comes from the truncated integer. A non-zero argument re-sends positions,
// normals, texture coordinates and indices, which is how vertex and axis edits reach GL.
void commandActive(cObject& object, const char*, const float* a) {
  object.active = toInt(a[0]) != 0 ? 1 : 0;
  if (a[0] != 0.0f) reuploadBuffers(object, 0);  // vertex edits become visible
  // Frames drawn while it was off cleared its flag without testing it against the view.
  if (object.active) object.updateFlag = 1;
}
// Forces the next frame to test the object against the view again.
void commandUpdate(cObject& object, const char*, const float*) { object.updateFlag = 1; }
void commandDiffuse(cObject& object, const char*, const float* a) { setDiffuse(object, a[0], a[1], a[2]); }
void commandAmbient(cObject& object, const char*, const float* a) { setAmbient(object, a[0], a[1], a[2]); }
void commandSpecular(cObject& object, const char*, const float* a) { setSpecular(object, a[0], a[1], a[2]); }
void commandBlend(cObject& object, const char*, const float* a) { setOpacity(object, a[0]); }
// Writes the object flag directly, so it can clear it, unlike "blend", which only raises it.
// Surface flags are left alone.
void commandAlpha(cObject& object, const char*, const float* a) { object.transparent = flag(a[0]); }
// Stored inverted: a non-zero argument clears unlit.
void commandLighted(cObject& object, const char*, const float* a) { object.unlit = !flag(a[0]); }
void commandSmooth(cObject& object, const char*, const float* a) { object.smooth = flag(a[0]); }
void commandFog(cObject& object, const char*, const float* a) { object.fog = flag(a[0]); }
void commandDrawMode(cObject& object, const char*, const float* a) {
  // Non-zero draws filled triangles, and zero draws lines.
  object.drawMode = flag(a[0]) ? GL_TRIANGLES : GL_LINES;
}
void commandLightmapMode(cObject& object, const char*, const float* a) { object.lightmapModulate = flag(a[0]); }
void commandEnvMode(cObject& object, const char*, const float* a) { object.envAdd = flag(a[0]); }
void commandBumpLevel(cObject& object, const char*, const float* a) { object.bumpLevel = a[0]; }
// The base layer on every surface of the groups that have texture coordinates.
void commandTexture(cObject& object, const char*, const float* a) { setTextureLayer(object, toInt(a[0]), kLayerBase); }
void commandDefTex(cObject& object, const char*, const float* a) {
  // The first argument is the texture and the second the layer; an unknown layer means base.
  setTextureLayer(object, toInt(a[0]), toInt(a[1]));
}
void commandMatTex(cObject& object, const char*, const float* a) {
  // The arguments are group, surface and texture, in that order.
  setSurfaceBaseTexture(object, toInt(a[0]), toInt(a[1]), toInt(a[2]));
}

// "matcolr" .. "matcola": one diffuse component of one surface; the others stay (-1).
template <int Channel>
void commandMatColour(cObject& object, const char*, const float* a) {
  // Example: "matcolg" with arguments (0, 2, 0.4) sets green 0.4 on group 0, surface 2, and keeps
  // red, blue and alpha. A requested value of exactly -1 also counts as unchanged.
  float components[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  components[Channel] = a[2];
  setSurfaceColor(object, toInt(a[0]), toInt(a[1]), components[0], components[1], components[2], components[3]);
}

// 0 selects GL_CCW, 1 selects GL_CW, and anything else turns culling off, through setCullMode.
void commandCull(cObject& object, const char*, const float* a) { setCullMode(object, toInt(a[0])); }
void commandTest(cObject& object, const char*, const float* a) { object.cullTest = flag(a[0]); }
void commandMask(cObject& object, const char*, const float* a) { object.depthWrite = flag(a[0]); }
void commandTransp(cObject& object, const char*, const float* a) { object.alphaTest = flag(a[0]); }
void commandTextureMode(cObject& object, const char*, const float* a) {
  // A group of -1 applies the mode to every group.
  setBlendMode(object, toInt(a[0]), toInt(a[1]));
}

// The deformer's playback range; objects carry no deformer until deformers exist.
void commandRange(cObject&, const char*, const float*) {}

void commandPosition(cObject& object, const char*, const float* a) {
  object.position[0] = a[0];
  object.position[1] = a[1];
  // The z argument is stored negated: a position of (1, 2, 3) is stored as (1, 2, -3). The matrix
  // and world boxes are rebuilt at once.
  object.position[2] = -a[2];
  updateTransform(object);
  object.updateFlag = 1;
}

void commandRotation(cObject& object, const char*, const float* a) {
  object.rotation[0] = a[0];
  object.rotation[1] = a[1];
  // The z angle is negated as well before the transform is rebuilt.
  object.rotation[2] = -a[2];
  updateTransform(object);
  object.updateFlag = 1;
}

// One uniform factor, multiplied into the positions, so it accumulates: "scale" 2 given twice
// makes the mesh 4 times as large.
void commandScale(cObject& object, const char*, const float* a) { scaleMesh(object, a[0], a[0], a[0]); }

void commandMatrix(cObject& object, const char*, const float* a) {
  // Only stores the switch and the three factors. Neither the positions nor the model matrix
  // change here.
  object.renderScaleOn = flag(a[0]);
  object.renderScale[0] = a[1];
  object.renderScale[1] = a[2];
  object.renderScale[2] = a[3];
}

// The argument is narrowed to 16 bits.
void commandFixed(cObject& object, const char*, const float* a) { object.fixedMode = toInt16(a[0]); }
void commandLightmapReset(cObject& object, const char*, const float*) { resetLightmapCoords(object); }

// Vertex edits touch group 0's positions only; "active" re-uploads them.
float* vertexOfGroupZero(cObject& object, int index) {
  // Returns null when there are no groups or the index is negative or at least vertexCount.
  // Otherwise it points at the vertex's x, followed by y and z.
  if (object.groupCount == 0 || index < 0 || index >= object.groups[0].vertexCount) return nullptr;
  return &object.groups[0].positions[size_t(index) * 3];
}

// Unlike "position", z is stored as given. Boxes and normals are not rebuilt.
void commandVertex(cObject& object, const char*, const float* a) {
  if (float* v = vertexOfGroupZero(object, toInt(a[0]))) {
    v[0] = a[1];
    v[1] = a[2];
    v[2] = a[3];
  }
}

template <int Axis>
void commandAxisValue(cObject& object, const char*, const float* a) {
  // Writes one axis of one vertex in group 0.
  if (float* v = vertexOfGroupZero(object, toInt(a[0]))) v[Axis] = a[1];
}

template <int Axis>
void commandAxisArray(cObject& object, const char*, const float* a) {
  // The range is half-open. Example: (-5, 3) on a group of 10 vertices writes vertices 0, 1 and 2,
  // and a range with from at or beyond to writes nothing.
  if (object.groupCount == 0) return;
  // Clamped before the walk: a range of billions would otherwise hold the frame for seconds.
  const int from = std::max(toInt(a[0]), 0);
  const int to = std::min(toInt(a[1]), object.groups[0].vertexCount);
  for (int index = from; index < to; ++index) object.groups[0].positions[size_t(index) * 3 + Axis] = a[2];
}

void commandProgram(cObject& object, const char* name, const float* a) {
  const int program = toInt(a[0]);
  // Chosen by the command name: any name containing "glsl" stores the value directly, with
  // anything below -1 set to -1. "fprog" selects the fragment program, while "shader" and "vprog"
  // select the vertex program.
  if (std::strstr(name, "glsl")) {
    object.glslProgram = program < -1 ? -1 : program;
    return;
  }
  setArbProgram(object, std::strstr(name, "fprog") != nullptr, program);
}

const cCommandWord<ObjectCommand> kObjectCommands[] = {
    {"active", commandActive},       {"update", commandUpdate},         {"diffuse", commandDiffuse},
    {"ambient", commandAmbient},     {"specular", commandSpecular},     {"blend", commandBlend},
    {"alpha", commandAlpha},         {"lighted", commandLighted},       {"smooth", commandSmooth},
    {"fog", commandFog},             {"drawmode", commandDrawMode},     {"lmmode", commandLightmapMode},
    {"envmode", commandEnvMode},     {"bumplevel", commandBumpLevel},   {"texture", commandTexture},
    {"deftex", commandDefTex},       {"mattex", commandMatTex},         {"matcolr", commandMatColour<0>},
    {"matcolg", commandMatColour<1>}, {"matcolb", commandMatColour<2>}, {"matcola", commandMatColour<3>},
    {"cull", commandCull},           {"test", commandTest},             {"mask", commandMask},
    {"transp", commandTransp},       {"tmode", commandTextureMode},     {"range", commandRange},
    {"position", commandPosition},   {"rotation", commandRotation},     {"scale", commandScale},
    {"matrix", commandMatrix},       {"fixed", commandFixed},           {"lmreset", commandLightmapReset},
    {"vertex", commandVertex},       {"x_value", commandAxisValue<0>},  {"y_value", commandAxisValue<1>},
    {"z_value", commandAxisValue<2>}, {"x_array", commandAxisArray<0>}, {"y_array", commandAxisArray<1>},
    {"z_array", commandAxisArray<2>},   {"shader", commandProgram},        {"vprog", commandProgram},
    {"fprog", commandProgram},       {"glsl", commandProgram},
};

}  // namespace

int objectCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  // Returns 1 for an unknown name and 0 for a known one, even when there is no target entity to
  // act on. The result is always 0.
  const cCommandWord<ObjectCommand>* row = findCommandWord(kObjectCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cObject*>(target.entity), name, values.args);
  return 0;
}

// The word list comes from the same table the commands are looked up in.
cCommandWordList objectCommandWords() { return commandWordList(kObjectCommands); }
