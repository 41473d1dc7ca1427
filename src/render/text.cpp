// The bitmap font: reading the description from memory, the engine's glyph and kerning tables
// (sorted once at load so that a lookup is a binary search, not a scan per character), and the
// drawing of a line of text as one batch of textured quads.
#include "render/text.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/data_paths.h"
#include "core/file_bytes.h"
#include "core/log.h"
#include "render/textures.h"

namespace {

constexpr char kFontName[] = "font";
constexpr uint8_t kGlyphBlock = 4;
constexpr uint8_t kKerningBlock = 5;

// ---- reading ----

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
int16_t readI16(const uint8_t* p) { return int16_t(readU16(p)); }
uint32_t readU32(const uint8_t* p) { return uint32_t(readU16(p)) | (uint32_t(readU16(p + 2)) << 16); }

cGlyph glyphAt(const uint8_t* p) {
  cGlyph glyph;
  glyph.id = readU16(p);
  glyph.x = readU16(p + 2);
  glyph.y = readU16(p + 4);
  glyph.width = readU16(p + 6);
  glyph.height = readU16(p + 8);
  glyph.xoffset = readI16(p + 10);
  glyph.yoffset = readI16(p + 12);
  glyph.xadvance = readI16(p + 14);
  glyph.page = p[16];
  glyph.channel = p[17];
  return glyph;
}

cKerning kerningAt(const uint8_t* p) {
  cKerning pair;
  pair.first = readU16(p);
  pair.second = readU16(p + 2);
  pair.amount = readI16(p + 4);
  return pair;
}

// A payload must hold whole records; the count then follows from its size, which the caller
// has already checked against the bytes left.
template <typename Record, typename Decode>
bool readRecords(const uint8_t* payload, size_t payloadSize, size_t recordSize, Decode decode,
                 std::vector<Record>& out) {
  if (payloadSize % recordSize != 0) return false;
  const size_t count = payloadSize / recordSize;
  out.clear();
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(decode(payload + i * recordSize));
  return true;
}

// ---- tables ----

template <typename Record>
Record* copyTable(const std::vector<Record>& records) {
  if (records.empty()) return nullptr;
  Record* table = new Record[records.size()];
  std::copy(records.begin(), records.end(), table);
  return table;
}

bool glyphBefore(const cGlyph& a, const cGlyph& b) { return a.id < b.id; }
bool pairBefore(const cKerning& a, const cKerning& b) {
  return a.first != b.first ? a.first < b.first : a.second < b.second;
}

// The texture entry that holds the font image, or null. Index 0 is the font's own entry (it is
// loaded first), so "0" alone cannot tell a loaded font from a failed one: the name decides.
const cTexture* fontImage(const cEngine& engine) {
  if (engine.fontTexture < 0 || engine.fontTexture >= kTextureTableSize) return nullptr;
  const cTexture& entry = engine.textures[engine.fontTexture];
  if (!entry.used || std::strcmp(entry.name, kFontName) != 0) return nullptr;
  return &entry;
}

// ---- drawing ----

// One glyph quad: corners in the order top-left, top-right, bottom-right, bottom-left of the
// glyph as y grows downward; texture coordinates address the image's rows bottom first.
void emitGlyphQuad(const cGlyph& glyph, int pen, float imageWidth, float imageHeight) {
  const int left = pen + glyph.xoffset;
  const int right = left + glyph.width;
  const int top = glyph.yoffset;
  const int bottom = top + glyph.height;
  const float s0 = float(glyph.x) / imageWidth;
  const float s1 = float(glyph.x + glyph.width) / imageWidth;
  const float t0 = (imageHeight - float(glyph.y)) / imageHeight;
  const float t1 = (imageHeight - float(glyph.y) - float(glyph.height)) / imageHeight;
  glTexCoord2f(s0, t0);
  glVertex3i(left, top, 0);
  glTexCoord2f(s1, t0);
  glVertex3i(right, top, 0);
  glTexCoord2f(s1, t1);
  glVertex3i(right, bottom, 0);
  glTexCoord2f(s0, t1);
  glVertex3i(left, bottom, 0);
}

}  // namespace

bool parseFont(const uint8_t* bytes, size_t size, cFontTables& out) {
  out = cFontTables{};
  if (!bytes || size < kFontHeaderSize) return false;
  cFontTables tables;
  size_t at = kFontHeaderSize;
  while (at < size) {
    const uint8_t type = bytes[at];
    at += 1;
    if (size - at < 4) return false;
    const uint32_t blockSize = readU32(bytes + at);
    if (blockSize < 4 || blockSize > size - at) return false;
    const uint8_t* payload = bytes + at + 4;
    const size_t payloadSize = blockSize - 4;
    if (type == kGlyphBlock && !readRecords(payload, payloadSize, kGlyphRecordSize, glyphAt, tables.glyphs)) {
      return false;
    }
    if (type == kKerningBlock && !readRecords(payload, payloadSize, kKerningRecordSize, kerningAt, tables.kerning)) {
      return false;
    }
    at += blockSize;
  }
  out = std::move(tables);
  return true;
}

void freeFontTables(cEngine& engine) {
  delete[] engine.fontGlyphs;
  delete[] engine.fontKerning;
  engine.fontGlyphs = nullptr;
  engine.fontKerning = nullptr;
  engine.glyphCount = 0;
  engine.kerningCount = 0;
}

void installFontTables(cEngine& engine, const cFontTables& tables) {
  freeFontTables(engine);
  engine.fontGlyphs = copyTable(tables.glyphs);
  engine.fontKerning = copyTable(tables.kerning);
  engine.glyphCount = engine.fontGlyphs ? int32_t(tables.glyphs.size()) : 0;
  engine.kerningCount = engine.fontKerning ? int32_t(tables.kerning.size()) : 0;
  std::stable_sort(engine.fontGlyphs, engine.fontGlyphs + engine.glyphCount, glyphBefore);
  std::stable_sort(engine.fontKerning, engine.fontKerning + engine.kerningCount, pairBefore);
}

int loadFont(cEngine& engine) {
  // The window procedure ignores input while running is clear.
  const uint8_t wasRunning = engine.running;
  engine.running = 0;
  if (fontImage(engine)) deleteTexture(engine, engine.fontTexture);
  engine.fontTexture = 0;
  freeFontTables(engine);

  engine.fontTexture = loadTexture(engine, kFontName, GL_CLAMP_TO_EDGE);
  char path[kPathSize];
  std::vector<uint8_t> bytes;
  const bool named = findDataFile(engine, kFontName, "fnt", path);
  // No description file is the quiet case (text simply draws nothing); a damaged one is named.
  if (named && readFileBytes(path, bytes, kMaxFontFileBytes)) {
    cFontTables tables;
    if (parseFont(bytes.data(), bytes.size(), tables)) {
      installFontTables(engine, tables);
    } else {
      logMessage("font %s: damaged, no text will be drawn", path);
    }
  }
  engine.running = wasRunning;
  return engine.glyphCount > 0 ? 1 : 0;
}

int restoreFont(cEngine& engine) {
  if (engine.fontGlyphs && fontImage(engine)) return 1;
  if (!engine.glContext) return 0;  // nothing to upload the image to
  return loadFont(engine);
}

std::pair<const cGlyph*, const cGlyph*> findGlyphs(const cEngine& engine, int code) {
  const cGlyph* begin = engine.fontGlyphs;
  const cGlyph* end = begin ? begin + engine.glyphCount : begin;
  if (code < 0 || code > 0xffff) return {end, end};
  cGlyph key;
  key.id = uint16_t(code);
  return std::equal_range(begin, end, key, glyphBefore);
}

int kerningBetween(const cEngine& engine, int first, int second) {
  if (!engine.fontKerning || first < 0 || second < 0 || first > 0xffff || second > 0xffff) return 0;
  const cKerning* begin = engine.fontKerning;
  const cKerning* end = begin + engine.kerningCount;
  cKerning key;
  key.first = uint16_t(first);
  key.second = uint16_t(second);
  const cKerning* found = std::lower_bound(begin, end, key, pairBefore);
  return found != end && found->first == key.first && found->second == key.second ? found->amount : 0;
}

void drawText(cEngine& engine, float x, float y, float z, float sx, float sy, const char* text, float r, float g,
              float b, float a) {
  if (!engine.fontGlyphs || !text) return;
  const cTexture* image = fontImage(engine);
  if (!image || image->width <= 0 || image->height <= 0) return;
  const float imageWidth = float(image->width);
  const float imageHeight = float(image->height);

  glPushMatrix();
  glBindTexture(GL_TEXTURE_2D, image->glName);
  glColor4f(r, g, b, a);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glTranslatef(x, y, z);
  glScalef(sx, sy, 1.0f);
  glBegin(GL_QUADS);
  layoutText(engine, text, [&](const cGlyph& glyph, int pen) {
    emitGlyphQuad(glyph, pen, imageWidth, imageHeight);
    engine.primitiveCount += 2;
  });
  glEnd();
  glPopMatrix();
}
