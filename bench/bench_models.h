// Deterministic model text for the import benchmarks: a wavy grid of quads written as an OBJ
// file, so every importer is measured on the same bytes without shipping a model.
#pragma once

#include <string>

// OBJ text of exactly `triangles` triangles (two per quad, the last quad halved when the count
// is odd) over a grid 256 quads wide. The grid is cut into objects of at most 120 rows, each
// with its own position lines (and "vt" lines in the same order when withTexCoords, so faces
// read "f a/a b/b c/c"), which keeps every object under 65536 vertices. Positions and
// coordinates are written with six decimals; the same arguments always give the same text.
std::string makeObjText(int triangles, bool withTexCoords);
