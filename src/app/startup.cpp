// Start-up and shutdown of the engine state. Delete-all, which shutdown runs first, lives with
// the lifecycle commands.
#include "app/startup.h"

#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/demo_scene.h"
#include "app/frame_passes.h"
#include "app/window.h"
#include "commands/lifecycle_commands.h"
#include "core/data_paths.h"
#include "core/engine_clock.h"
#include "core/hooks.h"
#include "physics/physics.h"
#include "platform/platform.h"
#include "render/programs.h"
#include "render/textures.h"

namespace {

// Copies the options into the engine record; multisampling is switched on only for a positive
// sample count, and a given seed replaces the time seed, because this runs after startupEngine's
// own srand.
void applyCommandLine(cEngine& engine, const cStartupOptions& options) {
  engine.fullscreen = options.fullscreen ? 1 : 0;
  engine.multisample = options.samples > 0 ? 1 : 0;
  engine.samples = options.samples;
  if (options.seeded) std::srand(options.seed);
}

}  // namespace

bool startupEngine(const cStartupOptions& options) {
  // A second call while an engine exists leaves that engine untouched and reports failure.
  if (gEngine) return false;
  // The record's initialisers hold every start-up value, application defaults included.
  gEngine = new cEngine();
  cEngine& engine = *gEngine;
  // The default seed, which applyCommandLine overrides when options.seeded is set.
  std::srand(unsigned(std::time(nullptr)));
  engine.nowTick = engineClockNow();
  // Effects and the baker draw the scene again through these.
  gScenePassHooks.drawOpaquePass = drawOpaquePass;
  gScenePassHooks.drawTransparentPass = drawTransparentPass;
  initPhysics(engine, 0.0f, -10.0f, 0.0f);
  FreeImage_Initialise(FALSE);

  applyCommandLine(engine, options);
  buildDataPaths(engine);
  // These overrides come after buildDataPaths, so the command line's directories win; snprintf
  // truncates them to kPathSize.
  if (options.userData) std::snprintf(engine.userDataPath, kPathSize, "%s", options.userData);
  if (options.scriptData) std::snprintf(engine.scriptDataPath, kPathSize, "%s", options.scriptData);

  // The failure returns leave gEngine allocated with running still 0, so the main loop does not
  // run and shutdownEngine is what frees it.
  if (!platformInit(options.headless)) return false;
  cWindowGeometry geometry;
  geometry.width = int16_t(options.width);
  geometry.height = int16_t(options.height);
  if (!createWindowAndContext(engine, geometry)) return false;
  if (options.demo) buildDemoScene(engine);

  engine.running = 1;
  return true;
}

void shutdownEngine() {
  if (!gEngine) return;
  cEngine& engine = *gEngine;
  engine.running = 0;
  deleteAllEntities();
  // GL names can only be deleted while a context exists; after a failed window creation there is
  // none.
  if (engine.glContext) {
    deleteBuiltinPrograms(engine);
    deleteAllTextures(engine);
  }
  FreeImage_DeInitialise();
  shutdownPhysics(engine);
  // The window and context go after every GL deletion above, which needs the context.
  if (engine.glContext || engine.window) destroyWindowAndContext(engine);
  platformQuit();
  delete gEngine;
  gEngine = nullptr;
}
