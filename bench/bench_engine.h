// The one headless engine the GL benchmarks of this program share: started on first use, with
// no built-in scene and no swap pacing, texture entry 0 taken, and shut down at exit.
#pragma once

#include "core/engine.h"

// Null when no headless context can be made.
cEngine* benchEngine();

// Points the engine's data path at the data directory the build writes the generated models
// into, beside the bench's folder; false when the program's path cannot be read.
bool useBuildData(cEngine& engine);

// One mono frame through the loop's own passes: begin (runner, update pass, clear), view,
// opaque and transparent passes, present.
void drawBenchFrame(cEngine& engine);
