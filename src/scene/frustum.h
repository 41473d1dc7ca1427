// The six view-frustum planes, derived from the current matrices at every view set-up, and the
// point and box tests against them. Planes are unnormalised: only the sign is used.
#pragma once

#include "core/engine.h"

// Plane order: right, left, bottom, top, far, near.
void frustumFromMatrices(const double projection[16], const double modelview[16], float planes[24]);

// Reads GL's projection and modelview matrices into the engine's frustum.
void extractFrustum(cEngine& engine);

// Strictly inside every plane (a point on a plane is outside).
bool pointInFrustum(const float planes[24], const float point[3]);
// False when some plane has all eight corners on or outside it.
bool boxInFrustum(const float planes[24], const float corners[8][3]);
