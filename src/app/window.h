// The window and its GL context: creation with the pixel format the engine needs, the initial
// GL state, extension detection and capability flags. The projection, viewport and fog that
// start-up sets are scene/view.h.
#pragma once

#include <cstdint>

#include "core/engine.h"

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
