// OBJ text from anywhere: every input is a model, and it must be one the engine can draw and
// save: counts matching their arrays, indices inside their group, finite coordinates, one
// texture coordinate per vertex.
#include <cmath>
#include <cstdlib>

#include "scene/obj_import.h"

namespace {

bool drawable(const cObject& object) {
  if (!meshIsConsistent(object) || object.groupCount < 1 || object.groupCount > kMaxObjGroups) return false;
  for (const cMeshGroup& group : object.groups) {
    if (group.texCoordCount != group.vertexCount || group.surfaceCount != 1) return false;
    for (float value : group.positions) {
      if (!std::isfinite(value)) return false;
    }
    for (float value : group.texCoords) {
      if (!std::isfinite(value)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cObject object;
  if (!parseObj(reinterpret_cast<const char*>(data), size, object) || !drawable(object)) std::abort();
  return 0;
}
