// What the frame's end draws over the picture: the information line in a pixel-aligned 2D
// projection, and the debug geometry overlay in the scene's view (object and group boxes,
// vertex and triangle labels). Text itself is text.h's; the frame calls these from presentFrame.
#pragma once

#include "app/engine.h"

// The 2D pass around drawInfoText (only while showInfo is set): y downward in pixels, origin at
// the top left. Leaves blending on with the additive blend function, depth test and culling on,
// depth writes on, and both matrices as they were.
void drawOverlay2D(cEngine& engine);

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
