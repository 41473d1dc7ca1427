#include "bench_engine.h"

#include <cstdlib>

#include "render/gl_extensions.h"

cEngine* benchEngine() {
  if (gEngine) return gEngine;
  cStartupOptions options;
  options.headless = true;
  options.demo = false;
  options.seeded = true;
  if (!startupEngine(options)) return nullptr;
  std::atexit(shutdownEngine);
  if (ext::wglSwapIntervalEXT) ext::wglSwapIntervalEXT(0);  // measure drawing, not pacing
  return gEngine;
}
