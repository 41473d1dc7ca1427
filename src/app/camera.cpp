/*
 * Keeps the view transform in the engine: placement by command stores x and y negated, and the
 * orbit puts the camera on a sphere about the origin at its present distance, facing the origin.
 * Every change passes through markViewChanged.
 */
#include "app/camera.h"

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 3.14159265359 / 180.0;

// The distance is read from the current translation before that translation is overwritten, so
// spinning keeps the radius. With yaw 90, pitch 0 and distance 10, the translation becomes about
// (0, 0, -10) and the yaw rotation 0.
void updateOrbit(cEngine& engine) {
  const float* t = engine.viewTranslate;
  engine.orbitDistance = float(std::sqrt(double(t[0]) * t[0] + double(t[1]) * t[1] + double(t[2]) * t[2]));
  const double pitch = engine.orbitPitch * kDegreesToRadians;
  const double yaw = engine.orbitYaw * kDegreesToRadians;
  const double d = engine.orbitDistance;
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
  // Objects take their re-evaluation flag from here once the object kind exists.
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

void spinOrbit(cEngine& engine, float deltaYaw, float deltaPitch) {
  engine.orbitYaw += deltaYaw;
  engine.orbitPitch += deltaPitch;
  updateOrbit(engine);
}

// The stored yaw is offset by 90, so setOrbit(0, p) reaches updateOrbit as yaw 90, which is the
// case traced above.
void setOrbit(cEngine& engine, float yaw, float pitch) {
  engine.orbitYaw = yaw + 90.0f;
  engine.orbitPitch = pitch;
  updateOrbit(engine);
}
