// The built-in scene, step by step. Everything goes straight to the records: the scene is built
// before the main loop, so no command runner is involved.
#include "app/demo_scene.h"

#include <btBulletDynamicsCommon.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "core/pools.h"
#include "effects/light_scatter.h"
#include "entities/flares.h"
#include "entities/particles.h"
#include "physics/physics.h"
#include "render/textures.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

// The light, its flare and its smoke all stand here (engine coordinates: z already negated).
constexpr float kLightX = 3000.0f, kLightY = 0.0f, kLightZ = -3000.0f;

// rand() folded into [0, range): placement works in float, the push in double.
float randomBelow(float range) { return std::fmod(float(std::rand()), range); }
double randomBelow(double range) { return std::fmod(double(std::rand()), range); }

void setUpCamera(cEngine& engine) {
  engine.moveSpeed = 50.0f;
  engine.turnSpeed = 0.3f;
  engine.keyboardEnabled = 1;
  engine.viewTranslate[0] = -0.0f;
  engine.viewTranslate[1] = -0.0f;
  engine.viewTranslate[2] = -400.0f;
  markViewChanged(engine);
  engine.viewRotate[0] = -0.0f;
  engine.viewRotate[1] = 0.0f;
  engine.viewRotate[2] = 0.0f;
  markViewChanged(engine);
  engine.focus = -2;  // drags orbit the origin
  rememberHomeView(engine);
  const float clear[4] = {0.0f, 0.2f, 0.3f, 1.0f};
  for (int i = 0; i < 4; ++i) engine.clearColor[i] = clear[i];
  glDrawBuffer(GL_BACK);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  if (engine.fogEnabled) applyFog(engine);
  setProjection(engine, engine.nearClip, engine.farClip, 90.0f);
}

void addSkyCube(cEngine& engine) {
  cObject* sky = objectAt(engine, createObject(engine, "cube"));
  if (!sky) return;
  setTextureLayer(*sky, loadTexture(engine, "sky", GL_REPEAT), 0);
  setCullMode(*sky, 1);  // seen from inside
  scaleMesh(*sky, 200.0f, 200.0f, 200.0f);
  sky->fixedMode = 1;    // follows the camera
  setDiffuse(*sky, 1.0f, 1.0f, 1.0f);
  setOpacity(*sky, 0.2f);
  sky->active = 1;
}

void addLight(cEngine& engine) {
  cLight* light = lightAt(engine, createLight(engine));
  if (!light) return;
  setLightDiffuse(*light, 1.0f, 1.0f, 1.0f);
  setLightAmbient(*light, 0.0f, 0.0f, 0.0f);
  setLightSpecular(*light, 0.0f, 0.0f, 0.0f);
  setLightPosition(*light, kLightX, kLightY, -kLightZ, 1.0f);  // stores z negated
  setLightActive(*light, true);
  markViewChanged(engine);
}

void addStarFlare(cEngine& engine) {
  cFlare* flare = flareAt(engine, createFlare(engine));
  if (!flare) return;
  addFlareTexture(*flare, loadTexture(engine, "star", GL_REPEAT));
  flare->position[0] = kLightX;
  flare->position[1] = kLightY;
  flare->position[2] = kLightZ;
  for (float& channel : flare->colour) channel = 1.0f;
  flare->size = 3000.0f;
  flare->occlusion = 1;  // depth-tested
  flare->active = 1;
}

void addSmoke(cEngine& engine) {
  cParticle* smoke = particleAt(engine, createParticle(engine));
  if (!smoke) return;
  setParticleTotal(*smoke, 50);
  smoke->size = 1000.0f;
  smoke->life = 100;
  smoke->depthTest = 1;
  smoke->texture = loadTexture(engine, "smoke", GL_REPEAT);
  smoke->radius = 10.0f;
  setStartColour(*smoke, 0.2f, 0.3f, 0.6f, 1.0f);
  const float endColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) smoke->rgb2[i] = endColour[i];
  smoke->position[0] = kLightX;
  smoke->position[1] = kLightY;
  smoke->position[2] = kLightZ;
  smoke->active = 1;
}

// A weightless, perfectly elastic, frictionless, undamped hull with a random push off-centre.
void giveAsteroidBody(cObject& asteroid) {
  if (!createRigidBody(asteroid, kRigidConvexHull, 1, 1.0f)) return;
  btRigidBody& body = *asteroid.physBody;
  body.setRestitution(1.0f);
  body.setFriction(0.0f);
  body.setDamping(0.0f, 0.0f);
  btVector3 offset, impulse;
  for (int axis = 0; axis < 3; ++axis) offset[axis] = btScalar(randomBelow(22.0) - 10.0);
  for (int axis = 0; axis < 3; ++axis) impulse[axis] = btScalar(randomBelow(1100.0) - 500.0);
  body.applyImpulse(impulse, offset);
}

void addAsteroid(cEngine& engine) {
  cObject* asteroid = objectAt(engine, createObject(engine, "ast1"));
  // Draw the numbers even for a missing object, so the field stays the same for the others.
  const float r1 = randomBelow(1760.0f), r2 = randomBelow(1760.0f), r3 = randomBelow(1760.0f);
  if (!asteroid) return;
  asteroid->position[0] = r3 - 800.0f;
  asteroid->position[1] = r2 - 800.0f;
  asteroid->position[2] = -(r1 - 800.0f);
  updateTransform(*asteroid);
  asteroid->updateFlag = 1;
  setTextureLayer(*asteroid, loadTexture(engine, "ast1", GL_REPEAT), 0);
  scaleMesh(*asteroid, 1.0f, 1.0f, 1.0f);  // refreshes boxes, normals and buffers
  setDiffuse(*asteroid, 1.0f, 1.0f, 1.0f);
  setAmbient(*asteroid, 0.0f, 0.0f, 0.0f);
  setSpecular(*asteroid, 0.0f, 0.0f, 0.0f);
  asteroid->unlit = 0;
  asteroid->active = 1;
  giveAsteroidBody(*asteroid);
}

// Wall i of the closed box of half-size 1000: the floor model moved and turned to each face.
void addWall(cEngine& engine, int i) {
  static const float kPlacement[kDemoWallCount][2][3] = {
      {{0, -1000, -0.0f}, {0, 0, -0.0f}},  {{-1000, 0, -0.0f}, {0, 0, -90}},
      {{0, 0, -1000}, {90, 0, -0.0f}},     {{1000, 0, -0.0f}, {0, 0, 90}},
      {{0, 0, 1000}, {-90, 0, -0.0f}},     {{0, 1000, -0.0f}, {180, 0, -0.0f}},
  };
  cObject* wall = objectAt(engine, createObject(engine, "floor"));
  if (!wall) return;
  for (int axis = 0; axis < 3; ++axis) wall->position[axis] = kPlacement[i][0][axis];
  updateTransform(*wall);
  wall->updateFlag = 1;
  for (int axis = 0; axis < 3; ++axis) wall->rotation[axis] = kPlacement[i][1][axis];
  updateTransform(*wall);
  wall->updateFlag = 1;
  scaleMesh(*wall, 1.0f, 1.0f, 1.0f);
  for (cMeshGroup& group : wall->groups) {
    for (cSurface& surface : group.surfaces) {
      for (int c = 0; c < 3; ++c) {
        surface.ambient[c] = 0.5f;
        surface.specular[c] = 1.0f;
      }
      surface.shininess = 1.0f;
    }
  }
  wall->active = 0;  // never drawn, only collided with
  wall->unlit = 1;
  if (createRigidBody(*wall, kRigidBox, 0, 1.0f)) wall->physBody->setRestitution(1.0f);
}

void addLightScattering(cEngine& engine) {
  if (engine.slots[kScatterSlot]) return;
  cLightScatter* scatter = createLightScatter(engine);
  if (!scatter) return;
  scatter->active = 1;
  scatter->exposure = 0.003f;
  scatter->decay = 1.0f;
  scatter->density = 0.8f;
  scatter->weight = 8.0f;
}

}  // namespace

void buildDemoScene(cEngine& engine) {
  setUpCamera(engine);
  addSkyCube(engine);
  addLight(engine);
  addStarFlare(engine);
  addSmoke(engine);
  for (int i = 0; i < kDemoAsteroidCount; ++i) addAsteroid(engine);
  for (int i = 0; i < kDemoWallCount; ++i) addWall(engine, i);
  if (engine.dynamicsWorld) engine.dynamicsWorld->setGravity(btVector3(0, 0, 0));
  addLightScattering(engine);
}
