// The engine's one bitmap font: the glyph image in the texture table, the glyph and kerning
// tables read from "font.fnt" (engine fields fontGlyphs, fontKerning and their counts), and
// drawText, which lays a line out with them. The overlays that use text live in app/overlays.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/engine.h"

struct cGlyph {
  uint16_t id = 0;       // character code
  uint16_t x = 0;        // top-left corner in the glyph image, pixels, y downward
  uint16_t y = 0;
  uint16_t width = 0;    // pixels
  uint16_t height = 0;
  int16_t xoffset = 0;   // where the quad starts relative to the pen
  int16_t yoffset = 0;
  int16_t xadvance = 0;  // pen step
  uint8_t page = 0;      // ignored: one image
  uint8_t channel = 0;   // ignored
};

struct cKerning {
  uint16_t first = 0;    // character codes of the pair
  uint16_t second = 0;
  int16_t amount = 0;    // extra pen step after `first` when `second` follows
};

// The tables as the file lists them, before the engine indexes them.
struct cFontTables {
  std::vector<cGlyph> glyphs;
  std::vector<cKerning> kerning;
};

constexpr size_t kFontHeaderSize = 4;
constexpr size_t kGlyphRecordSize = 18;
constexpr size_t kKerningRecordSize = 6;
constexpr size_t kMaxFontFileBytes = 4u << 20;

// ---- reading ----
// Header, then blocks (type byte, u32 size counting itself, payload) to the end of the bytes:
// types 4 and 5 hold glyph and kerning records, every other type is skipped; a later block of
// the same type replaces an earlier one. False for a damaged file (a block that runs past the
// end, a size below 4, a record table with a partial record); `out` is then empty.
bool parseFont(const uint8_t* bytes, size_t size, cFontTables& out);

// Replaces the engine's tables with copies of `tables`, sorted for lookup (stably, so the
// file's order decides among equal keys). Empty tables leave the pointers null.
void installFontTables(cEngine& engine, const cFontTables& tables);
void freeFontTables(cEngine& engine);

// (Re)loads the font from the data directory: the "font" image (clamped) and "font.fnt".
// Without a readable description the tables stay empty and text draws nothing. Returns 1 when
// glyphs were loaded.
int loadFont(cEngine& engine);
// Loads the font when "delete all" (or a failed load) left none, so that text draws again
// after a scene is thrown away; a font in place is kept. Returns 1 when glyphs are loaded.
int restoreFont(cEngine& engine);

// ---- lookup and layout ----
// The glyph records of a character code, in file order; empty when the font has none.
std::pair<const cGlyph*, const cGlyph*> findGlyphs(const cEngine& engine, int code);
// The first kerning record of the pair in file order; 0 when there is none.
int kerningBetween(const cEngine& engine, int first, int second);

// Walks the text as drawText places it: emit(glyph, pen) for every glyph record of every
// character (taken as a signed byte, so codes above 127 match nothing), the pen moving by each
// glyph's xadvance and, once per drawn character, by the kerning with the character after it.
// Characters without a glyph are skipped and leave the pen where it is. Returns the final pen.
template <typename Emit>
int layoutText(const cEngine& engine, const char* text, Emit&& emit) {
  int pen = 0;
  if (!engine.fontGlyphs || !text) return pen;
  for (const char* c = text; *c; ++c) {
    const int code = static_cast<signed char>(*c);
    const auto [first, last] = findGlyphs(engine, code);
    if (first == last) continue;
    for (const cGlyph* glyph = first; glyph != last; ++glyph) {
      emit(*glyph, pen);
      pen += glyph->xadvance;
    }
    if (engine.fontKerning && c[1]) pen += kerningBetween(engine, code, static_cast<signed char>(c[1]));
  }
  return pen;
}

// ---- drawing ----
// One line in the current modelview transform, y growing downward (as in the 2D overlay's
// projection): pushes the modelview, binds the font image, sets the colour and the additive
// blend function (GL_SRC_ALPHA, GL_ONE; the caller enables blending), translates to (x, y, z),
// scales by (sx, sy, 1) and draws one quad per glyph, adding 2 to primitiveCount for each.
// Leaves the font image bound, the colour and the blend function changed. Draws nothing
// without glyph tables or without the font image.
void drawText(cEngine& engine, float x, float y, float z, float sx, float sy, const char* text, float r, float g,
              float b, float a);
