// The view: the projection, viewport and fog kept in the engine's fields, and the view set-up
// that loads the camera's transform (for the whole window or one eye of side-by-side stereo)
// and derives the frustum planes from it.
#pragma once

#include "core/engine.h"

void setProjection(cEngine& engine, float nearDistance, float farDistance, float fieldOfView);
// width or height below 0: take the window's client size (kept as is in full screen);
// aspect 0: viewWidth / viewHeight.
void resizeView(cEngine& engine, int width, int height, float aspect);
int applyFog(cEngine& engine);
void setFogColor(cEngine& engine, float red, float green, float blue);
void setClearColor(cEngine& engine, float red, float green, float blue, float alpha);

void setupMonoView(cEngine& engine);
void setupFirstEyeView(cEngine& engine);   // right half of the window
void setupSecondEyeView(cEngine& engine);  // left half of the window
