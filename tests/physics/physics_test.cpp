#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <memory>

#include "physics/physics.h"
#include "platform/platform.h"
#include "scene/geometry.h"
#include "scene/object.h"

namespace {

// A world-owning engine record with no window: physics needs neither GL nor SDL.
class PhysicsTest : public testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<cEngine>();
    initPhysics(*engine, 0.0f, -10.0f, 0.0f);
  }
  void TearDown() override { shutdownPhysics(*engine); }

  // An object whose one group is a box from (-2, -1, -3) to (2, 1, 3): 8 vertices.
  std::unique_ptr<cObject> makeBoxObject() {
    auto object = std::make_unique<cObject>();
    object->engine = engine.get();
    setGroupCount(*object, 1);
    cMeshGroup& group = object->groups[0];
    setVertexCount(group, 8);
    for (int v = 0; v < 8; ++v) {
      group.positions[v * 3 + 0] = (v & 1) ? 2.0f : -2.0f;
      group.positions[v * 3 + 1] = (v & 2) ? 1.0f : -1.0f;
      group.positions[v * 3 + 2] = (v & 4) ? 3.0f : -3.0f;
    }
    computeBoundingBoxes(*object);
    updateTransform(*object);
    return object;
  }

  void stepFixed(int steps) {
    for (int i = 0; i < steps; ++i) engine->dynamicsWorld->stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
  }

  std::unique_ptr<cEngine> engine;
};

TEST_F(PhysicsTest, WorldExistsUntilShutdownAndOperationsWithoutItDoNothing) {
  ASSERT_NE(engine->dynamicsWorld, nullptr);
  EXPECT_NE(engine->collisionConfiguration, nullptr);
  EXPECT_NE(engine->dispatcher, nullptr);
  EXPECT_NE(engine->broadphase, nullptr);
  EXPECT_NE(engine->solver, nullptr);
  EXPECT_FLOAT_EQ(engine->dynamicsWorld->getGravity().y(), -10.0f);

  auto object = makeBoxObject();
  ASSERT_EQ(createRigidBody(*object, kRigidBox, 1, 1.0f), 1);
  shutdownPhysics(*engine);  // with no pool slots, the object's body is the caller's to release
  EXPECT_EQ(engine->dynamicsWorld, nullptr);
  EXPECT_EQ(engine->solver, nullptr);
  EXPECT_EQ(engine->collisionConfiguration, nullptr);
  stepPhysics(*engine);
  auto other = makeBoxObject();
  EXPECT_EQ(createRigidBody(*other, kRigidBox, 1, 1.0f), 0);
  EXPECT_EQ(other->physBody, nullptr);
  // Without a world the body cannot be removed from it; free it by hand for the leak checker.
  delete object->physBody->getMotionState();
  delete object->physBody;
  delete object->physShape;
}

TEST_F(PhysicsTest, ShapesFollowTheBoxOrEveryVertexAndOtherKindsMakeNoBody) {
  auto box = makeBoxObject();
  ASSERT_EQ(createRigidBody(*box, kRigidBox, 0, 2.0f), 1);
  const btVector3 half = static_cast<btBoxShape*>(box->physShape)->getHalfExtentsWithMargin();
  EXPECT_NEAR(half.x(), 4.0f, 1e-4);
  EXPECT_NEAR(half.y(), 2.0f, 1e-4);
  EXPECT_NEAR(half.z(), 6.0f, 1e-4);

  auto hull = makeBoxObject();
  ASSERT_EQ(createRigidBody(*hull, kRigidConvexHull, 1, 2.0f), 1);
  const btConvexHullShape* shape = static_cast<btConvexHullShape*>(hull->physShape);
  EXPECT_EQ(shape->getNumPoints(), 8);
  EXPECT_FLOAT_EQ(shape->getUnscaledPoints()[7].z(), 3.0f) << "the hull is not scaled";

  for (int kind : {0, 2, 3, 5, -1}) {
    auto other = makeBoxObject();
    EXPECT_EQ(createRigidBody(*other, kind, 1, 1.0f), 0) << kind;
    EXPECT_EQ(other->physBody, nullptr);
    EXPECT_EQ(other->physShape, nullptr);
    EXPECT_EQ(other->physStatic, 1);
  }
  EXPECT_EQ(engine->dynamicsWorld->getNumCollisionObjects(), 2);
  releaseRigidBody(*box);
  releaseRigidBody(*hull);
}

TEST_F(PhysicsTest, MassZeroBodiesAndObjectsWithoutABodyAreNeverReadBack) {
  auto still = makeBoxObject();
  ASSERT_EQ(createRigidBody(*still, kRigidBox, 0, 1.0f), 1);
  EXPECT_EQ(still->physStatic, 1);
  auto falling = makeBoxObject();
  falling->position[0] = 50.0f;
  updateTransform(*falling);
  ASSERT_EQ(createRigidBody(*falling, kRigidBox, 1, 1.0f), 1);
  EXPECT_EQ(falling->physStatic, 0);
  auto bodiless = makeBoxObject();

  // A static object moved after its body was made keeps the new place: nothing reads it back.
  still->position[1] = 7.0f;
  bodiless->position[1] = 9.0f;
  stepFixed(30);
  for (cObject* object : {still.get(), falling.get(), bodiless.get()}) syncObjectFromBody(*object);
  EXPECT_EQ(still->position[1], 7.0f);
  EXPECT_EQ(bodiless->position[1], 9.0f);
  EXPECT_LT(falling->position[1], -1.0f) << "gravity pulls the dynamic body down";
  EXPECT_FLOAT_EQ(falling->position[0], 50.0f);
  EXPECT_EQ(falling->modelMatrix[13], falling->position[1]) << "the model matrix follows";
  releaseRigidBody(*still);
  releaseRigidBody(*falling);
}

// A start rotation about one axis reads back as the same angle on that axis only.
TEST_F(PhysicsTest, SingleAxisRotationsReadBackUnchanged) {
  engine->dynamicsWorld->setGravity(btVector3(0, 0, 0));
  const struct {
    float rotation[3];
  } cases[] = {{{90, 0, 0}}, {{0, 45, 0}}, {{0, 0, -30}}, {{-60, 0, 0}}};
  for (const auto& c : cases) {
    auto object = makeBoxObject();
    for (int axis = 0; axis < 3; ++axis) object->rotation[axis] = c.rotation[axis];
    ASSERT_EQ(createRigidBody(*object, kRigidConvexHull, 1, 1.0f), 1);
    stepFixed(1);
    object->rotation[0] = object->rotation[1] = object->rotation[2] = 12345.0f;
    syncObjectFromBody(*object);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(object->rotation[axis], c.rotation[axis], 1e-3)
          << c.rotation[0] << " " << c.rotation[1] << " " << c.rotation[2] << " axis " << axis;
    }
    releaseRigidBody(*object);
  }
}

TEST_F(PhysicsTest, DestroyingAnObjectTakesItsBodyOutOfTheWorld) {
  auto object = makeBoxObject();
  ASSERT_EQ(createRigidBody(*object, kRigidConvexHull, 1, 1.0f), 1);
  auto other = makeBoxObject();
  ASSERT_EQ(createRigidBody(*other, kRigidBox, 0, 1.0f), 1);
  ASSERT_EQ(engine->dynamicsWorld->getNumCollisionObjects(), 2);
  destroyObject(*object);
  EXPECT_EQ(object->physBody, nullptr);
  EXPECT_EQ(object->physShape, nullptr);
  object.reset();
  EXPECT_EQ(engine->dynamicsWorld->getNumCollisionObjects(), 1);
  stepFixed(5);  // under the address sanitizer this would catch a body left behind
  releaseRigidBody(*other);
  EXPECT_EQ(engine->dynamicsWorld->getNumCollisionObjects(), 0);
}

// However long since the previous step, one pass advances the world by one 1/60 s sub-step.
TEST_F(PhysicsTest, AStepAdvancesAtMostOneFixedSubStep) {
  auto object = makeBoxObject();
  ASSERT_EQ(createRigidBody(*object, kRigidBox, 1, 1.0f), 1);
  // Ten seconds ago, as a tick count (it wraps when the process is younger than that).
  gPhysicsClock.prev = double(uint32_t(tickCount() - 10000u));
  stepPhysics(*engine);
  EXPECT_NEAR(object->physBody->getLinearVelocity().y(), -10.0f / 60.0f, 1e-4);
  EXPECT_EQ(gPhysicsClock.prev, gPhysicsClock.now);
  releaseRigidBody(*object);
}

TEST(PhysicsClock, StepTimeIsTheTickDifferenceAcrossTheWrap) {
  const struct {
    double now, prev;
    float seconds;
  } cases[] = {{1500, 0, 1.5f}, {20016, 20000, 0.016f}, {100, 4294967000.0, 0.396f}, {7, 7, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(physicsStepSeconds(c.now, c.prev), c.seconds) << c.now << " " << c.prev;
}

}  // namespace
