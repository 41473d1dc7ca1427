// Which table serves each dispatcher kind (the dispatcher's own kind table picks the same
// functions), the first-match rule applied to a name without running anything, and the nearest
// word for a name that matches none.
#include "script/command_words.h"

#include <cctype>
#include <cstring>

#include "bake/radiosity.h"
#include "commands/lifecycle_commands.h"
#include "commands/scene_commands.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/csg.h"
#include "effects/glow.h"
#include "effects/shadows.h"
#include "effects/texgfx.h"
#include "entities/deform.h"
#include "entities/flares.h"
#include "entities/fluid.h"
#include "entities/keyframer.h"
#include "entities/particles.h"
#include "entities/skybox.h"
#include "entities/water.h"
#include "scene/lights.h"
#include "scene/object_commands.h"

namespace {

constexpr size_t kMaxComparedLength = 64;

struct cKindWords {
  uint8_t kind;
  cCommandWordList (*words)();  // null: every name is open (load names a file)
  bool openNames;               // a name that contains no word still means something
};

// The skybox takes any other word as the base name of its six face images.
const cKindWords kKindWords[] = {
    {0, sceneCommandWords, false},     {1, objectCommandWords, false},   {2, texgfxCommandWords, false},
    {3, waterCommandWords, false},     {4, particleCommandWords, false}, {5, flareCommandWords, false},
    {6, lightCommandWords, false},     {7, skyboxCommandWords, true},    {8, framerCommandWords, false},
    {9, deformCommandWords, false},    {10, radiosityCommandWords, false}, {11, bloomCommandWords, false},
    {12, blurCommandWords, false},     {13, shadowCommandWords, false},  {14, csgCommandWords, false},
    {15, fluidCommandWords, false},    {16, glowCommandWords, false},    {50, nullptr, true},
    {51, deleteClassWords, false},     {52, newClassWords, false},       {53, statusQueryWords, false},
};

const cKindWords* kindWords(uint8_t kind) {
  for (const cKindWords& row : kKindWords) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

bool isTableWord(const cCommandWordList& list, const char* name) {
  for (size_t i = 0; i < list.count; ++i) {
    if (std::strcmp(list.word(i), name) == 0) return true;
  }
  return false;
}

// The engine's rule: the first word in table order that the name contains.
const char* firstContainedWord(const cCommandWordList& list, const char* name) {
  for (size_t i = 0; i < list.count; ++i) {
    if (std::strstr(name, list.word(i))) return list.word(i);
  }
  return nullptr;
}

// The nearest word; on a tie the earlier one in the table.
const char* nearestWord(const cCommandWordList& list, const char* name) {
  const char* best = nullptr;
  size_t bestDistance = 0;
  for (size_t i = 0; i < list.count; ++i) {
    const size_t distance = wordDistance(name, list.word(i));
    if (!best || distance < bestDistance) {
      best = list.word(i);
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

cWordCheck checkCommandWord(uint8_t kind, const char* name) {
  const cKindWords* row = kindWords(kind);
  if (!row || !row->words) return {WordVerdict::Open, nullptr};
  const cCommandWordList list = row->words();
  if (isTableWord(list, name)) return {WordVerdict::Exact, nullptr};
  if (const char* runs = firstContainedWord(list, name)) return {WordVerdict::Contained, runs};
  if (row->openNames) return {WordVerdict::Open, nullptr};
  return {WordVerdict::Unknown, nearestWord(list, name)};
}

// Optimal string alignment over two rows of the table kept three deep (a swap looks two back).
size_t wordDistance(const char* a, const char* b) {
  const size_t n = std::strlen(a), m = std::strlen(b);
  if (n > kMaxComparedLength || m > kMaxComparedLength) return n > m ? n : m;
  size_t rows[3][kMaxComparedLength + 1];
  const auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  for (size_t j = 0; j <= m; ++j) rows[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    size_t* row = rows[i % 3];
    const size_t* up = rows[(i - 1) % 3];
    const size_t* twoUp = rows[(i + 1) % 3];
    row[0] = i;
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
      size_t best = up[j - 1] + cost;
      if (up[j] + 1 < best) best = up[j] + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]) && twoUp[j - 2] + 1 < best) {
        best = twoUp[j - 2] + 1;
      }
      row[j] = best;
    }
  }
  return rows[n % 3][m];
}
