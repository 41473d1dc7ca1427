// The parser's check of a command's name against its kind's table, before the script runs. The
// engine runs the first table word that the name contains, so a name that is no table word either
// runs a word its writer may not have meant ("cameraposition" runs "camera") or, containing none,
// stops the script only when it is reached. The tables are the kinds' own, read through their
// word lists; this file only says which table serves which dispatcher kind.
#pragma once

#include <cstddef>
#include <cstdint>

enum class WordVerdict : uint8_t {
  Exact,      // a word of the table: runs as written
  Contained,  // no table word, but it contains `word`, which is what runs
  Unknown,    // contains no table word; `word` is the nearest one
  Open,       // contains no table word, and the kind takes any name (a file to load, sky faces)
};

struct cWordCheck {
  WordVerdict verdict = WordVerdict::Exact;
  const char* word = nullptr;  // Contained: the word that runs; Unknown: the nearest word
};

cWordCheck checkCommandWord(uint8_t kind, const char* name);

// Edits that turn a into b: insertions, deletions, substitutions and swaps of two neighbours, with
// letter case ignored ("FogColor" is "fogcolor"). Names longer than 64 characters count as
// far from everything.
size_t wordDistance(const char* a, const char* b);
