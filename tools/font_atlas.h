// The engine's bitmap font, made from a TrueType file with FreeType: one glyph image holding
// printable ASCII, and the block-format description ("font.fnt") with the glyph and kerning
// records the engine's font reader takes. Writing the files is the generator's job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct cFontAtlas {
  int width = 0;                  // power of two, so the engine uploads it unscaled
  int height = 0;                 // power of two
  std::vector<uint8_t> rgba;      // rows top first; white, glyph coverage in alpha
  std::string description;        // the bytes of "font.fnt"
};

// Renders characters 32..126 at `pixelSize` pixels per em. False (with one line on stderr)
// when FreeType cannot open the file or a glyph cannot be rendered.
bool buildFontAtlas(const char* fontFile, int pixelSize, cFontAtlas& out);
