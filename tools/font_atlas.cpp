// The bitmap font: FreeType renders each printable ASCII character with its hinted metrics, the
// bitmaps are packed on shelves in character order into a power-of-two image, and the
// description file lists where each glyph sits, where its quad starts relative to the pen, how
// far the pen moves, and the font's kerning pairs. Same font file and size, same bytes.
//
// Description layout (little-endian): a 4-byte header, then blocks of one type byte, a u32 size
// that counts its own 4 bytes, and the payload. 1 info (i16 pixel size, family name), 2 common
// (u16 line height, base, image width, image height, pages), 3 page names, 4 glyph records of 18
// bytes, 5 kerning records of 6 bytes.
#include "font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
constexpr int kPadding = 2;        // empty texels around each glyph, so mipmaps do not bleed
constexpr int kAtlasWidth = 256;
constexpr char kHeader[4] = {'K', 'F', 'N', 1};

struct cGlyphBitmap {
  int code = 0;
  int width = 0;
  int height = 0;
  int left = 0;                   // FreeType's bitmap_left: pen to the bitmap's left edge
  int top = 0;                    // bitmap_top: baseline up to the bitmap's top row
  int advance = 0;                // pixels
  int atlasX = 0;
  int atlasY = 0;
  std::vector<uint8_t> coverage;  // width * height, rows top first
};

// ---- little-endian output ----

void putU8(std::string& out, unsigned value) { out.push_back(char(value & 0xff)); }
void putU16(std::string& out, unsigned value) {
  putU8(out, value);
  putU8(out, value >> 8);
}
void putI16(std::string& out, int value) { putU16(out, unsigned(uint16_t(int16_t(value)))); }
void putU32(std::string& out, uint32_t value) {
  putU16(out, value & 0xffff);
  putU16(out, value >> 16);
}

void putBlock(std::string& out, int type, const std::string& payload) {
  putU8(out, unsigned(type));
  putU32(out, uint32_t(payload.size() + 4));
  out += payload;
}

// 26.6 fixed point to whole pixels, rounded half away from zero.
int roundPixels(long value) { return int(value >= 0 ? (value + 32) / 64 : -((-value + 32) / 64)); }

int nextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// ---- rendering and packing ----

bool renderGlyphs(FT_Face face, std::vector<cGlyphBitmap>& glyphs) {
  for (int code = kFirstChar; code <= kLastChar; ++code) {
    if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0) {
      std::fprintf(stderr, "kalvero_assets: cannot render character %d of the font\n", code);
      return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    cGlyphBitmap glyph;
    glyph.code = code;
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advance = roundPixels(slot->advance.x);
    glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.height));
    for (int row = 0; row < glyph.height; ++row) {
      const uint8_t* source = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
      std::memcpy(glyph.coverage.data() + size_t(row) * size_t(glyph.width), source, size_t(glyph.width));
    }
    glyphs.push_back(std::move(glyph));
  }
  return true;
}

// Shelves left to right, top to bottom, in character order; returns the height used.
int packGlyphs(std::vector<cGlyphBitmap>& glyphs) {
  int x = kPadding, y = kPadding, shelfHeight = 0;
  for (cGlyphBitmap& glyph : glyphs) {
    if (glyph.width == 0 || glyph.height == 0) continue;  // the space: nothing to place
    if (x + glyph.width + kPadding > kAtlasWidth) {
      x = kPadding;
      y += shelfHeight + kPadding;
      shelfHeight = 0;
    }
    glyph.atlasX = x;
    glyph.atlasY = y;
    x += glyph.width + kPadding;
    if (glyph.height > shelfHeight) shelfHeight = glyph.height;
  }
  return y + shelfHeight + kPadding;
}

void paintAtlas(const std::vector<cGlyphBitmap>& glyphs, cFontAtlas& out) {
  out.rgba.assign(size_t(out.width) * size_t(out.height) * 4, 0);
  for (size_t i = 0; i < out.rgba.size(); i += 4) out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 255;
  for (const cGlyphBitmap& glyph : glyphs) {
    for (int row = 0; row < glyph.height; ++row) {
      for (int column = 0; column < glyph.width; ++column) {
        const size_t texel = size_t(glyph.atlasY + row) * size_t(out.width) + size_t(glyph.atlasX + column);
        out.rgba[texel * 4 + 3] = glyph.coverage[size_t(row) * size_t(glyph.width) + size_t(column)];
      }
    }
  }
}

// ---- description ----

std::string glyphRecords(const std::vector<cGlyphBitmap>& glyphs, int base) {
  std::string payload;
  for (const cGlyphBitmap& glyph : glyphs) {
    putU16(payload, unsigned(glyph.code));
    putU16(payload, unsigned(glyph.atlasX));
    putU16(payload, unsigned(glyph.atlasY));
    putU16(payload, unsigned(glyph.width));
    putU16(payload, unsigned(glyph.height));
    putI16(payload, glyph.left);
    putI16(payload, base - glyph.top);  // from the line's top down to the bitmap's top row
    putI16(payload, glyph.advance);
    putU8(payload, 0);  // page
    putU8(payload, 15);  // channel: all four
  }
  return payload;
}

// Every pair of printable characters with a nonzero hinted kerning, first character major.
std::string kerningRecords(FT_Face face) {
  std::string payload;
  if (!FT_HAS_KERNING(face)) return payload;
  for (int first = kFirstChar; first <= kLastChar; ++first) {
    const FT_UInt left = FT_Get_Char_Index(face, FT_ULong(first));
    for (int second = kFirstChar; second <= kLastChar; ++second) {
      const FT_UInt right = FT_Get_Char_Index(face, FT_ULong(second));
      FT_Vector delta{};
      if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0) continue;
      const int amount = roundPixels(delta.x);
      if (amount == 0) continue;
      putU16(payload, unsigned(first));
      putU16(payload, unsigned(second));
      putI16(payload, amount);
    }
  }
  return payload;
}

std::string describeFont(FT_Face face, int pixelSize, const std::vector<cGlyphBitmap>& glyphs, const cFontAtlas& atlas) {
  const int base = roundPixels(face->size->metrics.ascender);
  const int lineHeight = roundPixels(face->size->metrics.height);

  std::string info;
  putI16(info, pixelSize);
  info += face->family_name ? face->family_name : "";
  info.push_back('\0');

  std::string common;
  putU16(common, unsigned(lineHeight));
  putU16(common, unsigned(base));
  putU16(common, unsigned(atlas.width));
  putU16(common, unsigned(atlas.height));
  putU16(common, 1);

  std::string pages("font");
  pages.push_back('\0');

  std::string out(kHeader, sizeof kHeader);
  putBlock(out, 1, info);
  putBlock(out, 2, common);
  putBlock(out, 3, pages);
  putBlock(out, 4, glyphRecords(glyphs, base));
  putBlock(out, 5, kerningRecords(face));
  return out;
}

bool buildFromFace(FT_Face face, int pixelSize, cFontAtlas& out) {
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) {
    std::fprintf(stderr, "kalvero_assets: the font has no %d-pixel size\n", pixelSize);
    return false;
  }
  std::vector<cGlyphBitmap> glyphs;
  if (!renderGlyphs(face, glyphs)) return false;
  out.width = kAtlasWidth;
  out.height = nextPowerOfTwo(packGlyphs(glyphs));
  paintAtlas(glyphs, out);
  out.description = describeFont(face, pixelSize, glyphs, out);
  return true;
}

}  // namespace

bool buildFontAtlas(const char* fontFile, int pixelSize, cFontAtlas& out) {
  out = cFontAtlas{};
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "kalvero_assets: FreeType does not start\n");
    return false;
  }
  FT_Face face = nullptr;
  bool ok = false;
  if (FT_New_Face(library, fontFile, 0, &face) != 0) {
    std::fprintf(stderr, "kalvero_assets: cannot open the font %s\n", fontFile);
  } else {
    ok = buildFromFace(face, pixelSize, out);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ok;
}
