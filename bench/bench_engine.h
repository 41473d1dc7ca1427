// The one headless engine the GL benchmarks of this program share: started on first use, with
// no built-in scene and no swap pacing, texture entry 0 taken, and shut down at exit.
#pragma once

#include "core/engine.h"

// Null when no headless context can be made.
cEngine* benchEngine();

// One mono frame through the loop's own passes: begin (runner, update pass, clear), view,
// opaque and transparent passes, present.
void drawBenchFrame(cEngine& engine);
