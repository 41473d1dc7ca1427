// What a changed file means to the running scene. The kernel's events are sorted once per pass
// into a changed script, the base names of changed images and models and the file names of
// changed GPU programs; images are reloaded first (textures outlive "delete all", so a restarted
// script finds the new pixels), into the entries of their name and into the cube maps made from
// them as faces, then models and programs, then the script. A model's gfx file
// beside its OBJ or 3DS source is the engine's own cache, written by every import: only the
// source's changes count there.
#include "app/live_reload.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/file_watch.h"
#include "app/overlays.h"
#include "bake/radiosity.h"
#include "commands/lifecycle_commands.h"
#include "commands/script_errors.h"
#include "core/data_paths.h"
#include "core/log.h"
#include "core/pools.h"
#include "render/programs.h"
#include "render/text.h"
#include "render/textures.h"
#include "scene/model_file.h"
#include "scene/object.h"

namespace {

constexpr int kMaxPendingNames = 32;
constexpr int kNameSize = kTextureNameSize;
constexpr int kErrorSize = 512;
constexpr float kErrorColor[4] = {1.0f, 0.35f, 0.3f, 1.0f};

// Base names waiting for their reload, each once.
struct cNameList {
  char names[kMaxPendingNames][kNameSize] = {};
  int count = 0;
};

struct cLiveReload {
  cFileWatch watch;
  cScriptReloadHooks hooks;
  const cEngine* engine = nullptr;   // whose data directories are watched
  uint8_t on = 0;
  char scriptPath[kPathSize] = "";
  char scriptName[kPathSize] = "";   // the script's file name inside its directory
  int scriptDirectory = -1;          // watch index of the script's directory; -1 = no script
  int dataDirectories[kMaxDataDirectories] = {-1, -1, -1};
  uint8_t scriptChanged = 0;
  cNameList images;                  // image base names changed
  cNameList models;                  // model base names changed
  cNameList programs;                // program file names changed ("glow.fp")
  uint8_t fullWarned = 0;            // the pending lists overflowed (logged once per pass)
  char error[kErrorSize] = "";       // the last rejected script's parse error, or the run-time error
                                     // of the script that runs
  uint32_t scriptErrorsSeen = 0;     // scriptErrorCount() when the band last looked
  char programError[kErrorSize] = "";  // the last refused program's compile or link error
  char programErrorName[kNameSize] = "";  // base name of that program's files
};

cLiveReload gReload;

const char* const kImageExtensions[] = {"png", "jpg"};
const char* const kModelExtensions[] = {"gfx", "3ds", "obj"};
const char* const kProgramExtensions[] = {"vp", "fp", "vert", "frag"};

bool contains(const cNameList& list, const char* name) {
  for (int i = 0; i < list.count; ++i) {
    if (std::strcmp(list.names[i], name) == 0) return true;
  }
  return false;
}

void add(cNameList& list, const char* name) {
  if (contains(list, name)) return;
  if (list.count == kMaxPendingNames) {
    if (!gReload.fullWarned) logMessage("watch: too many files changed at once, some were not reloaded");
    gReload.fullWarned = 1;
    return;
  }
  std::snprintf(list.names[list.count++], kNameSize, "%s", name);
}

template <size_t N>
bool extensionIn(const char* extension, const char* const (&list)[N]) {
  for (const char* entry : list) {
    if (strcasecmp(extension, entry) == 0) return true;
  }
  return false;
}

// A gfx file beside an OBJ or 3DS source is the engine's own cache of it, written when the
// source is imported (at a first load, or by a reload): its changes are not the user's.
bool hasModelSource(const cEngine& engine, const char* base) {
  static const char* const kSources[] = {"3ds", "obj"};
  char path[kPathSize];
  return findDataFile(engine, base, kSources, 2, path) >= 0;
}

bool isDataDirectory(int directory) {
  for (int d : gReload.dataDirectories) {
    if (d >= 0 && d == directory) return true;
  }
  return false;
}

// Sorts one changed file into the pending lists.
void noteChange(void*, int directory, const char* name) {
  if (directory == gReload.scriptDirectory && std::strcmp(name, gReload.scriptName) == 0) {
    gReload.scriptChanged = 1;
  }
  if (!isDataDirectory(directory)) return;
  const char* dot = std::strrchr(name, '.');
  if (!dot || dot == name || size_t(dot - name) >= size_t(kNameSize)) return;
  char base[kNameSize];
  std::snprintf(base, sizeof base, "%.*s", int(dot - name), name);
  const char* extension = dot + 1;
  if (extensionIn(extension, kImageExtensions)) add(gReload.images, base);
  if (extensionIn(extension, kModelExtensions)) {
    if (strcasecmp(extension, "gfx") == 0 && gReload.engine && hasModelSource(*gReload.engine, base)) return;
    add(gReload.models, base);
  }
  if (extensionIn(extension, kProgramExtensions)) add(gReload.programs, name);
}

int reloadImages(cEngine& engine, const cNameList& images) {
  int reloaded = 0;
  for (int n = 0; n < images.count; ++n) {
    for (int i = 0; i < kTextureTableSize; ++i) {
      const cTexture& entry = engine.textures[i];
      if (!entry.used || std::strcmp(entry.name, images.names[n]) != 0) continue;
      if (reloadTexture(engine, i)) {
        logMessage("watch: image %s reloaded into texture %d", images.names[n], i);
        ++reloaded;
      }
    }
  }
  return reloaded;
}

// Whether `name` is a face image of cube map `base` ("SKY_right" of "SKY").
bool isCubeFace(const char* name, const char* base) {
  const size_t length = std::strlen(base);
  if (length == 0 || std::strncmp(name, base, length) != 0) return false;
  for (const char* face : kCubeMapFaces) {
    if (std::strcmp(name + length, face) == 0) return true;
  }
  return false;
}

// Cube maps whose face images changed, each once however many of its faces were saved.
int reloadCubeMaps(cEngine& engine, const cNameList& images) {
  int reloaded = 0;
  for (int i = 0; i < kTextureTableSize; ++i) {
    const char* base = engine.cubeMapBases[i];
    if (!engine.textures[i].used || !base[0]) continue;
    bool changed = false;
    for (int n = 0; n < images.count && !changed; ++n) changed = isCubeFace(images.names[n], base);
    if (!changed) continue;
    if (reloadCubeMap(engine, i)) {
      logMessage("watch: cube map %s reloaded into texture %d", base, i);
      ++reloaded;
    } else {
      logMessage("watch: cube map %s did not load again; texture %d keeps its old faces", base, i);
    }
  }
  return reloaded;
}

int reloadModels(cEngine& engine, const cNameList& models) {
  int reloaded = 0;
  // A baker holds its surfaces' texture slots exchanged (and a bake reads their triangles): it ends
  // first, as "delete radio" would, so no mesh changes under it.
  if (models.count > 0 && radiosityBaker(engine)) {
    logMessage("watch: a model changed: the lightmap baker is deleted first");
    deleteBaker(engine);
  }
  const int capacity = poolRange(PoolKind::Object).capacity;
  for (int n = 0; n < models.count; ++n) {
    for (int position = 0; position < capacity; ++position) {
      cObject* object = objectAt(engine, position);
      if (!object || std::strcmp(object->name, models.names[n]) != 0) continue;
      if (reloadModel(*object)) {
        logMessage("watch: model %s reloaded into object %d", models.names[n], position);
        ++reloaded;
      } else {
        logMessage("watch: model %s did not load again; object %d keeps its old mesh", models.names[n], position);
      }
    }
  }
  return reloaded;
}

// A refused program keeps its old code and its error stays on screen until a save of the same
// program (either file of a GLSL pair) compiles again.
int reloadPrograms(cEngine& engine, const cNameList& programs) {
  int reloaded = 0;
  for (int n = 0; n < programs.count; ++n) {
    const char* file = programs.names[n];
    const char* dot = std::strrchr(file, '.');
    char base[kNameSize];
    std::snprintf(base, sizeof base, "%.*s", int(dot - file), file);
    std::string error;
    const cProgramReload result = reloadProgramFile(engine, file, error);
    if (result.refused > 0) {
      std::snprintf(gReload.programError, sizeof gReload.programError, "%s", error.c_str());
      std::snprintf(gReload.programErrorName, sizeof gReload.programErrorName, "%s", base);
      logMessage("%s", gReload.programError);
      logMessage("watch: %s not reloaded; its program keeps the old code", file);
    } else if (result.reloaded > 0) {
      if (std::strcmp(gReload.programErrorName, base) == 0) {
        gReload.programError[0] = gReload.programErrorName[0] = '\0';
      }
      logMessage("watch: program %s reloaded", file);
    }
    reloaded += result.reloaded;
  }
  return reloaded;
}

int reloadScript(cEngine& engine) {
  std::string error;
  if (!gReload.hooks.parse || !gReload.hooks.parse(gReload.hooks.context, gReload.scriptPath, error)) {
    std::snprintf(gReload.error, sizeof gReload.error, "%s", error.c_str());
    logMessage("%s", gReload.error);
    logMessage("watch: %s not reloaded; the scene keeps running", gReload.scriptPath);
    return 0;
  }
  gReload.error[0] = '\0';
  deleteAllEntities();  // stops the runner and joins the script's thread first
  gReload.scriptErrorsSeen = scriptErrorCount();  // what the old script met is gone with it
  restoreFont(engine);
  if (!gReload.hooks.start || !gReload.hooks.start(gReload.hooks.context, engine)) {
    logMessage("watch: %s could not be started again", gReload.scriptPath);
    return 0;
  }
  logMessage("watch: %s reloaded", gReload.scriptPath);
  return 1;
}

// A run-time error of the watched script shows in the band as a save that does not parse does,
// until the next good save; a parse error already up stays: it is about the text in the editor.
void showScriptRunError() {
  const uint32_t count = scriptErrorCount();
  if (count == gReload.scriptErrorsSeen) return;
  gReload.scriptErrorsSeen = count;
  if (gReload.scriptDirectory < 0 || gReload.error[0]) return;
  std::snprintf(gReload.error, sizeof gReload.error, "%s", lastScriptError().c_str());
}

}  // namespace

bool startLiveReload(const cEngine& engine, const char* scriptPath, const cScriptReloadHooks& hooks) {
  stopLiveReload();
  if (!openFileWatch(gReload.watch)) return false;
  gReload.hooks = hooks;
  gReload.engine = &engine;
  if (scriptPath && *scriptPath) {
    std::snprintf(gReload.scriptPath, sizeof gReload.scriptPath, "%s", scriptPath);
    const char* slash = std::strrchr(scriptPath, '/');
    std::snprintf(gReload.scriptName, sizeof gReload.scriptName, "%s", slash ? slash + 1 : scriptPath);
    char directory[kPathSize] = "";
    if (slash) std::snprintf(directory, sizeof directory, "%.*s", int(slash - scriptPath) + 1, scriptPath);
    gReload.scriptDirectory = watchDirectory(gReload.watch, directory);
  }
  const char* dirs[kMaxDataDirectories];
  const int count = dataDirectories(engine, dirs);
  for (int d = 0; d < count; ++d) gReload.dataDirectories[d] = watchDirectory(gReload.watch, dirs[d]);
  gReload.scriptErrorsSeen = scriptErrorCount();
  gReload.on = 1;
  return true;
}

void stopLiveReload() {
  closeFileWatch(gReload.watch);
  gReload.hooks = {};
  gReload.on = 0;
  gReload.scriptPath[0] = gReload.scriptName[0] = '\0';
  gReload.scriptDirectory = -1;
  for (int& d : gReload.dataDirectories) d = -1;
  gReload.scriptChanged = 0;
  gReload.images.count = gReload.models.count = gReload.programs.count = 0;
  gReload.engine = nullptr;
  gReload.error[0] = gReload.programError[0] = gReload.programErrorName[0] = '\0';
}

int stepLiveReload(cEngine& engine) {
  if (!gReload.on) return 0;
  gReload.fullWarned = 0;
  showScriptRunError();
  if (readFileChanges(gReload.watch, noteChange, nullptr) == 0 && !gReload.scriptChanged &&
      gReload.images.count == 0 && gReload.models.count == 0 && gReload.programs.count == 0) {
    return 0;
  }
  // Taken out first: a reload's own events land in fresh lists.
  const cNameList images = gReload.images;
  const cNameList models = gReload.models;
  const cNameList programs = gReload.programs;
  const bool scriptChanged = gReload.scriptChanged;
  gReload.images.count = gReload.models.count = gReload.programs.count = 0;
  gReload.scriptChanged = 0;

  int reloaded = reloadImages(engine, images) + reloadCubeMaps(engine, images) + reloadModels(engine, models) + reloadPrograms(engine, programs);
  if (scriptChanged) reloaded += reloadScript(engine);
  return reloaded;
}

const char* liveReloadError() { return gReload.error; }

const char* liveReloadProgramError() { return gReload.programError; }

void drawLiveReloadError(cEngine& engine) {
  float y = float(engine.viewHeight) - kScreenLineHeight - 8.0f;
  for (const char* error : {gReload.error, gReload.programError}) {
    if (!error[0]) continue;
    drawScreenLine(engine, y, error, kErrorColor);
    y -= kScreenLineHeight + 4.0f;  // both at once: the program's line above the script's
  }
}
