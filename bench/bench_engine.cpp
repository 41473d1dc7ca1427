#include "bench_engine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/frame_passes.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "render/gl_extensions.h"
#include "render/textures.h"
#include "scene/view.h"

cEngine* benchEngine() {
  if (gEngine) return gEngine;
  cStartupOptions options;
  options.headless = true;
  options.demo = false;
  options.seeded = true;
  if (!startupEngine(options)) return nullptr;
  std::atexit(shutdownEngine);
  if (ext::wglSwapIntervalEXT) ext::wglSwapIntervalEXT(0);  // measure drawing, not pacing
  // Entry 0 means "no texture"; the font that holds it lives in a data directory the benches
  // do not have, so a stand-in takes it and the benches' own textures start at 1.
  if (!gEngine->textures[0].used) {
    const uint8_t grey[3] = {128, 128, 128};
    createRenderTexture(*gEngine, grey, 1, 1, GL_REPEAT);
  }
  return gEngine;
}

void drawBenchFrame(cEngine& engine) {
  if (!beginFrame(engine)) return;
  setupMonoView(engine);
  drawOpaquePass(engine);
  drawTransparentPass(engine);
  presentFrame(engine);
}

bool useBuildData(cEngine& engine) {
  char exe[kPathSize] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  std::string dir(exe, size_t(n));
  dir = dir.substr(0, dir.rfind('/'));
  dir = dir.substr(0, dir.rfind('/')) + "/Data/";
  std::snprintf(engine.dataPath, kPathSize, "%s", dir.c_str());
  return true;
}
