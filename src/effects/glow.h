// The glow: the scene's objects drawn with their lightmap textures into a small square texture,
// blurred there and added over the frame. This file owns the record in single-instance slot
// 8002, its two hooks, the kind-16 command table and its rows of the new, delete and status tables.
#pragma once

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"

struct cGlow {
  cEngine* engine = nullptr;
  static constexpr const char* kSettingsWord = "glow.settings";  // names in log lines
  static constexpr const char* kNumElemsWord = "glow.numelems";
  int32_t texture = 0;                          // glow texture (table index); 0 = none yet
  float color[4] = {1.0f, 1.0f, 1.0f, 0.3f};    // alpha: weight of each blur tap; rgb not read
  uint8_t active = 0;
  int32_t size = 512;                           // side of the texture when it is first made
  int32_t numElems = 4;                         // taps per blur direction
  int32_t offset = 2;                           // tap spacing
};

// 1 when made, 0 when the slot is already taken. Needs no GL.
int createGlow(cEngine& engine);
// Deletes the glow texture and frees the record. Returns 1.
int deleteGlow(cEngine& engine);
cGlow* glowEffect(const cEngine& engine);

// Before the frame's clear: renders the lightmaps into the glow texture and blurs it.
void glowPrepass(cGlow& glow);
// After the scene: adds the glow texture over the frame.
void glowComposite(cGlow& glow);

// ---- commands (dispatcher kind 16): target.entity is the cGlow ----
int glowCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList glowCommandWords();  // the table's words in order
