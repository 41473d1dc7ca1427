// The frame's passes, apart from the loop that schedules them: the update of the animated
// entities, the pre-passes before the back buffer is cleared, the opaque and transparent passes
// and the final passes before the overlays (the view set-up between them is scene/view.h).
// Effects that draw the scene again (render-to-texture views, scattering sources, bakes) reach
// the scene passes through the hooks start-up installs (core/hooks.h).
#pragma once

#include "core/engine.h"

// Steps the animated entities in their fixed order: keyframers, water, fluid, texgfx, deform.
void updateEntities(cEngine& engine);

// Everything drawn before the back buffer is cleared for the frame (off-screen sources).
void drawPrePasses(cEngine& engine);
// After the clear, before the view set-up: effects that draw into the fresh back buffer first.
void drawAfterClearPasses(cEngine& engine);

void drawOpaquePass(cEngine& engine);
void drawTransparentPass(cEngine& engine);

// The effects' composites over the finished scene, before the overlays and the fade.
void drawFinalPasses(cEngine& engine);
// After the buffer swap: effects that keep state from one frame to the next.
void afterSwapPasses(cEngine& engine);
