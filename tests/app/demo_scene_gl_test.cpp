// The built-in scene on the shared headless engine: what it creates, that a seed repeats it,
// that it builds without data, and that its asteroids keep bouncing inside their box.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/demo_scene.h"
#include "commands/lifecycle_commands.h"
#include "effects/light_scatter.h"
#include "entities/flares.h"
#include "entities/particles.h"
#include "render/textures.h"
#include "scene/lights.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

// Each test builds the scene on the shared engine, so everything the scene changes must be undone
// in TearDown for the tests that follow.
struct DemoSceneGlTest : ::testing::Test {
  cEngine& e = glEngine();
  // A whole engine used only as storage for the few view fields that copyView moves.
  cEngine saved;  // the settings the scene changes, put back afterwards
  char savedDataPath[kPathSize] = {};

  void SetUp() override {
    // An empty texture table, as at start-up, with the font holding entry 0 ("no texture").
    deleteAllEntities();
    deleteAllTextures(e);
    // The data path is saved before it is pointed at the build's generated Data/ directory, and
    // TearDown puts it back.
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    std::snprintf(e.dataPath, kPathSize, "%s/Data/", KALVERO_BINARY_DIR);
    loadTexture(e, "font", GL_REPEAT);
    // Taken after the font load and before any buildDemoScene, so these are the settings the tests
    // started with.
    copyView(e, saved);
  }

  void TearDown() override {
    deleteAllEntities();
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    copyView(saved, e);
    // Restoring the fields does not reach GL, so the clear colour and projection are pushed again
    // from the restored values.
    glClearColor(e.clearColor[0], e.clearColor[1], e.clearColor[2], e.clearColor[3]);
    setProjection(e, e.nearClip, e.farClip, e.fov);
    // The scene turns gravity off (its length is zero in the first test), so it is set back to (0,
    // -10, 0) here.
    e.dynamicsWorld->setGravity(btVector3(0, -10, 0));
  }

  static void copyView(const cEngine& from, cEngine& to) {
    to.moveSpeed = from.moveSpeed;
    to.turnSpeed = from.turnSpeed;
    to.focus = from.focus;
    to.fov = from.fov;
    std::memcpy(to.viewTranslate, from.viewTranslate, sizeof to.viewTranslate);
    std::memcpy(to.viewRotate, from.viewRotate, sizeof to.viewRotate);
    std::memcpy(to.clearColor, from.clearColor, sizeof to.clearColor);
  }

  // Coordinates are flattened x, y, z per asteroid in index order, so two results are equal only
  // when every coordinate matches exactly.
  std::vector<float> asteroidPositions() const {
    std::vector<float> positions;
    for (int i = 0; i < kDemoAsteroidCount; ++i) {
      const cObject* asteroid = objectAt(e, kDemoFirstAsteroid + i);
      positions.insert(positions.end(), asteroid->position, asteroid->position + 3);
    }
    return positions;
  }
};

TEST_F(DemoSceneGlTest, BuildsEveryEntityAndTheOrbitingCamera) {
  buildDemoScene(e);
  EXPECT_EQ(e.objectCount, 71);
  EXPECT_EQ(e.lightCount, 1);
  EXPECT_EQ(e.flareCount, 1);
  EXPECT_EQ(e.particleCount, 1);
  ASSERT_NE(lightScatter(e), nullptr);
  EXPECT_EQ(lightScatter(e)->active, 1);
  EXPECT_EQ(lightScatter(e)->weight, 8.0f);

  // The camera starts 400 units back on z, and focus is set to -2.
  EXPECT_EQ(e.viewTranslate[2], -400.0f);
  EXPECT_EQ(e.focus, -2);
  EXPECT_EQ(e.fov, 90.0f);

  const cObject* sky = objectAt(e, 0);
  EXPECT_EQ(sky->fixedMode, 1);
  EXPECT_TRUE(sky->transparent);
  EXPECT_NE(sky->groups.at(0).surfaces.at(0).baseTexture, 0) << "the sky image exists in Data";
  EXPECT_EQ(lightAt(e, 0)->position[2], -3000.0f);
  EXPECT_EQ(flareAt(e, 0)->size, 3000.0f);
  EXPECT_EQ(particleAt(e, 0)->total, 50);

  for (int i = 0; i < kDemoAsteroidCount; ++i) {
    const cObject* asteroid = objectAt(e, kDemoFirstAsteroid + i);
    ASSERT_NE(asteroid->physBody, nullptr);
    EXPECT_EQ(asteroid->physStatic, 0);
    EXPECT_EQ(asteroid->active, 1);
    for (int axis = 0; axis < 3; ++axis) {
      // z is negated before the bounds, so along z the check is -960 < z <= 800, while x and y
      // must lie in -800 <= p < 960.
      const float p = axis == 2 ? -asteroid->position[axis] : asteroid->position[axis];
      EXPECT_GE(p, -800.0f);
      EXPECT_LT(p, 960.0f);
    }
  }
  for (int i = 0; i < kDemoWallCount; ++i) {
    const cObject* wall = objectAt(e, kDemoFirstWall + i);
    ASSERT_NE(wall->physBody, nullptr);
    EXPECT_EQ(wall->physStatic, 1);
    // Walls take part in collisions through static bodies yet are not active objects.
    EXPECT_EQ(wall->active, 0);
  }
  EXPECT_EQ(e.dynamicsWorld->getGravity().length(), 0.0f);
  // The world holds one body fewer than there are objects.
  EXPECT_EQ(e.dynamicsWorld->getNumCollisionObjects(), 70);
}

TEST_F(DemoSceneGlTest, TheSeedRepeatsTheAsteroidField) {
  // buildDemoScene draws from rand, so reseeding with 3 must give the same field, and seed 4 a
  // different one.
  std::srand(3);
  buildDemoScene(e);
  const std::vector<float> first = asteroidPositions();
  deleteAllEntities();
  // If bodies stayed in the world after delete-all, the second build would start with stale bodies
  // still colliding.
  EXPECT_EQ(e.dynamicsWorld->getNumCollisionObjects(), 0) << "delete-all takes the bodies out";
  std::srand(3);
  buildDemoScene(e);
  EXPECT_EQ(asteroidPositions(), first);
  deleteAllEntities();
  std::srand(4);
  buildDemoScene(e);
  EXPECT_NE(asteroidPositions(), first);
}

TEST_F(DemoSceneGlTest, BuildsWithoutDataFiles) {
  const std::string empty = scratchPath("demo_without_data") + "/";
  std::filesystem::create_directories(empty);
  // An empty scratch directory: no model, texture or image files exist, so every object keeps no
  // groups and every texture index is 0.
  std::snprintf(e.dataPath, kPathSize, "%s", empty.c_str());
  buildDemoScene(e);
  EXPECT_EQ(e.objectCount, 71);
  EXPECT_EQ(e.flareCount, 1);
  EXPECT_EQ(e.particleCount, 1);
  for (int i = 0; i < e.objectCount; ++i) EXPECT_TRUE(objectAt(e, i)->groups.empty()) << i;
  EXPECT_EQ(particleAt(e, 0)->texture, 0);
  EXPECT_EQ(flareAt(e, 0)->textures[0], 0);
  // Empty objects get point-sized bodies: stepping must neither blow up nor move the walls.
  for (int step = 0; step < 120; ++step) e.dynamicsWorld->stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
  for (int i = 0; i < kDemoAsteroidCount; ++i) {
    const btVector3 p = objectAt(e, kDemoFirstAsteroid + i)->physBody->getWorldTransform().getOrigin();
    // Only finiteness is checked; a NaN or infinite origin would show the point-sized bodies
    // blowing up.
    EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z())) << i;
  }
}

// Ten minutes of simulated time at the fixed 1/60 s step: every asteroid stays inside the walls
// and keeps moving, and the field never gains energy (which would end in tunnelling). Bullet's
// solver does lose some in each contact, so the field slows down over the run.
TEST_F(DemoSceneGlTest, AsteroidsKeepBouncingInsideTheBoxForTenMinutes) {
  std::srand(3);
  buildDemoScene(e);
  // Kinetic energy summed over the asteroids: translational 0.5 v² / invMass plus 0.5 ω² /
  // invInertia per axis, with axes whose inverse inertia is zero left out to avoid dividing by
  // zero.
  auto kineticEnergy = [&] {
    double sum = 0.0;
    for (int i = 0; i < kDemoAsteroidCount; ++i) {
      const btRigidBody& body = *objectAt(e, kDemoFirstAsteroid + i)->physBody;
      const btVector3 spin = body.getAngularVelocity();
      const btVector3 inertia = body.getInvInertiaDiagLocal();
      double turning = 0.0;
      for (int axis = 0; axis < 3; ++axis) {
        if (inertia[axis] > 0) turning += spin[axis] * spin[axis] / inertia[axis];
      }
      sum += 0.5 * body.getLinearVelocity().length2() / body.getInvMass() + 0.5 * turning;
    }
    return sum;
  };
  const double startEnergy = kineticEnergy();
  ASSERT_GT(startEnergy, 0.0);
  // 10 × 60 × 60 = 36000 steps of 1/60 s, i.e. 600 simulated seconds.
  constexpr int kSteps = 10 * 60 * 60;
  double lowest = startEnergy, highest = startEnergy, farthest = 0.0;
  for (int step = 1; step <= kSteps; ++step) {
    e.dynamicsWorld->stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
    // Positions, speeds and energy are checked once per simulated second, 600 times in all.
    if (step % 60 != 0) continue;
    for (int i = 0; i < kDemoAsteroidCount; ++i) {
      const btRigidBody& body = *objectAt(e, kDemoFirstAsteroid + i)->physBody;
      const btVector3 p = body.getWorldTransform().getOrigin().absolute();
      // The largest absolute coordinate: the asteroid must stay inside a cube of half-width 1000
      // around the origin.
      const double reach = std::fmax(p.x(), std::fmax(p.y(), p.z()));
      farthest = std::fmax(farthest, reach);
      ASSERT_LT(reach, 1000.0) << "asteroid " << i << " left at step " << step;
      // Moving slower than one unit a second counts as coming to rest.
      ASSERT_GT(body.getLinearVelocity().length(), 1.0f) << "asteroid " << i << " came to rest at step " << step;
    }
    const double energy = kineticEnergy();
    lowest = std::fmin(lowest, energy);
    highest = std::fmax(highest, energy);
  }
  // The energy may exceed its start value by at most 1%; lowest is only reported.
  EXPECT_LE(highest, startEnergy * 1.01) << "lowest " << lowest;
  std::printf("kinetic energy: start %.0f, range %.0f .. %.0f; farthest centre %.1f\n", startEnergy, lowest,
              highest, farthest);
}

}  // namespace
