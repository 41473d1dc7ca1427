// Tracked GL state. Every tracked value keeps what the code wants and what GL was last sent, each
// with a known flag; a flush sends each wanted value that is unknown to GL or differs from it.
#include "render/gl_state.h"

#include <cstring>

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

// One GL call per tracked value, used by the setters outside tracking and by the flush.
void sendBlend(const cBlend& blend) { glBlendFunc(blend.source, blend.destination); }
void sendDepthWrite(const bool& on) { glDepthMask(on ? GL_TRUE : GL_FALSE); }
void sendShadeModel(const GLenum& mode) { glShadeModel(mode); }
void sendFrontFace(const GLenum& winding) { glFrontFace(winding); }
void sendCulledFace(const GLenum& face) { glCullFace(face); }
void sendFrontPolygonMode(const GLenum& mode) { glPolygonMode(GL_FRONT, mode); }
void sendTextureMode(const GLenum& mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode)); }
void sendTexture2D(const GLuint& name) { glBindTexture(GL_TEXTURE_2D, name); }
void sendColour(const cColour& colour) { glColor4fv(colour.rgba); }
void sendSpecular(const cColour& colour) { glMaterialfv(GL_FRONT, GL_SPECULAR, colour.rgba); }
void sendShininess(const float& value) { glMaterialf(GL_FRONT, GL_SHININESS, value); }

// A setter: the wanted value when tracking, else straight to GL.
template <typename T>
void set(cTracked<T>& tracked, const T& value, void (*send)(const T&)) {
  if (!want(tracked, value)) send(value);
}

// Sends a pending value; true when it did.
template <typename T>
bool flush(cTracked<T>& tracked, void (*send)(const T&)) {
  if (!tracked.pending()) return false;
  send(tracked.wanted);
  tracked.markSent();
  return true;
}

cColour colourOf(const float rgba[4]) {
  cColour colour;
  std::memcpy(colour.rgba, rgba, sizeof colour.rgba);
  return colour;
}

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
  flush(gState.blend, sendBlend);
  flush(gState.depthWrite, sendDepthWrite);
  flush(gState.shadeModel, sendShadeModel);
  flush(gState.frontFace, sendFrontFace);
  flush(gState.culledFace, sendCulledFace);
  flush(gState.frontPolygonMode, sendFrontPolygonMode);
  flush(gState.textureMode, sendTextureMode);
  flush(gState.texture2D, sendTexture2D);
  // Under colour tracking the colour is the material too.
  if (flush(gState.colour, sendColour)) gState.material.known = false;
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

void setBlendFunction(GLenum source, GLenum destination) { set(gState.blend, cBlend{source, destination}, sendBlend); }
void setDepthWrite(bool on) { set(gState.depthWrite, on, sendDepthWrite); }
void setShadeModel(GLenum mode) { set(gState.shadeModel, mode, sendShadeModel); }
void setFrontFace(GLenum winding) { set(gState.frontFace, winding, sendFrontFace); }
void setCulledFace(GLenum face) { set(gState.culledFace, face, sendCulledFace); }
void setFrontPolygonMode(GLenum mode) { set(gState.frontPolygonMode, mode, sendFrontPolygonMode); }
void setTextureMode(GLenum mode) { set(gState.textureMode, mode, sendTextureMode); }
void bindTexture2D(GLuint name) { set(gState.texture2D, name, sendTexture2D); }
void setColour(const float rgba[4]) { set(gState.colour, colourOf(rgba), sendColour); }

void setTrackedMaterial(const float diffuse[4], const float specular[4], float shininess) {
  const cColour wantedDiffuse = colourOf(diffuse);
  flushTrackedState();
  cTrackedMaterial& m = gState.material;
  // Colour tracking leaves specular and shininess alone: they are sent on their own.
  set(m.specular, colourOf(specular), sendSpecular);
  set(m.shininess, shininess, sendShininess);
  flush(m.specular, sendSpecular);
  flush(m.shininess, sendShininess);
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
