// The engine's one Bullet dynamics world and the rigid bodies of scene objects: world set-up and
// teardown, one bounded step per main-loop pass, bodies built from an object's box or hull, and
// the read-back of a dynamic body's pose into its object just before the object is drawn.
#pragma once

#include <cstdint>

#include "core/engine.h"

struct cObject;

// Collision shapes a body can have.
enum RigidShape : int {
  kRigidBox = 1,         // box from the object's local bounding box, times the scale
  kRigidConvexHull = 4,  // every vertex of every mesh group; the scale is not applied
};

// Creates the collision configuration, dispatcher, broadphase, solver and world, sets gravity and
// installs the rigid-body hooks the scene calls (core/hooks.h).
void initPhysics(cEngine& engine, float gravityX, float gravityY, float gravityZ);
// Advances the world by the engine-clock time since the previous step, at most one 1/60 s sub-step.
void stepPhysics(cEngine& engine);
// Builds shape, motion state and body and adds the body to the world. Returns 0 without a world,
// for an object that already has a body, or for a shape kind other than box and hull (no body).
int createRigidBody(cObject& object, int shapeKind, int mass, float scale);
// A dynamic body's pose into the object: position, model matrix and Z-Y-X angles in degrees.
void syncObjectFromBody(cObject& object);
// Removes the body from the world and frees body, motion state and shape.
void releaseRigidBody(cObject& object);
// Releases every remaining body, then deletes the world objects in reverse order of creation.
void shutdownPhysics(cEngine& engine);

// The step clock in milliseconds (tick counts as doubles); the previous step starts at 0.
struct cPhysicsClock {
  double now = 0.0;
  double prev = 0.0;
};
extern cPhysicsClock gPhysicsClock;

// Seconds from tick `prev` to tick `now` (both 32-bit tick counts held as doubles).
float physicsStepSeconds(double now, double prev);
