// 3DS bytes from anywhere: the import must fail with no groups or give a consistent mesh whose
// group names keep at most seven characters.
#include <cstdlib>
#include <cstring>

#include "scene/3ds_import.h"

namespace {

// Hands out a texture set per lookup, a transparent one now and then, so the texture path runs.
cTextureSet countingSet(void* context, const char* baseName) {
  int& calls = *static_cast<int*>(context);
  cTextureSet set;
  set.baseTexture = TexIndex(1 + (++calls % 200));
  set.transparent = baseName[0] == 'g';
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int calls = 0;
  cTextureLoader textures;
  textures.context = &calls;
  textures.loadSet = countingSet;
  cObject object;
  const bool ok = parse3ds(data, size, object, textures);
  if (!meshIsConsistent(object)) std::abort();
  if (!ok && object.groupCount != 0) std::abort();
  for (const cMeshGroup& group : object.groups) {
    if (std::strlen(group.name) > 7 || group.texCoordCount < group.vertexCount) std::abort();
  }
  return 0;
}
