// What the frame's end draws over the picture: the information line in a pixel-aligned 2D
// projection, and the debug geometry overlay in the scene's view (object and group boxes,
// vertex and triangle labels). Text itself is text.h's; the frame calls these from presentFrame.
#pragma once

#include "core/engine.h"

// The pixel-aligned 2D pass that text overlays draw in: depth test, culling and depth writes off,
// texturing and blending on, both matrices pushed and the projection set to y downward in pixels
// from the top left; the modelview is current. endOverlay2D pops the matrices and turns depth
// test, culling and depth writes back on.
void beginOverlay2D(const cEngine& engine);
void endOverlay2D();

// The 2D pass around drawInfoText (only while showInfo is set): y downward in pixels, origin at
// the top left. Leaves blending on with the additive blend function, depth test and culling on,
// depth writes on, and both matrices as they were.
void drawOverlay2D(cEngine& engine);

// Inside beginOverlay2D: a black band of opacity `alpha` across the view from pixel row `top` down
// to `bottom`, so that additive text over it stays readable on a bright picture. Leaves texturing
// on and the blend function at (source alpha, one minus source alpha).
void drawDarkBand(const cEngine& engine, float top, float bottom, float alpha);

// One line of text across the bottom of a message band: at pixel row y (top of the line, y
// downward) on a dark translucent band the width of the view, at the information line's scale,
// in `color`. Leaves the same state as drawOverlay2D, with the additive blend function.
constexpr float kScreenLineHeight = 24.0f;  // pixels a line and its band take at that scale
void drawScreenLine(cEngine& engine, float y, const char* text, const float color[4]);

// "<primitives> @<fps>" at (10, 10) at 0.6 scale in white; the count is the primitives
// submitted so far in this frame, before the line's own glyphs. With stereo on, a second line
// "Eye <angle> Len <separation>" at (10, 45).
void drawInfoText(cEngine& engine);
// The information line: "<primitives> @<fps>", or "<primitives> <ms> ms/frame" under one frame a
// second; while a lightmap bake runs, followed by " bake <percent done>%".
void formatInfoLine(const cEngine& engine, char (&line)[64]);

// The overlay selected by geometryMode: 1 object boxes (yellow) and group boxes (green) with
// group numbers, 2 vertex numbers "group-vertex" of visible groups, 3 triangle numbers
// "group,surface,triangle" at each triangle's first vertex, 4 every keyframer's key path with
// its labels (drawn by that kind). Labels read upright at 0.01 world units per font pixel.
// Leaves blending off, depth test, culling and depth writes on, texturing on, lighting off, the
// colour white and the additive blend function.
void drawGeometryOverlay(cEngine& engine);

// A box outline from its eight corners in the object box corner order, as five line strips in
// the current colour; culling, depth test and texturing are off meanwhile and on afterwards.
void drawBoxLines(const float corners[8][3]);
