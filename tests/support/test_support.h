// Shared test helpers: one headless engine with a real GL context per test process, and
// scratch file paths.
#pragma once

#include <string>

#include "app/engine.h"

// Starts a headless engine without the built-in scene on first use; it lives until exit.
// Tests that change its settings put them back.
cEngine& glEngine();

// A fresh path under the build's scratch directory.
std::string scratchPath(const std::string& name);
