// The blur: a frame-feedback trail. Each frame starts from the previous captured frame, darkened
// by `color` and optionally zoomed by `scaleX` / `scaleY`, and the finished frame is captured
// again every `interval` frames. This file owns the record in single-instance slot 8001, its
// hooks in the frame, the kind-12 command table and its rows of the new, delete and status tables.
#pragma once

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"

struct cBlur {
  cEngine* engine = nullptr;
  int32_t interval = 0;        // capture every `interval` frames; 0 and 1: every frame
  int32_t frameCounter = 0;    // frames since the last capture
  float scaleX = 1.0f;         // half-size of the background quad, clip space
  float scaleY = 1.0f;
  float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};  // the captured frame is modulated with it
  uint8_t active = 0;
  int32_t texture = -1;        // capture texture (table index); -1 = none yet
};

// 1 when made, 0 when the slot is already taken. Needs no GL.
int createBlur(cEngine& engine);
// Deletes the capture texture and frees the record. Returns 1.
int deleteBlur(cEngine& engine);
cBlur* blurEffect(const cEngine& engine);

// Right after the frame's clear: the last capture as the frame's background.
void blurBackground(cBlur& blur);
// After the other composites: captures the finished frame every `interval` frames, making or
// enlarging the capture texture first.
void blurCapture(cBlur& blur);

// ---- commands (dispatcher kind 12): target.entity is the cBlur ----
int blurCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList blurCommandWords();  // the table's words in order
