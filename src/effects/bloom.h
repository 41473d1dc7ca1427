// The bloom: the bright parts of the frame (2 x (colour - threshold)) blurred in a small square
// texture and added over the frame. Windowed mode renders the scene a second time at the texture's
// size before the frame; full-screen mode reuses the previous finished frame instead, one frame
// late. This file owns the record in single-instance slot 8003, its hooks, the kind-11 command
// table and its rows of the new, delete and status tables.
#pragma once

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"

struct cBloom {
  cEngine* engine = nullptr;
  static constexpr const char* kSettingsWord = "bloom.settings";  // names in log lines
  static constexpr const char* kNumElemsWord = "bloom.numelems";
  int32_t size = 512;                             // side of the bloom texture when first made
  float threshold[4] = {0.5f, 0.5f, 0.5f, 1.0f};  // subtracted in the bright pass (rgb only)
  int32_t numElems = 4;                           // taps per blur direction
  int32_t offset = 2;                             // tap spacing
  float weight = 0.3f;                            // alpha of each blur tap
  uint8_t active = 0;
  uint8_t fullscreen = 0;                         // 0 windowed, 1 from the previous frame
  int32_t bloomTexture = 0;                       // the blurred bright pass; 0 = none yet
  int32_t frameTexture = 0;                       // full-screen mode's copy of the frame; 0 = none
};

// 1 when made, 0 when the slot is already taken. Needs no GL.
int createBloom(cEngine& engine);
// Deletes both textures and frees the record. Returns 1.
int deleteBloom(cEngine& engine);
cBloom* bloomEffect(const cEngine& engine);

// Switches on only with an engine and a driver that has GL_ARB_multitexture and
// GL_ARB_texture_env_combine (the bright pass needs the combiners); otherwise off.
void setBloomActive(cBloom& bloom, bool on);

// Windowed mode, before the frame's clear: the scene at the texture's size, bright pass, blur.
void bloomPrepass(cBloom& bloom);
// Windowed mode, after the scene: adds the bloom texture over the frame.
void bloomComposite(cBloom& bloom);
// Full-screen mode, after the scene: copies the finished frame, then adds the bloom texture made
// from the frame before.
void bloomCapture(cBloom& bloom);
// Full-screen mode: the bright pass and blur of the captured frame into the bloom texture, for
// the next frame's capture to add.
void bloomUpdate(cBloom& bloom);

// ---- commands (dispatcher kind 11): target.entity is the cBloom ----
int bloomCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList bloomCommandWords();  // the table's words in order
