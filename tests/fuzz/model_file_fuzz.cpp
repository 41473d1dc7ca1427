// Model file bytes from anywhere: a read either fails leaving no groups and loading nothing, or
// gives a consistent mesh that writes back to bytes which read and write back identically.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "scene/model_file.h"

namespace {

// Texture names become entries of a bare texture table, so that the writer finds them again.
struct TableTextures {
  cEngine* engine = nullptr;
  int calls = 0;

  // Looks the name up in the engine's texture table from entry 1 on, reusing the entry that holds
  // it or claiming the first unused one, so a name always maps to the same index. Odd indices come
  // back transparent, so both kinds reach the parser. A name too long for an entry, or a full
  // table, gives an empty set.
  static cTextureSet loadSet(void* context, const char* name) {
    auto* self = static_cast<TableTextures*>(context);
    ++self->calls;
    cTextureSet set;
    // A name of kTextureNameSize characters or more would not fit with its terminator in the
    // strcpy below.
    if (std::strlen(name) >= size_t(kTextureNameSize)) return set;
    for (int i = 1; i < kTextureTableSize; ++i) {
      cTexture& entry = self->engine->textures[i];
      if (entry.used && std::strcmp(entry.name, name) != 0) continue;
      if (!entry.used) {
        entry.used = 1;
        std::strcpy(entry.name, name);
      }
      set.baseTexture = TexIndex(i);
      set.transparent = (i & 1) != 0;
      return set;
    }
    return set;
  }
  static TexIndex loadTexture(void* context, const char*) {
    ++static_cast<TableTextures*>(context)->calls;
    return 3;
  }
};

void check(bool condition) {
  if (!condition) std::abort();
}

// Every group name must be 1 to 8 characters long within kGroupNameSize, with no fewer texture
// coordinates than vertices.
bool namesAreBounded(const cObject& object) {
  for (const cMeshGroup& group : object.groups) {
    const size_t length = strnlen(group.name, kGroupNameSize);
    if (length == 0 || length > 8) return false;
    if (group.texCoordCount < group.vertexCount) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The engine is made once and kept across inputs, so its texture table is cleared on each run.
  static cEngine* engine = new cEngine;
  for (cTexture& entry : engine->textures) entry = cTexture{};
  engine->lightMaps = 1;
  TableTextures tracker;
  tracker.engine = engine;
  const cTextureLoader loader{&tracker, TableTextures::loadSet, TableTextures::loadTexture};

  auto object = std::make_unique<cObject>();
  object->engine = engine;
  std::strcpy(object->name, "fuzz");
  if (!parseModelFile(data, size, *object, loader, nullptr)) {
    // A failed read must leave no groups and must not have called either loader, since both count
    // into calls.
    check(object->groupCount == 0 && object->groups.empty() && tracker.calls == 0);
    check(object->transparent == 0 && object->hasNormalMaps == 0);
    return 0;
  }
  check(meshIsConsistent(*object) && namesAreBounded(*object));

  // The second read must report the current version, and encoding it again must give the first
  // bytes exactly.
  std::vector<uint8_t> first, second;
  check(encodeModelFile(*object, *engine, first));
  auto again = std::make_unique<cObject>();
  again->engine = engine;
  std::strcpy(again->name, "fuzz");
  int version = 0;
  check(parseModelFile(first.data(), first.size(), *again, loader, &version));
  check(version == kModelFileVersion);
  check(encodeModelFile(*again, *engine, second));
  check(first == second);
  return 0;
}
