// OBJ and .mtl text from anywhere: every input is a model, and it must be one the engine can
// draw and save: counts matching their arrays, indices inside their group, finite coordinates,
// one texture coordinate per vertex. The same bytes are read as a material library first, so
// "newmtl" and "usemtl" lines of one input meet, and texture names reach a loader.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/obj_import.h"

namespace {

bool drawable(const cObject& object) {
  if (!meshIsConsistent(object) || object.groupCount < 1 || object.groupCount > kMaxObjGroups) return false;
  for (const cMeshGroup& group : object.groups) {
    if (group.texCoordCount != group.vertexCount || group.surfaceCount < 1) return false;
    for (float value : group.positions) {
      if (!std::isfinite(value)) return false;
    }
    for (float value : group.texCoords) {
      if (!std::isfinite(value)) return false;
    }
  }
  return true;
}

// Texture names must be base names the texture table can hold; each gets an entry of its own.
cTextureSet loadSet(void* context, const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length >= size_t(kTextureNameSize) || std::strchr(name, '/') || std::strchr(name, '\\') ||
      std::strstr(name, "..")) {
    std::abort();
  }
  cTextureSet set;
  set.baseTexture = TexIndex(++*static_cast<int*>(context) & 0xff);
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<cObjMaterial> materials;
  parseMtl(text, size, materials);
  for (const cObjMaterial& material : materials) {
    if (!std::isfinite(material.diffuse[0]) || !std::isfinite(material.diffuse[1]) || !std::isfinite(material.diffuse[2])) {
      std::abort();
    }
  }
  for (const std::string& library : objMaterialLibraries(text, size)) {
    if (library.empty() || library.find_first_of("/\\") != std::string::npos) std::abort();
  }
  int loaded = 0;
  cObject object;
  if (!parseObj(text, size, object, materials, {&loaded, loadSet, nullptr}) || !drawable(object)) std::abort();
  return 0;
}
