// Tracked GL state. Every tracked value keeps what the code wants and what GL was last sent, each
// with a known flag; a flush sends each wanted value that is unknown to GL or differs from it.
#include "render/gl_state.h"

#include <cstring>
#include <initializer_list>

namespace {

// The capabilities the frame's passes switch per object, per surface and per effect. Colour
// tracking comes first: turning it on changes the material, which the flush must know.
constexpr GLenum kTrackedCapabilities[] = {GL_COLOR_MATERIAL, GL_BLEND,      GL_LIGHTING,   GL_FOG,
                                           GL_CULL_FACE,      GL_ALPHA_TEST, GL_TEXTURE_2D, GL_DEPTH_TEST};
constexpr int kCapabilityCount = int(sizeof kTrackedCapabilities / sizeof kTrackedCapabilities[0]);
constexpr int kColourMaterialSlot = 0;
static_assert(kTrackedCapabilities[kColourMaterialSlot] == GL_COLOR_MATERIAL);

struct cColour {
  float rgba[4] = {};
  bool operator==(const cColour& other) const { return std::memcmp(rgba, other.rgba, sizeof rgba) == 0; }
  bool operator!=(const cColour& other) const { return !(*this == other); }
};

struct cBlend {
  GLenum source = 0, destination = 0;
  bool operator!=(const cBlend& other) const { return source != other.source || destination != other.destination; }
};

template <typename T>
struct cTracked {
  bool wantedKnown = false;
  bool sentKnown = false;
  T wanted{};
  T sent{};
  bool pending() const { return wantedKnown && (!sentKnown || sent != wanted); }
  void markSent() {
    sent = wanted;
    sentKnown = true;
  }
};

// Ambient and diffuse follow the colour under colour tracking; specular and shininess do not.
struct cTrackedMaterial {
  bool known = false;  // GL holds this ambient and diffuse (tracking on, colour = diffuse)
  cColour diffuse;
  cTracked<cColour> specular;
  cTracked<float> shininess;
};

struct cGlState {
  bool tracking = false;
  int depth = 0;  // nested spans: a pass tracked on its own joins the frame's span
  cTracked<bool> capabilities[kCapabilityCount];
  cTracked<cBlend> blend;
  cTracked<bool> depthWrite;
  cTracked<GLenum> shadeModel, frontFace, culledFace, frontPolygonMode, textureMode;
  cTracked<GLuint> texture2D;
  cTracked<cColour> colour;
  cTrackedMaterial material;
};

cGlState gState;

int capabilitySlot(GLenum capability) {
  for (int i = 0; i < kCapabilityCount; ++i) {
    if (kTrackedCapabilities[i] == capability) return i;
  }
  return -1;
}

void sendCapability(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

// Records the wanted value when tracking; otherwise the caller sends it at once.
template <typename T>
bool want(cTracked<T>& tracked, const T& value) {
  if (!gState.tracking) return false;
  tracked.wanted = value;
  tracked.wantedKnown = true;
  return true;
}

cTracked<bool>& colourMaterial() { return gState.capabilities[kColourMaterialSlot]; }

}  // namespace

void beginStateTracking() {
  if (gState.depth++ > 0) return;
  gState = cGlState{};
  gState.tracking = true;
  gState.depth = 1;
}

void endStateTracking() {
  if (gState.depth == 0) return;
  flushTrackedState();
  if (--gState.depth == 0) gState = cGlState{};
}

void flushTrackedState() {
  if (!gState.tracking) return;
  for (int i = 0; i < kCapabilityCount; ++i) {
    cTracked<bool>& capability = gState.capabilities[i];
    if (!capability.pending()) continue;
    sendCapability(kTrackedCapabilities[i], capability.wanted);
    capability.markSent();
    // Turning colour tracking on copies the current colour into the material.
    if (i == kColourMaterialSlot) gState.material.known = false;
  }
  if (gState.blend.pending()) {
    glBlendFunc(gState.blend.wanted.source, gState.blend.wanted.destination);
    gState.blend.markSent();
  }
  if (gState.depthWrite.pending()) {
    glDepthMask(gState.depthWrite.wanted ? GL_TRUE : GL_FALSE);
    gState.depthWrite.markSent();
  }
  const struct {
    cTracked<GLenum>* tracked;
    void (*send)(GLenum);
  } kModes[] = {
      {&gState.shadeModel, [](GLenum mode) { glShadeModel(mode); }},
      {&gState.frontFace, [](GLenum winding) { glFrontFace(winding); }},
      {&gState.culledFace, [](GLenum face) { glCullFace(face); }},
      {&gState.frontPolygonMode, [](GLenum mode) { glPolygonMode(GL_FRONT, mode); }},
      {&gState.textureMode, [](GLenum mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode)); }},
  };
  for (const auto& mode : kModes) {
    if (!mode.tracked->pending()) continue;
    mode.send(mode.tracked->wanted);
    mode.tracked->markSent();
  }
  if (gState.texture2D.pending()) {
    glBindTexture(GL_TEXTURE_2D, gState.texture2D.wanted);
    gState.texture2D.markSent();
  }
  if (gState.colour.pending()) {
    glColor4fv(gState.colour.wanted.rgba);
    gState.colour.markSent();
    gState.material.known = false;  // under colour tracking the colour is the material too
  }
}

void forgetTrackedState() {
  if (!gState.tracking) return;
  const int depth = gState.depth;
  gState = cGlState{};
  gState.tracking = true;
  gState.depth = depth;
}

void forgetTrackedColour() {
  gState.colour = cTracked<cColour>{};
  gState.material.known = false;
}

void setCapability(GLenum capability, bool on) {
  const int slot = capabilitySlot(capability);
  if (slot < 0 || !want(gState.capabilities[slot], on)) sendCapability(capability, on);
}

void setBlendFunction(GLenum source, GLenum destination) {
  if (!want(gState.blend, cBlend{source, destination})) glBlendFunc(source, destination);
}

void setDepthWrite(bool on) {
  if (!want(gState.depthWrite, on)) glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void setShadeModel(GLenum mode) {
  if (!want(gState.shadeModel, mode)) glShadeModel(mode);
}

void setFrontFace(GLenum winding) {
  if (!want(gState.frontFace, winding)) glFrontFace(winding);
}

void setCulledFace(GLenum face) {
  if (!want(gState.culledFace, face)) glCullFace(face);
}

void setFrontPolygonMode(GLenum mode) {
  if (!want(gState.frontPolygonMode, mode)) glPolygonMode(GL_FRONT, mode);
}

void setTextureMode(GLenum mode) {
  if (!want(gState.textureMode, mode)) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode));
}

void bindTexture2D(GLuint name) {
  if (!want(gState.texture2D, name)) glBindTexture(GL_TEXTURE_2D, name);
}

void setColour(const float rgba[4]) {
  cColour colour;
  std::memcpy(colour.rgba, rgba, sizeof colour.rgba);
  if (!want(gState.colour, colour)) glColor4fv(rgba);
}

void setTrackedMaterial(const float diffuse[4], const float specular[4], float shininess) {
  cColour wantedDiffuse, wantedSpecular;
  std::memcpy(wantedDiffuse.rgba, diffuse, sizeof wantedDiffuse.rgba);
  std::memcpy(wantedSpecular.rgba, specular, sizeof wantedSpecular.rgba);
  flushTrackedState();
  cTrackedMaterial& m = gState.material;
  if (!want(m.specular, wantedSpecular) || m.specular.pending()) {
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    m.specular.markSent();
  }
  if (!want(m.shininess, shininess) || m.shininess.pending()) {
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
    m.shininess.markSent();
  }
  if (gState.tracking && m.known && m.diffuse == wantedDiffuse) return;
  // Mesa refreshes a tracked material only when the current colour changes, and ignores
  // glMaterial for tracked values while tracking is on: a surface whose diffuse equals the colour
  // already current would keep the previous material. So ambient and diffuse are written with
  // colour tracking off, and the colour is sent again after it is back on.
  if (!gState.tracking || !colourMaterial().sentKnown || colourMaterial().sent) glDisable(GL_COLOR_MATERIAL);
  glMaterialfv(GL_FRONT, GL_AMBIENT, diffuse);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glEnable(GL_COLOR_MATERIAL);
  glColor4fv(diffuse);
  if (!gState.tracking) return;
  want(colourMaterial(), true);
  colourMaterial().markSent();
  want(gState.colour, wantedDiffuse);
  gState.colour.markSent();
  m.known = true;
  m.diffuse = wantedDiffuse;
}
