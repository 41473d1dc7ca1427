// The skybox in the engine's single skybox slot. The cube is drawn with the view's rotation
// only: the modelview is reset, turned like the camera and then by the skybox's own rotation,
// so the camera's position never reaches it. Faces are clockwise as seen from inside.
#include "entities/skybox.h"

#include <GL/gl.h>

#include "core/number.h"
#include "core/pools.h"
#include "render/gl_state.h"
#include "render/textures.h"

// Corner components are only -1 or 1, so drawing a face with a half size of 500 puts its corners
// at ±500 on each axis. Face k takes texture entry textureBase + k.
const int kSkyboxFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},
    {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
    {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
};

namespace {

// Row k is the texture coordinate of corner k on every face.
constexpr int kTexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

using SkyboxCommand = void (*)(cSkybox& skybox, const cCommandValues& values);

// Any value that toFlag reads as set is stored as 1, and everything else as 0.
void commandActive(cSkybox& s, const cCommandValues& v) { s.active = toFlag(v.index) ? 1 : 0; }
// The value is the full edge length.
void commandSize(cSkybox& s, const cCommandValues& v) { s.halfSize = toInt(v.index) / 2; }
// The x angle arrives in index and the y and z angles in the first two args.
void commandRotation(cSkybox& s, const cCommandValues& v) {
  s.rotation[0] = v.index;
  s.rotation[1] = v.args[0];
  s.rotation[2] = v.args[1];
}
void commandColour(cSkybox& s, const cCommandValues& v) {
  s.colour[0] = v.index;
  s.colour[1] = v.args[0];
  s.colour[2] = v.args[1];
  // The command carries only red, green and blue, so alpha is reset to 1 each time.
  s.colour[3] = 1.0f;
}

// Only these words are handled by rows. skyboxCommands treats any other word as the name of a set
// of face textures.
const cCommandWord<SkyboxCommand> kSkyboxCommands[] = {
    {"active", commandActive},
    {"size", commandSize},
    {"rotation", commandRotation},
    {"color", commandColour},
};

}  // namespace

// An existing skybox is left as it is and 0 is returned. With farClip 2000 the half size is 1000,
// and a cube corner then lies √3 × 1000 ≈ 1732 from the eye.
int createSkybox(cEngine& engine) {
  if (engine.slots[kSkyboxSlot]) return 0;
  cSkybox* skybox = new cSkybox;
  skybox->engine = &engine;
  skybox->halfSize = toInt(engine.farClip) / 2;
  engine.slots[kSkyboxSlot] = skybox;
  return 1;
}

// Deleting a null pointer does nothing, so this also returns 1 when no skybox exists.
int deleteSkybox(cEngine& engine) {
  delete skyboxOf(engine);
  engine.slots[kSkyboxSlot] = nullptr;
  return 1;
}

cSkybox* skyboxOf(const cEngine& engine) { return singleInstance<cSkybox>(engine, kSkyboxSlot); }

void drawSkybox(cSkybox& skybox) {
  if (!skybox.active) return;
  cEngine& engine = *skybox.engine;
  const int s = skybox.halfSize;
  beginStateTracking();
  // The faces are wound clockwise as seen from inside. With GL_CW as the front and back faces
  // culled, only the inner sides are drawn.
  setFrontFace(GL_CW);
  setCulledFace(GL_BACK);
  setCapability(GL_CULL_FACE, true);
  setCapability(GL_LIGHTING, false);
  // With the depth test and depth writes off, anything drawn afterwards covers the cube, whatever
  // its distance.
  setCapability(GL_DEPTH_TEST, false);
  setDepthWrite(false);
  setCapability(GL_TEXTURE_2D, true);
  setCapability(GL_FOG, false);
  // Modulate multiplies each texel by the colour, so the default white shows the textures
  // unchanged.
  setTextureMode(GL_MODULATE);
  setColour(skybox.colour);

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The modelview starts from identity and receives rotations only. The camera therefore always
  // sits at the cube's centre.
  glLoadIdentity();
  glRotatef(engine.viewRotate[0], 1.0f, 0.0f, 0.0f);
  glRotatef(engine.viewRotate[1], 0.0f, 1.0f, 0.0f);
  glRotatef(engine.viewRotate[2], 0.0f, 0.0f, 1.0f);
  // The skybox's own angles are applied after the view's, so they turn the cube about its own
  // axes.
  glRotatef(skybox.rotation[0], 1.0f, 0.0f, 0.0f);
  glRotatef(skybox.rotation[1], 0.0f, 1.0f, 0.0f);
  glRotatef(skybox.rotation[2], 0.0f, 0.0f, 1.0f);
  for (int face = 0; face < 6; ++face) {
    const int entry = skybox.textureBase + face;
    // An entry outside the texture table binds texture 0.
    bindTexture2D(entry >= 0 && entry < kTextureTableSize ? engine.textures[entry].glName : 0);
    // Called once per face, after the bind, so that the bind and the settings above are in effect
    // for the quad.
    flushTrackedState();
    glBegin(GL_QUADS);
    for (int corner = 0; corner < 4; ++corner) {
      const int* c = kSkyboxFaceCorners[face][corner];
      glTexCoord2i(kTexCoords[corner][0], kTexCoords[corner][1]);
      glVertex3i(c[0] * s, c[1] * s, c[2] * s);
    }
    glEnd();
  }
  glPopMatrix();
  engine.primitiveCount += 6;

  setCapability(GL_DEPTH_TEST, true);
  setDepthWrite(true);
  setFrontFace(GL_CCW);
  endStateTracking();
}

// result is always 0. The return is 1 only when loading the face textures gives 0, and a null
// entity returns 0 and changes nothing.
int skyboxCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  cSkybox* skybox = static_cast<cSkybox*>(target.entity);
  if (!skybox) return 0;
  // Table words are checked first, so a texture set named "size" or "active" can never be loaded.
  if (const cCommandWord<SkyboxCommand>* row = findCommandWord(kSkyboxCommands, name)) {
    row->handler(*skybox, values);
    return 0;
  }
  // Any other word names the face textures: "<word>_top" ... "<word>_front".
  skybox->textureBase = loadFaceTextures(*target.engine, name);
  return skybox->textureBase != 0 ? 0 : 1;
}

cCommandWordList skyboxCommandWords() { return commandWordList(kSkyboxCommands); }

void newSkybox(cEngine& engine, const char*, const cCommandValues&, int32_t& result) { result = createSkybox(engine); }

void deleteSkyboxCommand(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  result = deleteSkybox(engine);
}

void statusSkyboxActive(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  const cSkybox* skybox = skyboxOf(engine);
  // The result is 0 when there is no skybox.
  result = skybox && skybox->active ? 1 : 0;
}
