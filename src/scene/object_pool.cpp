// Objects in the engine's object pool: creation loads the model by name, deletion releases
// everything the object owns.
#include <atomic>

#include "core/pools.h"
#include "render/textures.h"
#include "scene/lights.h"
#include "scene/model_file.h"
#include "scene/object.h"

namespace {

// A loaded program can be given to several objects; it is deleted with the last of them, so
// the deleted object gives up the ones another object still uses.
void giveUpSharedPrograms(const cEngine& engine, cObject& deleted) {
  for (int32_t cObject::*field : {&cObject::vertexProgram, &cObject::fragmentProgram, &cObject::glslProgram}) {
    const int32_t program = deleted.*field;
    const bool held = field == &cObject::glslProgram ? program > 0 : program != -1;
    if (!held) continue;
    for (int position = 0; position < engine.objectCount; ++position) {
      const cObject* other = objectAt(engine, position);
      if (other && other != &deleted && other->*field == program) {
        deleted.*field = -1;
        break;
      }
    }
  }
}

// A light following the deleted object stays where it is, and must not follow whatever object
// takes the position next.
void freeFollowingLights(cEngine& engine, int position) {
  for (int slot = 0; slot < engine.lightCount; ++slot) {
    cLight* light = lightAt(engine, slot);
    if (light && light->object == position) attachLight(*light, -1);
  }
}

}  // namespace

cObject* objectAt(const cEngine& engine, int position) {
  return kindAt<cObject>(engine, PoolKind::Object, position);
}

uint32_t newObjectSerial() {
  static std::atomic<uint32_t> last{0};  // every cObject record takes one where it is made
  return ++last;
}

uint32_t creationSerialAt(const cEngine& engine, int position) {
  const cObject* object = objectAt(engine, position);
  return object ? object->creationSerial : 0;
}

cObject* heldObject(const cEngine& engine, int position, uint32_t& kept) {
  cObject* object = objectAt(engine, position);
  if (!object) return nullptr;
  if (kept == 0) kept = object->creationSerial;
  return object->creationSerial == kept ? object : nullptr;
}

int createObject(cEngine& engine, const char* name) {
  const int position = firstFreePosition(engine, PoolKind::Object);
  if (position < 0) return -1;
  cObject* object = new cObject;
  object->engine = &engine;
  object->drawMode = GLenum(engine.drawMode);
  object->serial = newObjectSerial();
  occupyPosition(engine, PoolKind::Object, position, object);
  loadModel(*object, name);
  return position;
}

int deleteObject(cEngine& engine, int position) {
  if (cObject* object = objectAt(engine, position)) {
    object->active = 0;
    giveUpSharedPrograms(engine, *object);
    freeFollowingLights(engine, position);
    if (object->cubeMap > 0) deleteTexture(engine, object->cubeMap);  // loaded for this object alone
    destroyObject(*object);
    delete object;
  }
  vacatePosition(engine, PoolKind::Object, position);
  return 1;
}
