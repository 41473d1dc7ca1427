// Load, new, delete and status. A kind whose entities are not built into the engine yet keeps its
// rows, in order, so that first-match picks the right class: creating one fails (0, as for a
// single-instance kind that exists) with a log line, and deleting one deletes nothing.
#include "commands/lifecycle_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bake/radiosity.h"
#include "commands/script_runner.h"
#include "core/data_paths.h"
#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/effect_passes.h"
#include "effects/glow.h"
#include "effects/light_scatter.h"
#include "effects/shadows.h"
#include "effects/texgfx.h"
#include "entities/deform.h"
#include "entities/flares.h"
#include "entities/fluid.h"
#include "entities/keyframer.h"
#include "entities/particles.h"
#include "entities/skybox.h"
#include "entities/water.h"
#include "render/programs.h"
#include "render/text.h"
#include "render/textures.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/object.h"

namespace {

using LifecycleCommand = void (*)(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);

// What load looks for, in order, in each data directory.
constexpr const char* kLoadExtensions[] = {"gfx", "3ds", "obj", "png", "jpg", "vp", "fp", "vert", "frag"};
// Parallel to kLoadExtensions: the index findDataFile returns picks the kind, so index 2 (obj)
// gives Model and index 5 (vp) gives ArbProgram.
constexpr LoadedFileKind kLoadKinds[] = {
    LoadedFileKind::Model,      LoadedFileKind::Model,      LoadedFileKind::Model,
    LoadedFileKind::Image,      LoadedFileKind::Image,      LoadedFileKind::ArbProgram,
    LoadedFileKind::ArbProgram, LoadedFileKind::GlslShader, LoadedFileKind::GlslShader,
};
// The count comes from the extension table, and the static_assert holds both tables to the same
// length.
constexpr int kLoadProbeCount = int(sizeof kLoadExtensions / sizeof kLoadExtensions[0]);
static_assert(sizeof kLoadKinds / sizeof kLoadKinds[0] == size_t(kLoadProbeCount));

// ---- load ----

// A full table is said once, when a load first finds it full, and again only after a load has
// found room since: a script that loads in a loop gets one line, not one per try.
bool gObjectTableFullSaid = false;
// Each table has its own flag, cleared only by a load into that table that found room.
bool gTextureTableFullSaid = false;

// `failure` is the value that load returns to the script, quoted in the log line.
void sayTableFull(bool& said, const char* name, const char* table, int failure) {
  if (said) return;
  said = true;
  logMessage("load %s: the %s is full; load gives %d", name, table, failure);
}

// A negative position is what load gives back. A non-negative one clears the flag, so the next
// time the table fills it is reported again.
int loadModelObject(cEngine& engine, const char* name) {
  const int position = createObject(engine, name);
  if (position < 0) {
    sayTableFull(gObjectTableFullSaid, name, "object table (999 objects)", position);
  } else {
    gObjectTableFullSaid = false;
  }
  return position;
}

bool textureTableFull(const cEngine& engine) {
  for (const cTexture& entry : engine.textures) {
    if (!entry.used) return false;
  }
  return true;
}

int loadImageTexture(cEngine& engine, const char* name) {
  // Computed before loadTexture fills an entry. Only a name not yet in the table can fail for lack
  // of room, so reloading an existing name never counts as full.
  const bool full = findTexture(engine, name) < 0 && textureTableFull(engine);
  const TexIndex index = loadTexture(engine, name, GL_REPEAT);
  if (full) {
    sayTableFull(gTextureTableFullSaid, name, "texture table (255 entries)", index);
  } else {
    gTextureTableFullSaid = false;
  }
  return index;
}

// ---- new ----

void newLight(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  // On success the new light's position is the result, and X is handed to attachLight; a negative
  // result attaches nothing.
  result = createLight(engine);
  if (result >= 0) attachLight(*lightAt(engine, result), toInt(values.index));
}

const cCommandWord<LifecycleCommand> kNewClasses[] = {
    {"cFramer", newFramerCommand}, {"cDeform", newDeformCommand},    {"cParticle", newParticleCommand},
    {"cLight", newLight},           {"cFlare", newFlare},             {"cWater", newWaterCommand},
    {"cBloom", newEffectRow<createBloom>}, {"cGlow", newEffectRow<createGlow>}, {"cBlur", newEffectRow<createBlur>},
    {"cShadow", newShadow},         {"cCSG", newCsg},                 {"cFluide", newFluidCommand},
    {"cTexgfx", newTexgfx}, {"cSkybox", newSkybox},   {"cRad", newBakerCommand},
};

// ---- delete ----

void deleteObjectAt(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  // A position outside the pool range is ignored, yet the result is 1 all the same.
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Object, position)) deleteObject(engine, position);
  result = 1;
}

void deleteLightAt(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const int position = toInt(values.index);
  if (positionInRange(PoolKind::Light, position)) deleteLight(engine, position);
  result = 1;
}

// The scene goes, the font comes back: text (the information line, labels) still draws after.
// The script that sent it keeps its runner and goes on in the empty scene.
void deleteAll(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  // deleteSceneEntities leaves the script runner alive but frees the font, so restoreFont loads it
  // back for text drawing.
  result = deleteSceneEntities();
  restoreFont(engine);
}

const cCommandWord<LifecycleCommand> kDeleteClasses[] = {
    {"cObject", deleteObjectAt}, {"cShadow", deleteShadowAt}, {"cBlur", deleteEffectRow<deleteBlur>}, {"cGlow", deleteEffectRow<deleteGlow>},
    {"cBloom", deleteEffectRow<deleteBloom>}, {"cCSG", deleteCsgAt},      {"cLight", deleteLightAt},    {"cFlare", deleteFlareAt},
    {"cWater", deleteWaterCommand},   {"cFluide", deleteFluidCommand}, {"cTexgfx", deleteTexgfxAt},   {"cParticle", deleteParticleCommand},
    {"cSkybox", deleteSkyboxCommand},  {"cDeform", deleteDeformCommand}, {"cFramer", deleteFramerCommand}, {"cRadio", deleteBakerCommand},
    {"all", deleteAll},
};

// ---- status ----

void statusLightActive(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  // An empty or out-of-range position gives null and so 0.
  const cLight* light = lightAt(engine, toInt(values.index));
  result = light && light->active ? 1 : 0;
}

void statusObjectActive(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  const cObject* object = objectAt(engine, toInt(values.index));
  result = object && object->active ? 1 : 0;
}

// "cObjPX" .. "cObjRZ" and "cCamPX" .. "cCamRZ": one row per field and axis.
template <bool Position, int Axis>
void statusObjectTransform(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  // The axis value is converted with toInt; a missing object gives 0.
  const cObject* object = objectAt(engine, toInt(values.index));
  result = object ? toInt((Position ? object->position : object->rotation)[Axis]) : 0;
}

template <bool Position, int Axis>
void statusCamera(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  // Reads the engine's view transform; X is not used.
  result = toInt((Position ? engine.viewTranslate : engine.viewRotate)[Axis]);
}

void statusKeyState(cEngine& engine, const char*, const cCommandValues& values, int32_t& result) {
  // 1 only when X equals the engine's current pointerState.
  result = toInt(values.index) == engine.pointerState ? 1 : 0;
}

void statusSelection(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  // Whatever pickObject returns is the result.
  result = pickObject(engine);
}

const cCommandWord<LifecycleCommand> kStatusQueries[] = {
    {"cFramer", statusFramerCommand},   {"cDeform", statusDeformCommand},   {"cParticle", statusParticleCommand},
    {"cLight", statusLightActive},      {"cFlare", statusFlareActive},      {"cWater", statusWaterCommand},
    {"cFluide", statusFluidCommand},     {"cBloom", statusEffectRow<cBloom, kBloomSlot>}, {"cGlow", statusEffectRow<cGlow, kGlowSlot>},
    {"cBlur", statusEffectRow<cBlur, kBlurSlot>}, {"cShadow", statusShadowActive},    {"cCSG", statusCsgActive},
    {"cTextgfx", statusTexgfxActive},    {"cSkybox", statusSkyboxActive},     {"cObject", statusObjectActive},
    {"cObjPX", statusObjectTransform<true, 0>},  {"cObjPY", statusObjectTransform<true, 1>},
    {"cObjPZ", statusObjectTransform<true, 2>},  {"cObjRX", statusObjectTransform<false, 0>},
    {"cObjRY", statusObjectTransform<false, 1>}, {"cObjRZ", statusObjectTransform<false, 2>},
    {"cCamPX", statusCamera<true, 0>},           {"cCamPY", statusCamera<true, 1>},
    {"cCamPZ", statusCamera<true, 2>},           {"cCamRX", statusCamera<false, 0>},
    {"cCamRY", statusCamera<false, 1>},          {"cCamRZ", statusCamera<false, 2>},
    {"keystate", statusKeyState},       {"selection", statusSelection},
};

// `result` is reset before the match. A name with no word in the table returns 1, which the
// dispatcher reports. Only target.engine is used; the entity is ignored.
template <size_t N>
int runTable(const cCommandWord<LifecycleCommand> (&table)[N], const cCommandTarget& target, const char* name,
             const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<LifecycleCommand>* row = findCommandWord(table, name);
  if (!row) return 1;
  row->handler(*target.engine, name, values, result);
  return 0;
}

void resetPoolCounters(cEngine& engine) {
  // poolRange(k).counter is a pointer to a member of cEngine. Because ".*" binds looser than the
  // call and ".", each kind's counter field in `engine` is set to 0.
  for (int k = 0; k < kPoolKindCount; ++k) engine.*poolRange(PoolKind(k)).counter = 0;
}

// The order is fixed by dependencies between kinds. When withRunner is set, the runner goes after
// the single-instance effects and before the pooled entities. The result is always 1.
int deleteEntities(cEngine& engine, bool withRunner) {
  deleteBaker(engine);  // first: it puts the objects' texture slots back and saves them
  deleteSkybox(engine);
  deleteBlur(engine);
  deleteGlow(engine);
  deleteBloom(engine);
  deleteLightScatter(engine);
  if (withRunner) deleteScriptRunner(engine);
  deleteAllTexgfx(engine);
  deleteAllFlares(engine);
  deleteAllParticles(engine);
  deleteAllDeforms(engine);
  deleteAllWaters(engine);
  deleteAllFluids(engine);
  deleteAllShadows(engine);
  deleteAllCsgs(engine);  // before the objects: it clears their CSG flags
  // Scans every object position up to the pool's capacity; empty ones give null from objectAt and
  // are skipped.
  for (int position = 0; position < poolRange(PoolKind::Object).capacity; ++position) {
    if (objectAt(engine, position)) deleteObject(engine, position);
  }
  deleteAllFramers(engine);
  deleteAllLights(engine);
  // The counters are reset only after every pool has been emptied.
  resetPoolCounters(engine);
  freeFontTables(engine);
  // The handles are zeroed after deletion, so a second call skips them.
  if (engine.fontTexture != 0) deleteTexture(engine, engine.fontTexture);
  if (engine.envCubeMap != 0) deleteTexture(engine, engine.envCubeMap);
  engine.fontTexture = 0;
  engine.envCubeMap = 0;
  return 1;
}

}  // namespace

// A name that is not a plain base name is refused before any directory is searched.
LoadedFileKind probeDataFile(const cEngine& engine, const char* name) {
  if (!isSafeBaseName(name)) return LoadedFileKind::None;
  char path[kPathSize];
  const int found = findDataFile(engine, name, kLoadExtensions, kLoadProbeCount, path);
  return found < 0 ? LoadedFileKind::None : kLoadKinds[found];
}

// Builds, for example, "no file named tree in DIRS (tried .gfx, .3ds, … .frag)", where DIRS is
// dataSearchDescription's text.
std::string describeLoadMiss(const cEngine& engine, const char* name) {
  if (!isSafeBaseName(name)) return std::string("no file named ") + name + ": load takes a plain file name";
  std::string text = std::string("no file named ") + name + " in " + dataSearchDescription(engine) + " (tried";
  // The first extension is preceded by " .", each later one by ", .".
  for (int i = 0; i < kLoadProbeCount; ++i) text += std::string(i ? ", ." : " .") + kLoadExtensions[i];
  return text + ")";
}

// The name is a file name, not a class word. Any file found counts as handled (0), even when its
// loader fails, and the loader's value becomes the result. With no file, result stays
// kLoadNotFound and 1 is returned.
int loadCommands(const cCommandTarget& target, const char* name, const cCommandValues&, int32_t& result) {
  cEngine& engine = *target.engine;
  result = kLoadNotFound;
  switch (probeDataFile(engine, name)) {
    case LoadedFileKind::Model: result = loadModelObject(engine, name); return 0;
    case LoadedFileKind::Image: result = loadImageTexture(engine, name); return 0;
    case LoadedFileKind::ArbProgram: result = loadArbProgram(engine, name); return 0;
    case LoadedFileKind::GlslShader: result = loadGlslProgram(engine, name); return 0;
    case LoadedFileKind::None: break;
  }
  return 1;  // no such file: not handled
}

int deleteCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  return runTable(kDeleteClasses, target, name, values, result);
}

int newCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  return runTable(kNewClasses, target, name, values, result);
}

int statusCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  return runTable(kStatusQueries, target, name, values, result);
}

// Each word list is built from the same table that runTable searches.
cCommandWordList newClassWords() { return commandWordList(kNewClasses); }
cCommandWordList deleteClassWords() { return commandWordList(kDeleteClasses); }
cCommandWordList statusQueryWords() { return commandWordList(kStatusQueries); }

// Runs on gEngine and also deletes the script runner.
int deleteAllEntities() { return deleteEntities(*gEngine, true); }

// Keeps the runner, so a script that sends "delete all" goes on; always returns 1.
int deleteSceneEntities() { return deleteEntities(*gEngine, false); }
