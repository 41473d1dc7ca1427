// The font description reader and the text layout, without GL: blocks and records read from
// bytes, damaged files that must leave no tables, the generated font of the data directory, and
// how the pen moves over missing characters and kerning pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "render/text.h"

namespace {

// ---- building description bytes ----

struct FontBytes {
  std::vector<uint8_t> bytes{'K', 'F', 'N', 1};

  void u8(unsigned v) { bytes.push_back(uint8_t(v)); }
  void u16(unsigned v) {
    u8(v & 0xff);
    u8((v >> 8) & 0xff);
  }
  void u32(uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  }
  // A block whose size field says `declared` (counting itself) while `payload` follows.
  FontBytes& block(unsigned type, const std::vector<uint8_t>& payload, long declared = -1) {
    u8(type);
    u32(uint32_t(declared >= 0 ? declared : long(payload.size()) + 4));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
  }
};

std::vector<uint8_t> glyphRecord(unsigned id, unsigned x, unsigned y, unsigned w, unsigned h, int xoffset,
                                 int yoffset, int xadvance) {
  FontBytes r;
  r.bytes.clear();
  for (unsigned v : {id, x, y, w, h}) r.u16(v);
  for (int v : {xoffset, yoffset, xadvance}) r.u16(unsigned(uint16_t(int16_t(v))));
  r.u8(0);
  r.u8(15);
  return r.bytes;
}

std::vector<uint8_t> kerningRecord(unsigned first, unsigned second, int amount) {
  FontBytes r;
  r.bytes.clear();
  r.u16(first);
  r.u16(second);
  r.u16(unsigned(uint16_t(int16_t(amount))));
  return r.bytes;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A small font: A (advance 10), V (advance 9), B (two records, advances 7 and 4), a glyph with
// code 193 that signed characters can never reach; kerning A-V -2, V-A absent, a later
// duplicate A-V +5 that must lose to the first, and A-B +1.
FontBytes smallFont() {
  FontBytes f;
  f.block(1, {16, 0, 'x', 0});
  f.block(2, std::vector<uint8_t>(10, 0));
  f.block(3, {'f', 'o', 'n', 't', 0});
  f.block(4, join({glyphRecord('V', 20, 0, 9, 12, 0, 3, 9), glyphRecord('A', 0, 0, 10, 12, 1, 3, 10),
                   glyphRecord('B', 40, 0, 7, 12, 0, 3, 7), glyphRecord('B', 50, 0, 7, 12, 0, 3, 4),
                   glyphRecord(0xc1, 60, 0, 7, 12, 0, 3, 6)}));
  f.block(5, join({kerningRecord('A', 'V', -2), kerningRecord('A', 'B', 1), kerningRecord('A', 'V', 5)}));
  return f;
}

struct Engine {
  cEngine* e = new cEngine;
  ~Engine() {
    freeFontTables(*e);
    delete e;
  }
};

// Pens at which glyphs were emitted, with their ids.
struct Walk {
  std::vector<std::pair<int, int>> glyphs;  // (id, pen)
  int pen = 0;
};
Walk walk(const cEngine& e, const char* text) {
  Walk w;
  w.pen = layoutText(e, text, [&](const cGlyph& g, int pen) { w.glyphs.push_back({g.id, pen}); });
  return w;
}

// ---- reading ----

TEST(FontReader, ReadsRecordsAndSkipsOtherBlocks) {
  FontBytes f = smallFont();
  f.block(9, {1, 2, 3});  // a type the engine does not know is skipped like 1 to 3
  cFontTables tables;
  ASSERT_TRUE(parseFont(f.bytes.data(), f.bytes.size(), tables));
  ASSERT_EQ(tables.glyphs.size(), 5u);
  ASSERT_EQ(tables.kerning.size(), 3u);
  const cGlyph& a = tables.glyphs[1];
  EXPECT_EQ(a.id, 'A');
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.width, 10);
  EXPECT_EQ(a.height, 12);
  EXPECT_EQ(a.xoffset, 1);
  EXPECT_EQ(a.yoffset, 3);
  EXPECT_EQ(a.xadvance, 10);
  EXPECT_EQ(a.channel, 15);
  EXPECT_EQ(tables.kerning[0].first, 'A');
  EXPECT_EQ(tables.kerning[0].second, 'V');
  EXPECT_EQ(tables.kerning[0].amount, -2);

  // Signed fields keep their sign; a later glyph block replaces an earlier one.
  f.block(4, glyphRecord('Z', 1, 2, 3, 4, -5, -6, -7));
  ASSERT_TRUE(parseFont(f.bytes.data(), f.bytes.size(), tables));
  ASSERT_EQ(tables.glyphs.size(), 1u);
  EXPECT_EQ(tables.glyphs[0].xoffset, -5);
  EXPECT_EQ(tables.glyphs[0].yoffset, -6);
  EXPECT_EQ(tables.glyphs[0].xadvance, -7);
  EXPECT_EQ(tables.kerning.size(), 3u);
}

TEST(FontReader, DamagedFilesLeaveNoTables) {
  const std::vector<uint8_t> good = smallFont().bytes;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"short header", {'K', 'F', 'N'}});
  cases.push_back({"type byte without size", join({good, {4}})});
  cases.push_back({"size cut short", join({good, {4, 22, 0}})});
  cases.push_back({"size below its own 4 bytes", FontBytes().block(4, {}, 3).bytes});
  cases.push_back({"size 0", FontBytes().block(1, {}, 0).bytes});
  cases.push_back({"block past the end", FontBytes().block(4, glyphRecord('A', 0, 0, 1, 1, 0, 0, 1), 4 + 36).bytes});
  cases.push_back({"huge size", FontBytes().block(5, kerningRecord(1, 2, 3), 0xffffffffL).bytes});
  cases.push_back({"partial glyph record", FontBytes().block(4, std::vector<uint8_t>(17, 0)).bytes});
  cases.push_back({"glyph table with a tail", FontBytes().block(4, std::vector<uint8_t>(18 + 5, 0)).bytes});
  cases.push_back({"partial kerning record", FontBytes().block(5, std::vector<uint8_t>(7, 0)).bytes});
  cases.push_back({"good glyphs, bad block after", join({good, FontBytes().block(2, {}, 2).bytes})});
  std::vector<uint8_t> cut = good;
  cut.resize(good.size() - 1);
  cases.push_back({"last record cut", cut});

  for (const Case& c : cases) {
    cFontTables tables;
    tables.glyphs.resize(3);  // whatever was there goes
    EXPECT_FALSE(parseFont(c.bytes.data(), c.bytes.size(), tables)) << c.what;
    EXPECT_TRUE(tables.glyphs.empty()) << c.what;
    EXPECT_TRUE(tables.kerning.empty()) << c.what;
  }
}

TEST(FontReader, GeneratedFontHasEveryPrintableCharacterAndKerning) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readFileBytes(KALVERO_BINARY_DIR "/Data/font.fnt", bytes)) << "the build generates Data/font.fnt";
  cFontTables tables;
  ASSERT_TRUE(parseFont(bytes.data(), bytes.size(), tables));
  Engine engine;
  installFontTables(*engine.e, tables);
  for (int c = 32; c <= 126; ++c) {
    const auto [first, last] = findGlyphs(*engine.e, c);
    ASSERT_EQ(last - first, 1) << "character " << c;
    EXPECT_GT(first->xadvance, 0) << "character " << c;
    if (c != ' ') {
      EXPECT_GT(int(first->width) * int(first->height), 0) << "character " << c;
    }
  }
  EXPECT_EQ(engine.e->glyphCount, 95);
  EXPECT_GT(engine.e->kerningCount, 50);
  EXPECT_LT(kerningBetween(*engine.e, 'A', 'V'), 0);  // a classic pair pulls together
  EXPECT_EQ(kerningBetween(*engine.e, 'o', 'o'), 0);
  // Digits share one advance, so the frame counter does not jitter as it changes.
  const int zeroAdvance = findGlyphs(*engine.e, '0').first->xadvance;
  for (int c = '1'; c <= '9'; ++c) EXPECT_EQ(findGlyphs(*engine.e, c).first->xadvance, zeroAdvance) << c;
}

// ---- layout ----

TEST(TextLayout, MissingCharactersLeaveThePenAlone) {
  Engine engine;
  cFontTables tables;
  const FontBytes f = smallFont();
  ASSERT_TRUE(parseFont(f.bytes.data(), f.bytes.size(), tables));
  installFontTables(*engine.e, tables);

  struct Case {
    const char* text;
    int pen;
    size_t glyphs;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"xyz?", 0, 0},           // nothing in the font
      {"A", 10, 1},
      {"xAx", 10, 1},
      {"A\xc1", 10, 1},         // a code above 127 matches no glyph, not even glyph 193
      {"B", 11, 2},             // every record of a code is drawn, each moves the pen
  };
  for (const Case& c : cases) {
    const Walk w = walk(*engine.e, c.text);
    EXPECT_EQ(w.pen, c.pen) << c.text;
    EXPECT_EQ(w.glyphs.size(), c.glyphs) << c.text;
  }
  Engine empty;
  EXPECT_EQ(walk(*empty.e, "AV").glyphs.size(), 0u);  // no tables, no glyphs
}

TEST(TextLayout, KerningAppliesOnceBetweenAdjacentCharacters) {
  Engine engine;
  cFontTables tables;
  const FontBytes f = smallFont();
  ASSERT_TRUE(parseFont(f.bytes.data(), f.bytes.size(), tables));
  installFontTables(*engine.e, tables);

  EXPECT_EQ(kerningBetween(*engine.e, 'A', 'V'), -2);  // the first record of a pair wins
  EXPECT_EQ(kerningBetween(*engine.e, 'V', 'A'), 0);   // pairs are ordered

  struct Case {
    const char* text;
    std::vector<std::pair<int, int>> glyphs;  // (id, pen)
    int pen;
  };
  const Case cases[] = {
      {"AV", {{'A', 0}, {'V', 8}}, 17},
      {"VA", {{'V', 0}, {'A', 9}}, 19},
      {"A V", {{'A', 0}, {'V', 10}}, 19},             // the space has no glyph: not adjacent
      {"AVAV", {{'A', 0}, {'V', 8}, {'A', 17}, {'V', 25}}, 34},
      {"AB", {{'A', 0}, {'B', 11}, {'B', 18}}, 22},    // once per character, not per record
  };
  for (const Case& c : cases) {
    const Walk w = walk(*engine.e, c.text);
    EXPECT_EQ(w.glyphs, c.glyphs) << c.text;
    EXPECT_EQ(w.pen, c.pen) << c.text;
  }

  // Without kerning records the pen moves by advances alone.
  tables.kerning.clear();
  installFontTables(*engine.e, tables);
  EXPECT_EQ(engine.e->fontKerning, nullptr);
  EXPECT_EQ(walk(*engine.e, "AV").pen, 19);
}

}  // namespace
