// The baker's arithmetic that needs no GL: how a surface's triangles are packed pairwise into the
// cells of a square lightmap, where the sample views of a triangle stand (its corners, then the
// corners of its subdivisions), the camera angles of a view, how one view's pixels become a
// sample colour, how painted texels are padded, and how the coordinates are inset once the
// lightmap is final. radiosity.cpp draws with these.
#pragma once

#include <cstdint>
#include <vector>

// One sample view: the eye and the point it looks at, in world space.
struct cSampleView {
  float eye[3] = {};
  float target[3] = {};
  int32_t angle = 120;   // the baked object's bakeViewAngle, degrees
};

// The cell edge of the atlas for `triangles` triangles: triangles are paired into square cells,
// c cells across with v = sqrt((t + 1) / 2), rounded up when v / 2 has a fraction.
int atlasCellSize(int triangles, int lmSize);

// Replaces `coords` with the atlas corners of `triangles` triangles: 12 values per triangle,
// (x, y, 0, lmSize) per corner. Even triangles take the upper-left half of their cell, odd ones
// the lower-right half; rows of cells rise from y = 1. Every corner lies inside the lightmap.
void packAtlas(int triangles, int lmSize, std::vector<int32_t>& coords);

// Moves every corner one pixel into its triangle, so a bilinear lookup near an edge stays
// inside what was painted.
void insetAtlas(std::vector<int32_t>& coords);

// Views taken for one triangle baked at `depth` (below 1 counts as 1): 4^depth - 1.
int64_t viewsPerTriangle(int depth);

// Appends the views of one triangle in the order the lightmap painter consumes them: the three
// corners, then the four sub-triangles (p0 m01 m02), (p1 m12 m01), (p2 m02 m12), (m01 m12 m02)
// one level deeper, down to depth 1.
void appendTriangleViews(const float p0[3], const float p1[3], const float p2[3], const float target[3], int angle,
                         int depth, std::vector<cSampleView>& out);

// The camera angles of a sample view: degrees about x, then y, then z, whose rotations (as the
// engine turns its view with viewRotate) give the upper-left 3 x 3 of `view`, a column-major
// view matrix without scale. Looking along a y axis of the view, x and z are not apart: z is 0.
void viewRotationAngles(const float view[16], float degrees[3]);

// A view's colour from its channel averages: when any average is above darkLevel all three are
// multiplied by litPower; each is clamped to 0..255 and truncated.
void weighSample(const double average[3], int darkLevel, float litPower, uint8_t out[3]);

// Pads the painted texels of a lightmap past their edges: `rgba` is size x size, alpha 0 where no
// triangle was painted. Each of `texels` rounds gives every unpainted texel next to a filled one
// the mean colour of its filled neighbours (eight around it), so a bilinear lookup at a
// triangle's edge never blends in an unbaked texel. Writes the RGB result to `rgb`.
void dilateLightmap(std::vector<uint8_t>& rgba, int size, int texels, uint8_t* rgb);

// The lightmap vertices of one triangle painted at `depth`, in the order of appendTriangleViews:
// each emitted triangle takes three consecutive sample colours. Integer midpoints truncate.
struct cPaintedVertex {
  int32_t x = 0, y = 0;
  int32_t sample = 0;    // index into the surface's sample colours
};
void paintSubTriangles(const int32_t a[2], const int32_t b[2], const int32_t c[2], int depth, int32_t& counter,
                       std::vector<cPaintedVertex>& out);
