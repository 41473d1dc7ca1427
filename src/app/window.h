// The window and its GL context: creation with the pixel format the engine needs, the initial
// GL state, extension detection and capability flags, and the projection, viewport and fog
// operations that start-up, resizing and scene commands share.
#pragma once

#include <cstdint>

#include "app/engine.h"

struct cWindowGeometry {
  int16_t top = 140;
  int16_t left = 360;
  int16_t height = 800;
  int16_t width = 1200;
};

// Returns 1 with the context current on this thread, 0 when the window or context cannot be made.
int createWindowAndContext(cEngine& engine, const cWindowGeometry& geometry);
void destroyWindowAndContext(cEngine& engine);

// Reads the context's extension string and applies it.
int detectExtensions(cEngine& engine);
// Resolves entry points and settles the capability flags for a given extension string.
int detectExtensionsFrom(cEngine& engine, const char* extensions);
// Renderers whose anisotropic filtering the engine does not start with.
bool anisotropyTooCostlyOn(const char* renderer);
// Shadow volumes and CSG count in the stencil buffer: a context with no stencil bits switches
// `stencilEffects` off and says so in the log.
void applyStencilBits(cEngine& engine, int bits);

void setProjection(cEngine& engine, float nearDistance, float farDistance, float fieldOfView);
// width or height below 0: take the window's client size (kept as is in full screen);
// aspect 0: viewWidth / viewHeight.
void resizeView(cEngine& engine, int width, int height, float aspect);
int applyFog(cEngine& engine);
void setFogColor(cEngine& engine, float red, float green, float blue);
void setClearColor(cEngine& engine, float red, float green, float blue, float alpha);
