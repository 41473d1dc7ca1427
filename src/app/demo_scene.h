// The built-in scene the program shows when started without --no-demo: a sky cube around the
// camera, one light far out with its star flare and smoke, 64 asteroids bouncing weightless
// inside an invisible box, and light scattering towards the light. The camera orbits on drag.
#pragma once

#include "core/engine.h"

// Builds the scene straight into the engine, in a fixed order. Asteroid placement and impulses
// come from the C random generator, so a fixed --seed repeats the field. Missing data files
// leave empty objects and texture 0.
void buildDemoScene(cEngine& engine);

// The asteroids' and walls' object positions on a fresh engine.
constexpr int kDemoAsteroidCount = 64;
constexpr int kDemoFirstAsteroid = 1;
constexpr int kDemoFirstWall = kDemoFirstAsteroid + kDemoAsteroidCount;
constexpr int kDemoWallCount = 6;
