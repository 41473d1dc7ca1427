// Tracked GL state: the switches the frame's passes set for every object, surface and effect
// (capabilities, blend function, depth writes, shading, culling, unit 0's texture and mode,
// colour, material), kept so that a frame sends GL only what changes between its draws.
//
// Between beginStateTracking and endStateTracking the setters only record the wanted value;
// flushTrackedState sends what differs from what GL was last sent, and the passes call it before
// each draw. A switch set and set back between two draws therefore costs nothing, and the
// same value is never sent twice. endStateTracking sends what is still pending. Spans nest: the
// frame is one span, and a pass that tracks on its own (for callers outside a frame) joins it.
// Outside a tracked span the setters go straight to GL.
//
// Draws and clears (glClear obeys the depth mask) must be preceded by a flush. Code inside a span
// that changes tracked state with plain GL calls must flush before and call forgetTrackedState
// after: forgetting drops what was wanted as well as what was sent, so only the settings made
// after it are sent, as they would be without tracking. Unit 0's state (GL_TEXTURE_2D, the
// binding, the texture mode) is sent by a flush, so a flush must happen while unit 0 is the
// active texture unit.
#pragma once

#include <GL/gl.h>

// Tracking is per process: the engine draws with one context on one thread.
void beginStateTracking();
void endStateTracking();
void flushTrackedState();
void forgetTrackedState();
// After glColor calls between glBegin and glEnd: the current colour is the last one given.
void forgetTrackedColour();

// glEnable/glDisable. GL_TEXTURE_2D means unit 0's.
void setCapability(GLenum capability, bool on);
void setBlendFunction(GLenum source, GLenum destination);
void setDepthWrite(bool on);
void setShadeModel(GLenum mode);
// Front face winding, culled face and the front polygon mode, as the mesh passes set them.
void setFrontFace(GLenum winding);
void setCulledFace(GLenum face);
void setFrontPolygonMode(GLenum mode);
// Unit 0's texture environment mode and GL_TEXTURE_2D binding.
void setTextureMode(GLenum mode);
void bindTexture2D(GLuint name);
void setColour(const float rgba[4]);
// Front material under colour tracking of ambient and diffuse: ambient and diffuse become
// `diffuse`, then specular and shininess, and the current colour becomes `diffuse`. Sent at once
// (flushing first), and skipped when tracking knows GL already holds exactly this material.
void setTrackedMaterial(const float diffuse[4], const float specular[4], float shininess);
