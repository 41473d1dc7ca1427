// Lights in the light pool: creation and deletion keep the GL light of a position fixed, the
// per-frame update re-sends positions under the frame's modelview, and the kind-6 command table
// maps command words onto the setters and onto the spot values GL keeps for us.
#include "scene/lights.h"

#include "core/number.h"
#include "core/pools.h"
#include "scene/camera.h"
#include "scene/object.h"

namespace {

using LightCommand = void (*)(cLight& light, const cCommandValues& values);

// GL's own values for what the record does not store, so that a light created in a reused
// position does not inherit the spot and attenuation of the light deleted before it.
void resetSpotAndAttenuation(GLenum glLight) {
  static const float kDirection[3] = {0.0f, 0.0f, -1.0f};
  glLightf(glLight, GL_SPOT_EXPONENT, 0.0f);
  glLightf(glLight, GL_SPOT_CUTOFF, 180.0f);
  glLightf(glLight, GL_CONSTANT_ATTENUATION, 1.0f);
  glLightfv(glLight, GL_SPOT_DIRECTION, kDirection);
}

void sendLight(const cLight& light) {
  glLightfv(light.glLight, GL_AMBIENT, light.ambient);
  glLightfv(light.glLight, GL_DIFFUSE, light.diffuse);
  glLightfv(light.glLight, GL_SPECULAR, light.specular);
  glLightfv(light.glLight, GL_POSITION, light.glPosition);
}

// Stores and sends a position already in the engine's coordinates.
void placeLight(cLight& light, float x, float y, float z, float w) {
  const bool changed = x != light.position[0] || y != light.position[1] || z != light.position[2];
  light.position[0] = x;
  light.position[1] = y;
  light.position[2] = z;
  light.glPosition[0] = x;
  light.glPosition[1] = y;
  light.glPosition[2] = z;
  light.glPosition[3] = w;
  glLightfv(light.glLight, GL_POSITION, light.glPosition);
  if (changed) markViewChanged(*light.engine);
}

void storeColour(float (&colour)[4], GLenum glLight, GLenum which, float r, float g, float b) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = 1.0f;
  glLightfv(glLight, which, colour);
}

// An attached light takes its object's place while the object is drawn. Otherwise (the object
// hidden, inactive or deleted) it stays where it was in the world: its last position is sent
// again under this frame's modelview, as a free light's is.
void followObject(cLight& light) {
  const cObject* object = objectAt(*light.engine, light.object);
  if (!object || !object->visible || !object->active) {
    glLightfv(light.glLight, GL_POSITION, light.glPosition);
    return;
  }
  placeLight(light, object->position[0], object->position[1], object->position[2], 1.0f);
  bool turned = false;
  for (int i = 0; i < 3; ++i) {
    turned = turned || light.rotation[i] != object->rotation[i];
    light.rotation[i] = object->rotation[i];
  }
  if (turned) markViewChanged(*light.engine);
}

// ---- command handlers: A1..A4 are values.args[0..3] ----

void commandActive(cLight& light, const cCommandValues& v) { setLightActive(light, v.args[0] != 0.0f); }

void commandDiffuse(cLight& light, const cCommandValues& v) {
  setLightDiffuse(light, v.args[0], v.args[1], v.args[2]);
}

void commandAmbient(cLight& light, const cCommandValues& v) {
  setLightAmbient(light, v.args[0], v.args[1], v.args[2]);
}

void commandSpecular(cLight& light, const cCommandValues& v) {
  setLightSpecular(light, v.args[0], v.args[1], v.args[2]);
}

void commandPosition(cLight& light, const cCommandValues& v) {
  setLightPosition(light, v.args[0], v.args[1], v.args[2], 1.0f);
}

void commandObject(cLight& light, const cCommandValues& v) { attachLight(light, toInt(v.args[0])); }

// GL checks the ranges of the spot values itself and ignores values outside them.
void commandExponent(cLight& light, const cCommandValues& v) {
  glLightf(light.glLight, GL_SPOT_EXPONENT, v.args[0]);
}

void commandCutoff(cLight& light, const cCommandValues& v) { glLightf(light.glLight, GL_SPOT_CUTOFF, v.args[0]); }

void commandAttenuation(cLight& light, const cCommandValues& v) {
  glLightf(light.glLight, GL_CONSTANT_ATTENUATION, v.args[0]);
}

void commandDirection(cLight& light, const cCommandValues& v) {
  const float direction[3] = {v.args[0], v.args[1], v.args[2]};
  glLightfv(light.glLight, GL_SPOT_DIRECTION, direction);
}

const cCommandWord<LightCommand> kLightCommands[] = {
    {"active", commandActive},
    {"diffuse", commandDiffuse},
    {"ambient", commandAmbient},
    {"specular", commandSpecular},
    {"position", commandPosition},
    {"object", commandObject},
    {"exponent", commandExponent},
    {"cutoff", commandCutoff},
    {"attenuation", commandAttenuation},
    {"direction", commandDirection},
};

}  // namespace

// ---- lifetime ----

cLight* lightAt(const cEngine& engine, int position) { return kindAt<cLight>(engine, PoolKind::Light, position); }

int createLight(cEngine& engine) {
  const int position = firstFreePosition(engine, PoolKind::Light);
  if (position < 0) return -1;
  cLight* light = new cLight;
  light->engine = &engine;
  light->glLight = GLenum(GL_LIGHT0 + position);
  sendLight(*light);
  resetSpotAndAttenuation(light->glLight);
  glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
  occupyPosition(engine, PoolKind::Light, position, light);
  return position;
}

int deleteLight(cEngine& engine, int position) {
  if (cLight* light = lightAt(engine, position)) {
    light->active = 0;
    glDisable(light->glLight);
    delete light;
  }
  vacatePosition(engine, PoolKind::Light, position);
  return 1;
}

void deleteAllLights(cEngine& engine) {
  for (int position = 0; position < poolRange(PoolKind::Light).capacity; ++position) {
    deleteLight(engine, position);
  }
}

// ---- settings ----

void setLightPosition(cLight& light, float x, float y, float z, float w) {
  placeLight(light, x, y, light.object == -1 ? -z : z, w);
}

void setLightActive(cLight& light, bool on) {
  light.active = on ? 1 : 0;
  if (on) {
    glEnable(light.glLight);
  } else {
    glDisable(light.glLight);
  }
  markViewChanged(*light.engine);
}

void setLightDiffuse(cLight& light, float r, float g, float b) {
  storeColour(light.diffuse, light.glLight, GL_DIFFUSE, r, g, b);
}

void setLightAmbient(cLight& light, float r, float g, float b) {
  storeColour(light.ambient, light.glLight, GL_AMBIENT, r, g, b);
}

void setLightSpecular(cLight& light, float r, float g, float b) {
  storeColour(light.specular, light.glLight, GL_SPECULAR, r, g, b);
}

void attachLight(cLight& light, int objectPosition) { light.object = objectPosition < 0 ? -1 : objectPosition; }

// ---- per frame ----

void updateLight(cLight& light) {
  if (light.object == -1) {
    glLightfv(light.glLight, GL_POSITION, light.glPosition);
  } else {
    followObject(light);
  }
}

void updateLights(cEngine& engine) {
  for (int position = 0; position < engine.lightCount; ++position) {
    if (cLight* light = lightAt(engine, position)) updateLight(*light);
  }
}

// ---- commands ----

int lightCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                  int32_t& result) {
  result = 0;
  const cCommandWord<LightCommand>* row = findCommandWord(kLightCommands, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<cLight*>(target.entity), values);
  return 0;
}

cCommandWordList lightCommandWords() { return commandWordList(kLightCommands); }
