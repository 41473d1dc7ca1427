// Objects in the engine's object pool: creation loads the model by name, deletion releases
// everything the object owns.
#include "app/pools.h"
#include "scene/model_file.h"
#include "scene/object.h"

cObject* objectAt(const cEngine& engine, int position) {
  return kindAt<cObject>(engine, PoolKind::Object, position);
}

int createObject(cEngine& engine, const char* name) {
  const int position = firstFreePosition(engine, PoolKind::Object);
  if (position < 0) return -1;
  cObject* object = new cObject;
  object->engine = &engine;
  object->drawMode = GLenum(engine.drawMode);
  occupyPosition(engine, PoolKind::Object, position, object);
  loadModel(*object, name);
  return position;
}

int deleteObject(cEngine& engine, int position) {
  if (cObject* object = objectAt(engine, position)) {
    object->active = 0;
    destroyObject(*object);
    delete object;
  }
  vacatePosition(engine, PoolKind::Object, position);
  return 1;
}
