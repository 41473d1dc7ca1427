// What the blur, the glow and the bloom share: the scope a screen-space pass runs in (tracked
// state flushed, multisampling off, identity matrices, the stereo viewport), copies of the back
// buffer into table textures, the separable tap blur, the bright pass through texture combiners,
// the additive composite and the making of their render-target textures. The effects themselves
// live in blur.h, glow.h and bloom.h.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/command_table.h"
#include "core/engine.h"
#include "core/number.h"
#include "render/screen_quad.h"

// Hands the frame's tracked GL state over to plain GL calls and back: the constructor sends what
// the tracker still holds (with unit 0 active), the destructor makes the tracker forget, so the
// passes after an effect send everything they want. Multisampling is switched off for the span
// when the engine uses it.
struct cEffectScope {
  explicit cEffectScope(const cEngine& engine);
  ~cEffectScope();
  cEffectScope(const cEffectScope&) = delete;
  cEffectScope& operator=(const cEffectScope&) = delete;
  const cEngine& engine;
};

// In side-by-side stereo: pushes the viewport and sets it to the whole window; popped by the
// destructor. Does nothing in mono.
struct cStereoViewport {
  explicit cStereoViewport(const cEngine& engine);
  ~cStereoViewport();
  cStereoViewport(const cStereoViewport&) = delete;
  cStereoViewport& operator=(const cStereoViewport&) = delete;
  bool pushed;
};

// Draws the scene's views at the texture's size in the lower-left of the back buffer, with the
// window's aspect (both eyes side by side in stereo), and copies that into the texture. `draw`
// draws one view; viewWidth and viewHeight are the texture's while it runs. The views start from
// the scene's clear colour, or from black for a source that only adds light.
void renderViewsInto(cEngine& engine, int texture, void (*draw)(cEngine& engine), bool blackBackground);

// Clears colour (to black), depth and stencil, keeping the scene's clear colour. What the effects
// add over the frame starts from black: with the scene's clear colour there, every composite
// would add that colour over the whole window.
void clearToBlack();

// The end of a pass at texture size: pops the matrices pushed for it, blend function back to
// (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), blending off, depth test on.
void endTexturePass();

// One GL_QUADS over the view showing the texture from (0, 0) to (s, t).
void drawScreenQuad(float s, float t);

// Copies the lower-left width x height of the back buffer into a table texture.
void copyIntoTexture(const cEngine& engine, int texture, int width, int height);

// Blurs a table texture along x, then y: `taps` additive copies `offset` / width apart with
// `weight` as their alpha, drawn at the texture's size in the lower-left of the back buffer and
// copied back. Expects identity matrices; leaves blending on with (GL_SRC_ALPHA, GL_ONE).
void tapBlur(const cEngine& engine, int texture, int taps, int offset, float weight);

// Draws 2 x (texel - threshold), clamped, of the source over (0, 0) .. (s, t) through unit 0's
// combiners; every attribute is put back.
void brightPass(const cEngine& engine, int source, float s, float t, const float threshold[4]);

// Adds a table texture over the whole window; ends with blending off and the depth test on.
void compositeTexture(const cEngine& engine, int texture);

// A frame-sized target: each side the smallest power of two that holds width and height, made
// zero-filled with plain linear filtering and the size limit lifted. False, with nothing made, when a side
// cannot be fitted (logged, naming `who`); table index 0 when the table is full.
bool createFrameTexture(cEngine& engine, int width, int height, GLint wrap, const char* who, int& texture);

// A square target of side `size` (lowered to the engine's size limit), made with the filter mode
// in force; 0 when the table is full.
int createSquareTexture(cEngine& engine, int size);

// The glow's and the bloom's square target: made at `size` when there is none (at the window's
// smaller side as a power of two, with one log line, when `size` is larger than that side), and
// made again at that side when the window becomes smaller than it. False, with
// one log line naming `who`, when the table is full; the texture stays 0 then.
bool fitSquareTexture(cEngine& engine, int32_t& texture, int size, const char* who);

// The texture's table entry holds a texture (a used entry with a GL name). Entry 0 means "none"
// to the effects even while the font holds it, so it never counts.
bool textureExists(const cEngine& engine, int texture);

// The effects' rows of the new, delete and status tables: the single effect is made, deleted or
// asked for its active flag.
template <int (*Create)(cEngine&)>
void newEffectRow(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  result = Create(engine);
}
template <int (*Delete)(cEngine&)>
void deleteEffectRow(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  result = Delete(engine);
}
template <typename Effect, int Slot>
void statusEffectRow(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  const Effect* effect = static_cast<const Effect*>(engine.slots[Slot]);
  result = effect && effect->active ? 1 : 0;
}

// A kind's command table run on its single effect: 0 when a word matched (acted on only when the
// effect exists), 1 when none did.
template <typename Effect, size_t N>
int runEffectCommand(const cCommandWord<void (*)(Effect&, const cCommandValues&)> (&table)[N],
                     const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const auto* row = findCommandWord(table, name);
  if (!row) return 1;
  if (target.entity) row->handler(*static_cast<Effect*>(target.entity), values);
  return 0;
}

// Taps per blur direction: every tap is a texture-sized quad, so a script's 1e9 would stall the
// frame loop; 64 taps on a 512 texture took 4.5 s a frame on a loaded llvmpipe against 0.9 s for
// the default 4 (bench/size_limits_bench), and 16 is already a wide blur. A count outside 0 .. 16 is cut with one log line
// naming `who` (the effect and its word).
constexpr int kMaxBlurTaps = 16;
int clampTaps(float value, const char* who);

// "settings", "numelems" and "offset" of the glow and the bloom, which name their fields alike
// (each record names its words in kSettingsWord and kNumElemsWord for the log).
template <typename Effect>
void commandSettings(Effect& effect, const cCommandValues& values) {
  effect.size = toInt(values.args[0]);
  effect.numElems = clampTaps(values.args[1], Effect::kSettingsWord);
  effect.offset = toInt(values.args[2]);
}
template <typename Effect>
void commandNumElems(Effect& effect, const cCommandValues& values) {
  effect.numElems = clampTaps(values.args[0], Effect::kNumElemsWord);
}
template <typename Effect>
void commandOffset(Effect& effect, const cCommandValues& values) {
  effect.offset = toInt(values.args[0]);
}
