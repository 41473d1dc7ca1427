// What the whole-frame benchmark programs share: a count of every C++ allocation, so that timed
// frames can show they make none (the engine allocates with new and containers; drivers, Bullet
// and zlib use malloc directly), the clocks, and the start of the engine they time.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "app/startup.h"
#include "core/engine.h"

extern std::atomic<uint64_t> gAllocations;

double secondsOf(clockid_t clock);

// The built-in scene with the seed the figures are taken with (3).
cStartupOptions seededDemoOptions();

// Starts the engine with the swap interval off (drawing is measured, not the display); false
// after one line on stderr naming `program` when start-up fails.
bool startBenchEngine(const char* program, const cStartupOptions& options);
