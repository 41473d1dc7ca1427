// Start-up and shutdown of the whole engine: the state record, the data paths, the window and
// context, the hooks the upper layers hand down, the built-in scene; and their undoing in
// reverse order.
#pragma once

#include "core/engine.h"

// What the command line may change about start-up.
struct cStartupOptions {
  int width = 1200;
  int height = 800;
  bool fullscreen = false;
  bool headless = false;
  bool demo = true;          // build the built-in scene
  bool seeded = false;       // seed the random generator with `seed` instead of the time
  unsigned seed = 0;
  int samples = 2;           // multisample count; 0 = no multisampling
  const char* userData = nullptr;  // the user's data directory, checked (userDataPathFor); null = none
  const char* scriptData = nullptr;  // the script's directory (scriptDataPathFor); null = none
};

// Start-up: engine record, defaults, data paths, window and context, built-in scene, running.
// Returns false when the engine already exists or the window cannot be made; the caller must
// still call shutdownEngine.
bool startupEngine(const cStartupOptions& options);
void shutdownEngine();
