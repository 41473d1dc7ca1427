// Start-up and shutdown of the engine state, and delete-all in its fixed order. Each entity
// kind joins delete-all and shutdown when its record exists.
#include "app/engine.h"

#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/data_paths.h"
#include "app/demo_scene.h"
#include "app/main_loop.h"
#include "app/pools.h"
#include "app/text.h"
#include "app/window.h"
#include "bake/radiosity.h"
#include "commands/script_runner.h"
#include "entities/deform.h"
#include "entities/flares.h"
#include "entities/fluid.h"
#include "entities/keyframer.h"
#include "entities/particles.h"
#include "entities/skybox.h"
#include "entities/water.h"
#include "render/texgfx.h"
#include "physics/physics.h"
#include "platform/platform.h"
#include "render/bloom.h"
#include "render/blur.h"
#include "render/csg.h"
#include "render/glow.h"
#include "render/light_scatter.h"
#include "render/programs.h"
#include "render/shadows.h"
#include "render/textures.h"
#include "scene/lights.h"
#include "scene/object.h"

// The single engine record: startupEngine creates it, shutdownEngine deletes it and sets it back
// to null, and deleteAllEntities dereferences it unchecked, so that function must only run between
// the two.
cEngine* gEngine = nullptr;

namespace {

void applyCommandLine(cEngine& engine, const cStartupOptions& options) {
  engine.fullscreen = options.fullscreen ? 1 : 0;
  engine.multisample = options.samples > 0 ? 1 : 0;
  engine.samples = options.samples;
  // This runs after startupEngine's time-based seed, so a seeded run replaces it and the demo
  // scene's random draws repeat.
  if (options.seeded) std::srand(options.seed);
}

void resetPoolCounters(cEngine& engine) {
  // Sets each pool kind's counter, reached through the member pointer in its poolRange entry, to
  // zero.
  for (int k = 0; k < kPoolKindCount; ++k) engine.*poolRange(PoolKind(k)).counter = 0;
}

}  // namespace

bool startupEngine(const cStartupOptions& options) {
  // A second call while the engine exists returns false and leaves the engine untouched.
  if (gEngine) return false;
  // The record's initialisers hold every start-up value, application defaults included.
  gEngine = new cEngine();
  cEngine& engine = *gEngine;
  std::srand(unsigned(std::time(nullptr)));
  engine.nowTick = engineClockNow();
  initPhysics(engine, 0.0f, -10.0f, 0.0f);
  FreeImage_Initialise(FALSE);

  applyCommandLine(engine, options);
  buildDataPaths(engine);
  if (options.userData) std::snprintf(engine.userDataPath, kPathSize, "%s", options.userData);

  // On failure here or at the window, false is returned with gEngine still set, so shutdownEngine
  // is still the one that releases it.
  if (!platformInit(options.headless)) return false;
  cWindowGeometry geometry;
  geometry.width = int16_t(options.width);
  geometry.height = int16_t(options.height);
  if (!createWindowAndContext(engine, geometry)) return false;
  // The demo scene comes after the window and context because it loads textures and sets GL state.
  if (options.demo) buildDemoScene(engine);

  engine.running = 1;
  return true;
}

int deleteAllEntities() {
  cEngine& engine = *gEngine;
  deleteBaker(engine);  // first: it puts the objects' texture slots back and saves them
  deleteSkybox(engine);
  deleteBlur(engine);
  deleteGlow(engine);
  deleteBloom(engine);
  deleteLightScatter(engine);
  deleteScriptRunner(engine);
  deleteAllTexgfx(engine);
  deleteAllFlares(engine);
  deleteAllParticles(engine);
  deleteAllDeforms(engine);
  deleteAllWaters(engine);
  deleteAllFluids(engine);
  deleteAllShadows(engine);
  deleteAllCsgs(engine);  // before the objects: it clears their CSG flags
  // Visits every object position up to the pool's capacity and deletes only those that objectAt
  // reports as present.
  for (int position = 0; position < poolRange(PoolKind::Object).capacity; ++position) {
    if (objectAt(engine, position)) deleteObject(engine, position);
  }
  deleteAllFramers(engine);
  deleteAllLights(engine);
  // Runs after every deletion, so the counters restart from zero.
  resetPoolCounters(engine);
  freeFontTables(engine);
  if (engine.fontTexture != 0) deleteTexture(engine, engine.fontTexture);
  if (engine.envCubeMap != 0) deleteTexture(engine, engine.envCubeMap);
  engine.fontTexture = 0;
  engine.envCubeMap = 0;
  return 1;
}

void shutdownEngine() {
  if (!gEngine) return;
  cEngine& engine = *gEngine;
  engine.running = 0;
  deleteAllEntities();
  // Programs and textures are deleted only when a GL context exists, since they live in it.
  if (engine.glContext) {
    deleteBuiltinPrograms(engine);
    deleteAllTextures(engine);
  }
  FreeImage_DeInitialise();
  shutdownPhysics(engine);
  // After a failed start-up, either the window or the context may be missing, so this runs if
  // either one was made.
  if (engine.glContext || engine.window) destroyWindowAndContext(engine);
  platformQuit();
  delete gEngine;
  gEngine = nullptr;
}
