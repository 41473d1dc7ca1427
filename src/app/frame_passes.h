// The frame's passes, apart from the loop that schedules them: the update of the animated
// entities, the pre-passes before the back buffer is cleared, the view set-up (mono or one eye
// of side-by-side stereo), the opaque and transparent passes and the final passes before the
// overlays. Effects that draw the scene again (render-to-texture views, scattering sources,
// bakes) re-enter the view set-up and the scene passes from here.
#pragma once

#include "app/engine.h"

// Steps the animated entities in their fixed order: keyframers, water, fluid, texgfx, deform.
void updateEntities(cEngine& engine);

// Everything drawn before the back buffer is cleared for the frame (off-screen sources).
void drawPrePasses(cEngine& engine);
// After the clear, before the view set-up: effects that draw into the fresh back buffer first.
void drawAfterClearPasses(cEngine& engine);

void setupMonoView(cEngine& engine);
void setupFirstEyeView(cEngine& engine);   // right half of the window
void setupSecondEyeView(cEngine& engine);  // left half of the window

void drawOpaquePass(cEngine& engine);
void drawTransparentPass(cEngine& engine);

// The scene once more for an off-screen view (render-to-texture): clears colour, depth and
// stencil of the bound target, sets up the mono view with the current camera fields and draws
// the opaque and transparent passes with the off-screen-pass flag set (no lens-flare ghosts,
// no depth reads).
void drawOffscreenScene(cEngine& engine);

// The effects' composites over the finished scene, before the overlays and the fade.
void drawFinalPasses(cEngine& engine);
// After the buffer swap: effects that keep state from one frame to the next.
void afterSwapPasses(cEngine& engine);
