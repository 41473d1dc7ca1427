// The camera is the view transform kept in the engine: placement by commands, the orbit around
// the world origin, and the view-changed mark that every change of the view sets.
#pragma once

#include "app/engine.h"

// Sets viewChanged and the re-evaluation flag of every object.
void markViewChanged(cEngine& engine);

// Camera placement in command coordinates: x and y are stored negated, z as given.
void setCameraPosition(cEngine& engine, float x, float y, float z);
void setCameraRotation(cEngine& engine, float x, float y, float z);

// Orbit about the world origin at the camera's current distance, facing the origin.
void spinOrbit(cEngine& engine, float deltaYaw, float deltaPitch);
void setOrbit(cEngine& engine, float yaw, float pitch);
