// Bullet world and bodies. Every operation returns at once while the engine has no world, so
// that physics is simply off when the world could not be made.
#include "physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "core/engine_clock.h"
#include "core/hooks.h"
#include "scene/object.h"

cPhysicsClock gPhysicsClock;

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kDegreesPerRadian = 57.29577951307855;
constexpr float kFixedStep = 1.0f / 60.0f;

// Half the size of the object's local box along each axis. An object without vertices keeps
// the inverted start box of +-65535; it gets a point-sized box rather than a giant one.
btVector3 halfExtents(const cObject& object) {
  bool hasVertices = false;
  for (const cMeshGroup& group : object.groups) hasVertices = hasVertices || group.vertexCount > 0;
  if (!hasVertices) return btVector3(0, 0, 0);
  float low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) low[axis] = high[axis] = object.boxLocal[0][axis];
  for (const auto& corner : object.boxLocal) {
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::fmin(low[axis], corner[axis]);
      high[axis] = std::fmax(high[axis], corner[axis]);
    }
  }
  return btVector3(std::fabs(high[0] - low[0]) * 0.5f, std::fabs(high[1] - low[1]) * 0.5f,
                   std::fabs(high[2] - low[2]) * 0.5f);
}

btCollisionShape* makeShape(const cObject& object, int shapeKind, float scale) {
  if (shapeKind == kRigidBox) return new btBoxShape(halfExtents(object) * scale);
  if (shapeKind != kRigidConvexHull) return nullptr;
  btConvexHullShape* hull = new btConvexHullShape();
  for (const cMeshGroup& group : object.groups) {
    for (int32_t v = 0; v < group.vertexCount; ++v) {
      const float* p = &group.positions[size_t(v) * 3];
      // Recomputing the hull's bounds after each point would make building it quadratic.
      hull->addPoint(btVector3(p[0], p[1], p[2]), false);
    }
  }
  hull->recalcLocalAabb();
  return hull;
}

// Yaw about Y, pitch about X, roll about Z, composed Ry * Rx * Rz.
btQuaternion startRotation(const float degrees[3]) {
  const double toRadians = kPi / 180.0;
  btQuaternion rotation;
  rotation.setEuler(btScalar(degrees[1] * toRadians), btScalar(degrees[0] * toRadians),
                    btScalar(degrees[2] * toRadians));
  return rotation;
}

void freeBody(btDiscreteDynamicsWorld& world, cObject& object) {
  delete object.physBody->getMotionState();
  world.removeCollisionObject(object.physBody);
  delete object.physBody;
  object.physBody = nullptr;
  delete object.physShape;
  object.physShape = nullptr;
}

// The Z-Y-X angles of a rotation, in degrees.
void eulerZyxDegrees(const btQuaternion& q, float out[3]) {
  const double x = q.x(), y = q.y(), z = q.z(), w = q.w();
  const double aboutZ = std::atan2(2.0 * (x * y + z * w), x * x - y * y - z * z + w * w);
  const double aboutX = std::atan2(2.0 * (y * z + x * w), z * z - (x * x + y * y) + w * w);
  // Rounding can push the sine a hair past 1 at 90 degrees, where asin would give NaN.
  const double sineY = std::fmax(-1.0, std::fmin(1.0, -2.0 * (x * z - y * w)));
  out[0] = float(aboutX * kDegreesPerRadian);
  out[1] = float(std::asin(sineY) * kDegreesPerRadian);
  out[2] = float(aboutZ * kDegreesPerRadian);
}

}  // namespace

float physicsStepSeconds(double now, double prev) {
  // The difference is taken on the 32-bit ticks, so that it stays right across their wrap.
  const uint32_t elapsed = uint32_t(now) - uint32_t(prev);
  return float(double(elapsed) * 0.001);
}

void initPhysics(cEngine& engine, float gravityX, float gravityY, float gravityZ) {
  btDefaultCollisionConstructionInfo info;  // Bullet's standard pools, EPA on
  engine.collisionConfiguration = new btDefaultCollisionConfiguration(info);
  engine.dispatcher = new btCollisionDispatcher(engine.collisionConfiguration);
  engine.broadphase = new btDbvtBroadphase();
  engine.solver = new btSequentialImpulseConstraintSolver();
  engine.dynamicsWorld = new btDiscreteDynamicsWorld(engine.dispatcher, engine.broadphase, engine.solver,
                                                     engine.collisionConfiguration);
  engine.dynamicsWorld->setGravity(btVector3(gravityX, gravityY, gravityZ));
  // The scene reaches the bodies of its objects through these (it sits below the physics).
  gRigidBodyHooks.syncObjectFromBody = syncObjectFromBody;
  gRigidBodyHooks.releaseRigidBody = releaseRigidBody;
}

void stepPhysics(cEngine& engine) {
  if (!engine.dynamicsWorld) return;
  gPhysicsClock.now = double(engineClockNow());
  const float seconds = physicsStepSeconds(gPhysicsClock.now, gPhysicsClock.prev);
  engine.dynamicsWorld->stepSimulation(seconds, 1, kFixedStep);
  gPhysicsClock.prev = gPhysicsClock.now;
}

int createRigidBody(cObject& object, int shapeKind, int mass, float scale) {
  btDiscreteDynamicsWorld* world = object.engine ? object.engine->dynamicsWorld : nullptr;
  if (!world || object.physBody) return 0;
  btCollisionShape* shape = makeShape(object, shapeKind, scale);
  if (!shape) return 0;
  object.physShape = shape;

  const btScalar bodyMass = btScalar(mass);
  btVector3 inertia(0, 0, 0);
  shape->calculateLocalInertia(bodyMass, inertia);
  object.physStatic = mass == 0 ? 1 : 0;

  btTransform start;
  start.setIdentity();
  start.setOrigin(btVector3(object.position[0], object.position[1], object.position[2]));
  start.setRotation(startRotation(object.rotation));
  btDefaultMotionState* motion = new btDefaultMotionState(start);
  btRigidBody::btRigidBodyConstructionInfo info(bodyMass, motion, shape, inertia);
  object.physBody = new btRigidBody(info);
  world->addRigidBody(object.physBody);
  return 1;
}

void syncObjectFromBody(cObject& object) {
  if (object.physStatic != 0 || !object.physBody || !object.engine || !object.engine->dynamicsWorld) return;
  const btTransform& pose = object.physBody->getWorldTransform();
  const btVector3& origin = pose.getOrigin();
  object.position[0] = origin.x();
  object.position[1] = origin.y();
  object.position[2] = origin.z();
  eulerZyxDegrees(pose.getRotation(), object.rotation);
  // The matrix is rebuilt once, after both the origin and the angles are in.
  updateTransform(object);
  object.updateFlag = 1;
}

void releaseRigidBody(cObject& object) {
  btDiscreteDynamicsWorld* world = object.engine ? object.engine->dynamicsWorld : nullptr;
  if (!world || !object.physBody || !object.physShape) return;
  freeBody(*world, object);
}

void shutdownPhysics(cEngine& engine) {
  if (engine.dynamicsWorld) {
    for (int position = 0; position < engine.objectCount; ++position) {
      if (cObject* object = objectAt(engine, position)) releaseRigidBody(*object);
    }
  }
  delete engine.dynamicsWorld;
  engine.dynamicsWorld = nullptr;
  delete engine.solver;
  engine.solver = nullptr;
  delete engine.broadphase;
  engine.broadphase = nullptr;
  delete engine.dispatcher;
  engine.dispatcher = nullptr;
  delete engine.collisionConfiguration;
  engine.collisionConfiguration = nullptr;
}
