// Calls that go up the layers. A lower layer that must reach code above it calls through one of
// these records; the upper layer fills the record in when it starts, so no include points upward
// (docs/architecture.md). Each record says who installs it. An unset hook is not called.
#pragma once

#include "core/engine.h"

struct cObject;

// The frame's scene passes, for effects and the baker that draw the scene again into a target of
// their own. Installed by the application at start-up (app/frame_passes.h).
struct cScenePassHooks {
  void (*drawOpaquePass)(cEngine& engine) = nullptr;
  void (*drawTransparentPass)(cEngine& engine) = nullptr;
};
extern cScenePassHooks gScenePassHooks;

// Draws the opaque then the transparent pass with the current view.
void drawScenePasses(cEngine& engine);

// What the scene asks of the physics for an object that carries a rigid body: its pose before it
// is drawn, and its release when the object goes. Installed by the physics with its world
// (physics/physics.h); no object has a body before that.
struct cRigidBodyHooks {
  void (*syncObjectFromBody)(cObject& object) = nullptr;
  void (*releaseRigidBody)(cObject& object) = nullptr;
};
extern cRigidBodyHooks gRigidBodyHooks;
