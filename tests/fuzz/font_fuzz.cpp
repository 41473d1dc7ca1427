// Font description bytes from anywhere: a read either fails leaving no tables, or gives tables
// whose sizes the bytes account for; installed, they are sorted for lookup, and laying out any
// text (the input itself among it) emits only glyphs of the characters it contains.
#include <cstdlib>
#include <cstring>

#include "render/text.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkInstalled(const cEngine& engine, const cFontTables& tables) {
  check(engine.glyphCount == int32_t(tables.glyphs.size()));
  check(engine.kerningCount == int32_t(tables.kerning.size()));
  check((engine.fontGlyphs == nullptr) == tables.glyphs.empty());
  check((engine.fontKerning == nullptr) == tables.kerning.empty());
  for (int32_t i = 1; i < engine.glyphCount; ++i) check(engine.fontGlyphs[i - 1].id <= engine.fontGlyphs[i].id);
  for (int32_t i = 1; i < engine.kerningCount; ++i) {
    const cKerning& a = engine.fontKerning[i - 1];
    const cKerning& b = engine.fontKerning[i];
    check(a.first < b.first || (a.first == b.first && a.second <= b.second));
  }
}

void layOut(const cEngine& engine, const char* text) {
  layoutText(engine, text, [&](const cGlyph& glyph, int) {
    check(glyph.id > 0 && glyph.id < 128 && std::strchr(text, char(glyph.id)) != nullptr);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cEngine* engine = new cEngine;
  cFontTables tables;
  if (!parseFont(data, size, tables)) {
    check(tables.glyphs.empty() && tables.kerning.empty());
    return 0;
  }
  check(size >= kFontHeaderSize);
  check(tables.glyphs.size() * kGlyphRecordSize + tables.kerning.size() * kKerningRecordSize <= size);
  installFontTables(*engine, tables);
  checkInstalled(*engine, tables);

  char text[96];
  const size_t length = size < sizeof text - 1 ? size : sizeof text - 1;
  std::memcpy(text, data, length);
  text[length] = '\0';
  layOut(*engine, text);
  layOut(*engine, "0123456789 @ Eye 0.30 Len 0.40 AVAWTo");
  freeFontTables(*engine);
  return 0;
}
