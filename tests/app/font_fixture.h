// For the GL tests of text and overlays: a scratch data directory with files copied from the
// build's generated data, the shared engine pointed at it, and the font loaded from it. The
// destructor removes the font again and restores the data path, so other tests see the engine
// as it started (its own data directory has no font).
#pragma once

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "render/text.h"
#include "render/textures.h"
#include "support/test_support.h"

struct FontFixture {
  cEngine& e;
  std::string dir;
  char savedDataPath[kPathSize] = {};

  FontFixture(cEngine& engine, const char* name) : e(engine), dir(scratchPath(name) + "/") {
    std::filesystem::create_directories(dir);
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
  }
  ~FontFixture() {
    unload();
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
  }

  // Copies a generated data file (by its full name) into the scratch directory.
  bool copyData(const char* file) const {
    std::error_code error;
    std::filesystem::copy_file(std::string(KALVERO_BINARY_DIR) + "/Data/" + file, dir + file,
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
  }

  bool loadGeneratedFont() { return copyData("font.png") && copyData("font.fnt") && loadFont(e) == 1; }

  // The font image entry and the tables go; texture entries of other tests stay.
  void unload() {
    const cTexture& entry = e.textures[e.fontTexture];
    if (entry.used && std::strcmp(entry.name, "font") == 0) deleteTexture(e, e.fontTexture);
    e.fontTexture = 0;
    freeFontTables(e);
  }
};
