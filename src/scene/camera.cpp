// The camera as the engine keeps it: placement by commands, the orbit around the world origin,
// picking the object under the screen centre and the camera's collision with object boxes.
// Every change of the view goes through markViewChanged, so objects re-run their frustum test.
#include "scene/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/pools.h"
#include "scene/object.h"

namespace {

// Converts the orbit angles, which are kept in degrees, for std::sin and std::cos.
constexpr double kDegreesToRadians = 3.14159265359 / 180.0;

// An axis-aligned box in world space; the empty start box is inverted.
struct cWorldBox {
  // The bounds start inverted, so the first corner within ±65535 on an axis replaces both low and
  // high there.
  float low[3] = {65535.0f, 65535.0f, 65535.0f};
  float high[3] = {-65535.0f, -65535.0f, -65535.0f};
};

// Takes the per-axis minimum and maximum over all eight corners; std::fmin and std::fmax skip a
// NaN coordinate and keep the other value.
cWorldBox boxOfCorners(const float (&corners)[8][3]) {
  cWorldBox box;
  for (const auto& corner : corners) {
    for (int axis = 0; axis < 3; ++axis) {
      box.low[axis] = std::fmin(box.low[axis], corner[axis]);
      box.high[axis] = std::fmax(box.high[axis], corner[axis]);
    }
  }
  return box;
}

// Picking accepts the grown box's faces; the camera may stand on them.
bool insideGrownBox(const cWorldBox& box, const double point[3]) {
  // The comparison is inclusive and runs in double. For a box with low x 0 and high x 10, x = -1
  // or 11 passes and x = -1.0001 fails.
  for (int axis = 0; axis < 3; ++axis) {
    if (point[axis] < box.low[axis] - 1.0 || point[axis] > box.high[axis] + 1.0) return false;
  }
  return true;
}

// Same grown box as insideGrownBox, but strict and in float: a point exactly on a grown face
// counts as outside, so a camera slid onto a face is not caught again.
bool strictlyInsideGrownBox(const cWorldBox& box, float x, float y, float z) {
  const float point[3] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis) {
    if (!(box.low[axis] - 1.0f < point[axis] && point[axis] < box.high[axis] + 1.0f)) return false;
  }
  return true;
}

// Undoes each axis of the step that would, moved alone, enter the box: the camera slides along
// the faces it touches instead of stopping dead.
void slideAlongBox(const cWorldBox& box, const float camera[3], const float old[3], float newTranslation[3],
                   const float oldTranslation[3]) {
  // Each test moves only one axis to the new position and keeps the other two old. Example: box x
  // in [-1,1] grows to (-2,2); old x -5, new x 0, y and z in range, so x is inside and the x step
  // is undone.
  if (strictlyInsideGrownBox(box, camera[0], old[1], old[2])) newTranslation[0] = oldTranslation[0];
  if (strictlyInsideGrownBox(box, old[0], camera[1], old[2])) newTranslation[1] = oldTranslation[1];
  if (strictlyInsideGrownBox(box, old[0], old[1], camera[2])) newTranslation[2] = oldTranslation[2];
}

void updateOrbit(cEngine& engine) {
  const float* t = engine.viewTranslate;
  // The radius is kept from the current translation, so the orbit preserves the camera's distance
  // from the origin.
  engine.orbitDistance = float(std::sqrt(double(t[0]) * t[0] + double(t[1]) * t[1] + double(t[2]) * t[2]));
  const double pitch = engine.orbitPitch * kDegreesToRadians;
  const double yaw = engine.orbitYaw * kDegreesToRadians;
  const double d = engine.orbitDistance;
  // Places the camera on the sphere. Example: yaw 90, pitch 0, d 10 gives a translation of about
  // (0, 0, -10) and viewRotate[1] = 0.
  engine.viewTranslate[0] = float(std::cos(yaw) * std::cos(pitch) * d);
  engine.viewTranslate[1] = float(std::sin(pitch) * d);
  engine.viewTranslate[2] = float(-(std::sin(yaw) * std::cos(pitch) * d));
  engine.viewRotate[0] = -engine.orbitPitch;
  engine.viewRotate[1] = 90.0f - engine.orbitYaw;
  engine.viewRotate[2] = 0.0f;
  markViewChanged(engine);
}

}  // namespace

void markViewChanged(cEngine& engine) {
  engine.viewChanged = 1;
  // Empty object slots are skipped; every other object re-runs its visibility test on the next
  // frame.
  for (int i = 0; i < engine.objectCount; ++i) {
    if (cObject* object = objectAt(engine, i)) object->updateFlag = 1;
  }
}

void setCameraPosition(cEngine& engine, float x, float y, float z) {
  engine.viewTranslate[0] = -x;
  engine.viewTranslate[1] = -y;
  engine.viewTranslate[2] = z;
  markViewChanged(engine);
}

void setCameraRotation(cEngine& engine, float x, float y, float z) {
  engine.viewRotate[0] = -x;
  engine.viewRotate[1] = y;
  engine.viewRotate[2] = z;
  markViewChanged(engine);
}

// Orbit angles and distance are saved with the transform, so spinning after returnToHomeView
// continues from the saved orbit.
void rememberHomeView(cEngine& engine) {
  cHomeView& home = engine.homeView;
  std::copy(engine.viewTranslate, engine.viewTranslate + 3, home.translate);
  std::copy(engine.viewRotate, engine.viewRotate + 3, home.rotate);
  home.orbitPitch = engine.orbitPitch;
  home.orbitYaw = engine.orbitYaw;
  home.orbitDistance = engine.orbitDistance;
}

void returnToHomeView(cEngine& engine) {
  const cHomeView& home = engine.homeView;
  std::copy(home.translate, home.translate + 3, engine.viewTranslate);
  std::copy(home.rotate, home.rotate + 3, engine.viewRotate);
  engine.orbitPitch = home.orbitPitch;
  engine.orbitYaw = home.orbitYaw;
  engine.orbitDistance = home.orbitDistance;
  markViewChanged(engine);
}

void spinOrbit(cEngine& engine, float deltaYaw, float deltaPitch) {
  engine.orbitYaw += deltaYaw;
  engine.orbitPitch += deltaPitch;
  updateOrbit(engine);
}

void setOrbit(cEngine& engine, float yaw, float pitch) {
  // The 90 offset means yaw 0 gives orbitYaw 90 and viewRotate[1] = 0.
  engine.orbitYaw = yaw + 90.0f;
  engine.orbitPitch = pitch;
  updateOrbit(engine);
}

int pickObject(cEngine& engine) {
  double modelview[16], projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  float depth = 1.0f;
  // Reads the depth of the single centre pixel from the current depth buffer. The result is
  // meaningful only while the scene's depth and matrices are still current.
  glReadPixels(engine.viewWidth / 2, engine.viewHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  double w[3];
  gluUnProject(engine.viewWidth * 0.5, engine.viewHeight * 0.5, depth, modelview, projection, engine.viewport, &w[0],
               &w[1], &w[2]);
  // Objects are tested in index order, so where boxes overlap the lowest index wins.
  for (int i = 0; i < engine.objectCount; ++i) {
    const cObject* object = objectAt(engine, i);
    if (!object || !object->active || !object->visible) continue;
    if (insideGrownBox(boxOfCorners(object->boxWorld), w)) return i;
  }
  return -1;
}

int collideCamera(cEngine& engine, float newTranslation[3], const float oldTranslation[3]) {
  // Translations are negated into camera positions so they can be compared with world-space boxes.
  const float camera[3] = {-newTranslation[0], -newTranslation[1], -newTranslation[2]};
  const float old[3] = {-oldTranslation[0], -oldTranslation[1], -oldTranslation[2]};
  for (int i = 0; i < engine.objectCount; ++i) {
    const cObject* object = objectAt(engine, i);
    if (!object || !object->active || !object->visible) continue;
    for (const cMeshGroup& group : object->groups) {
      if (!group.visible) continue;
      const cWorldBox box = boxOfCorners(group.boxWorld);
      if (!strictlyInsideGrownBox(box, camera[0], camera[1], camera[2])) continue;
      // Only the first box hit is considered.
      slideAlongBox(box, camera, old, newTranslation, oldTranslation);
      return 1;
    }
  }
  return 0;
}
