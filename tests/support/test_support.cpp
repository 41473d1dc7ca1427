#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

void stopEngine() { shutdownEngine(); }

}  // namespace

cEngine& glEngine() {
  if (!gEngine) {
    cStartupOptions options;
    options.headless = true;
    options.demo = false;
    options.seeded = true;
    options.seed = 1;
    if (!startupEngine(options)) {
      ADD_FAILURE() << "headless engine did not start";
      std::abort();
    }
    std::atexit(stopEngine);
  }
  return *gEngine;
}

std::string scratchPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(KALVERO_BINARY_DIR) / "test-scratch";
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
  std::filesystem::remove_all(path);
  return path.string();
}
