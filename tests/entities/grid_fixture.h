// A pool object carrying a flat N x N grid for the water and fluid tests: vertex (c, r) at
// (c x spacing, 0, -r x spacing), so rows run towards -z and the grid faces up; one surface
// with the grid's triangles in row order. With GridRows::TowardsPlusZ vertex (c, r) lies at
// (c x spacing, 0, r x spacing) instead, its triangles wound to face up all the same.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "platform/platform.h"
#include "scene/object.h"
#include "support/test_support.h"

// The log lines written between construction and text().
struct cLogCapture {
  std::string path;
  explicit cLogCapture(const std::string& name) : path(scratchPath(name)) {
    setLogQuiet(true);
    EXPECT_TRUE(openLogFile(path.c_str()));
  }
  ~cLogCapture() { finish(); }
  void finish() {
    closeLogFile();
    setLogQuiet(false);
  }
  std::string text() {
    finish();
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  int lines() {
    const std::string all = text();
    return int(std::count(all.begin(), all.end(), '\n'));
  }
};

// A command of a kind's table addressed to `entity`, which always answers 0; the table's status
// (0 when a word matched).
inline int entityCommand(KindCommands table, cEngine& engine, void* entity, const char* name,
                         const std::vector<float>& args) {
  const cCommandTarget target{&engine, entity};
  cCommandValues values;
  for (size_t i = 0; i < args.size() && i < 4; ++i) values.args[i] = args[i];
  int32_t result = -99;
  const int status = table(target, name, values, result);
  EXPECT_EQ(result, 0) << name;
  return status;
}

enum class GridRows { TowardsMinusZ, TowardsPlusZ };

inline cObject& makeGridObject(cEngine& engine, int side, float spacing = 1.0f, int extraGroups = 0,
                               GridRows rows = GridRows::TowardsMinusZ) {
  const float rowStep = rows == GridRows::TowardsMinusZ ? -spacing : spacing;
  const int slot = createObject(engine, "absent");  // no such model: the object starts empty
  EXPECT_GE(slot, 0);
  cObject& object = *objectAt(engine, slot);
  setGroupCount(object, 1 + extraGroups);
  cMeshGroup& grid = object.groups[0];
  setVertexCount(grid, side * side);
  setTexCoordCount(grid, side * side);
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      float* p = &grid.positions[3 * size_t(c + r * side)];
      p[0] = c * spacing;
      p[2] = float(r) * rowStep;
      grid.normals[3 * size_t(c + r * side) + 1] = 1.0f;
      grid.texCoords[2 * size_t(c + r * side)] = float(c) / float(side - 1);
      grid.texCoords[2 * size_t(c + r * side) + 1] = float(r) / float(side - 1);
    }
  }
  setSurfaceCount(grid, 1);
  cSurface& surface = grid.surfaces[0];
  setTriangleCount(surface, 2 * (side - 1) * (side - 1));
  int t = 0;
  for (int r = 0; r < side - 1; ++r) {
    for (int c = 0; c < side - 1; ++c) {
      const int k = c + r * side;
      const int towardsMinusZ[6] = {k, k + 1, k + side + 1, k, k + side + 1, k + side};
      const int towardsPlusZ[6] = {k, k + side, k + side + 1, k, k + side + 1, k + 1};
      const int* corners = rows == GridRows::TowardsMinusZ ? towardsMinusZ : towardsPlusZ;
      for (int i = 0; i < 6; ++i) surface.indices[size_t(3 * t + i)] = uint16_t(corners[i]);
      t += 2;
    }
  }
  for (int g = 1; g <= extraGroups; ++g) {
    setVertexCount(object.groups[size_t(g)], 3);
    setTexCoordCount(object.groups[size_t(g)], 3);
  }
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::copy(white, white + 4, surface.diffuse);
  std::copy(white, white + 4, surface.ambient);
  object.active = 1;
  computeBoundingBoxes(object);
  updateTransform(object);
  return object;
}

inline void deleteAllObjectsOf(cEngine& engine) {
  for (int p = 0; p < engine.objectCount; ++p) {
    if (objectAt(engine, p)) deleteObject(engine, p);
  }
}

inline int slotOf(const cEngine& engine, const cObject& object) {
  for (int i = 0; i < engine.objectCount; ++i) {
    if (objectAt(engine, i) == &object) return i;
  }
  return -1;
}

inline float gridHeight(const cObject& object, int side, int column, int row) {
  return object.groups[0].positions[3 * size_t(column + row * side) + 1];
}

inline void setGridHeight(cObject& object, int side, int column, int row, float height) {
  object.groups[0].positions[3 * size_t(column + row * side) + 1] = height;
}
