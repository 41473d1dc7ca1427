// The camera is the view transform kept in the engine: placement by commands, the orbit around
// the world origin, and the view-changed mark that every change of the view sets.
#pragma once

#include "core/engine.h"

// Sets viewChanged and the re-evaluation flag of every object.
void markViewChanged(cEngine& engine);

// Camera placement in command coordinates: x and y are stored negated, z as given.
void setCameraPosition(cEngine& engine, float x, float y, float z);
void setCameraRotation(cEngine& engine, float x, float y, float z);

// The home view: where the scene put the camera last (the scene's camera commands and the
// built-in scene call rememberHomeView; keys and the pointer do not), and the home key's way back.
void rememberHomeView(cEngine& engine);
void returnToHomeView(cEngine& engine);

// Orbit about the world origin at the camera's current distance, facing the origin.
void spinOrbit(cEngine& engine, float deltaYaw, float deltaPitch);
void setOrbit(cEngine& engine, float yaw, float pitch);

// The active, visible object whose world box (grown by 1) holds the point under the screen
// centre, or -1.
int pickObject(cEngine& engine);

// Keeps the camera out of the boxes of active, visible mesh groups (each grown by 1). When the
// camera at newTranslation stands inside one, each axis of the step from oldTranslation that
// alone would enter it is undone in newTranslation and 1 is returned; else 0. Translations are
// viewTranslate values (the negated camera position).
int collideCamera(cEngine& engine, float newTranslation[3], const float oldTranslation[3]);
