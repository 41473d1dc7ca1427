// The full-screen fade: a quad in one colour drawn over the finished frame, its alpha moving by a
// fixed step about every 20 ms until it leaves the open range (0, 1). Only one fade runs at a time.
#pragma once

#include "core/engine.h"

constexpr uint32_t kFadeStepTicks = 10;  // a step waits until nowTick passes fadeTick + this

// Starts a fade when none runs (nothing is drawn then). While one runs, draws the quad and
// advances it when due; the numbers are then ignored, so a second fade never restarts the first.
// Leaves blending off, depth test on, texturing off and the front face clockwise.
void screenFade(cEngine& engine, float red, float green, float blue, float alpha, float step);

// The present step's call: draws and advances the running fade, if any.
void drawScreenFade(cEngine& engine);
