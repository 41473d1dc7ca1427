// Every kind that holds a scene object by position, on the real context: while its object lives
// the effect changes it or draws with it; once the object is deleted and a new one is made in the
// same position (in the same batch, with no frame between), the new object is left alone and the
// effect draws nothing. One table of kinds, run through their own commands and the frame's passes;
// and a model reloaded in place stays the object its effects hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "app/frame_passes.h"
#include "commands/command_test_support.h"
#include "commands/lifecycle_commands.h"
#include "effects/csg.h"
#include "effects/shadows.h"
#include "effects/stencil_scene.h"
#include "effects/texgfx.h"
#include "entities/deform.h"
#include "entities/flares.h"
#include "entities/fluid.h"
#include "entities/height_grid.h"
#include "entities/keyframer.h"
#include "entities/particles.h"
#include "entities/water.h"
#include "scene/lights.h"
#include "scene/model_file.h"

namespace {

using Floats = std::vector<float>;

constexpr int kGridSide = 5;

struct HeldObjectGlTest : StencilSceneTest {
  char savedDataPath[kPathSize] = {};

  void SetUp() override {
    StencilSceneTest::SetUp();
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
  }
  void TearDown() override {
    deleteEffects();
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    StencilSceneTest::TearDown();
  }

  void deleteEffects() {
    deleteAllCsgs(e);
    deleteAllShadows(e);
    deleteAllTexgfx(e);
    deleteAllDeforms(e);
    deleteAllFramers(e);
    deleteAllWaters(e);
    deleteAllFluids(e);
    deleteAllParticles(e);
    deleteAllFlares(e);
  }

  // A 2 x 2 x 2 box, or a flat kGridSide x kGridSide grid (water and fluid need one), in view.
  int newObject(bool grid) {
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, at[3] = {0, 0, -10}, white[3] = {1, 1, 1};
    cObject& object = newBox(lo, hi, at, white);
    if (grid) {
      deleteGroupBuffers(object);
      cMeshGroup& group = object.groups[0];
      setVertexCount(group, kGridSide * kGridSide);
      setTexCoordCount(group, kGridSide * kGridSide);
      for (int v = 0; v < kGridSide * kGridSide; ++v) {
        group.positions[size_t(v) * 3] = float(v % kGridSide) - 2.0f;
        group.positions[size_t(v) * 3 + 2] = 2.0f - float(v / kGridSide);
        group.normals[size_t(v) * 3 + 1] = 1.0f;
      }
      setTriangleCount(group.surfaces[0], 2 * (kGridSide - 1) * (kGridSide - 1));
      object.rotation[0] = 60.0f;  // tilted towards the camera
      computeBoundingBoxes(object);
      updateTransform(object);
      createBuffers(object);
      writeGridTriangles(group, kGridSide);
    }
    return slotOf(object);
  }

  // A record of a kind's table to the entity at `position`.
  void command(KindCommands table, void* entity, int position, const char* word, const Floats& args = {}) {
    int32_t result = 0;
    EXPECT_EQ(kindCommand(e, table, entity, position, word, args.data(), args.size(), result), 0) << word;
  }
  int newEntity(const char* kind, float x, float a1 = 0.0f) {
    cCommandValues values;
    values.index = x;
    values.args[0] = a1;
    int32_t result = -1;
    newCommands({&e, nullptr}, kind, values, result);
    EXPECT_GE(result, 0) << kind;
    return result;
  }

  // One frame as the loop runs it, 50 ms after the last: the update pass, then the opaque and
  // transparent passes. Returns the primitives drawn.
  int frame() {
    e.nowTick += 50;
    updateEntities(e);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    setupMonoView(e);
    e.primitiveCount = 0;
    drawOpaquePass(e);
    drawTransparentPass(e);
    endShadowFrame(e);
    return e.primitiveCount;
  }

  // What the kinds change on an object: place, switches, heights, texture coordinates, textures
  // and colours.
  static Floats fingerprint(const cObject& object) {
    Floats all(object.position, object.position + 3);
    all.insert(all.end(), object.rotation, object.rotation + 3);
    all.push_back(object.active);
    all.push_back(object.inCsg);
    for (const cMeshGroup& group : object.groups) {
      all.insert(all.end(), group.positions.begin(), group.positions.end());
      all.insert(all.end(), group.texCoords.begin(), group.texCoords.end());
      for (const cSurface& surface : group.surfaces) {
        all.push_back(surface.baseTexture);
        all.insert(all.end(), surface.diffuse, surface.diffuse + 4);
      }
    }
    return all;
  }
  static int triangles(const cObject& object) {
    int count = 0;
    for (const cMeshGroup& group : object.groups) {
      for (const cSurface& surface : group.surfaces) count += surface.triangleCount;
    }
    return count;
  }
};

struct cKindCase {
  const char* kind;
  bool grid;                                                 // the object is a grid, not a box
  std::function<void(HeldObjectGlTest& t, int slot)> start;  // an effect on `slot`, switched on
};

TEST_F(HeldObjectGlTest, ANewObjectInTheSlotOfADeletedOneIsLeftAloneByEveryKind) {
  HeldObjectGlTest& f = *this;
  const cKindCase cases[] = {
      {"csg, second operand", false,
       [](HeldObjectGlTest& t, int slot) {
         const int other = t.newObject(false);
         const int c = t.newEntity("cCSG", float(other), float(slot));
         t.command(csgCommands, csgAt(t.e, c), c, "active");
       }},
      {"csg, first operand", false,
       [](HeldObjectGlTest& t, int slot) {
         const int other = t.newObject(false);
         const int c = t.newEntity("cCSG", float(slot), float(other));
         t.command(csgCommands, csgAt(t.e, c), c, "active");
       }},
      {"shadow", false,
       [](HeldObjectGlTest& t, int slot) {
         if (t.e.lightCount == 0) t.newLight(0, 20, -10);
         const int s = t.newEntity("cShadow", float(slot), -1.0f);
         t.command(shadowCommands, shadowAt(t.e, s), s, "active");
       }},
      {"texgfx", false,
       [](HeldObjectGlTest& t, int slot) {
         const int x = t.newEntity("cTexgfx", float(slot));
         t.command(texgfxCommands, texgfxAt(t.e, x), x, "addtex", {7});
         t.command(texgfxCommands, texgfxAt(t.e, x), x, "shift", {0.25f, 0, 10});
         t.command(texgfxCommands, texgfxAt(t.e, x), x, "active", {1});
       }},
      {"deform", false,
       [](HeldObjectGlTest& t, int slot) {
         const int d = t.newEntity("cDeform", float(slot));
         t.command(deformCommands, deformAt(t.e, d), d, "position", {0.1f, 0, 0});
         t.command(deformCommands, deformAt(t.e, d), d, "active", {1});
       }},
      {"keyframer", false,
       [](HeldObjectGlTest& t, int slot) {
         const int k = t.newEntity("cFramer", float(slot));
         t.command(framerCommands, framerAt(t.e, k), k, "total", {2, 100});
         t.command(framerCommands, framerAt(t.e, k), k, "position", {1, 3, 0, 10});
         t.command(framerCommands, framerAt(t.e, k), k, "loop", {1});
         t.command(framerCommands, framerAt(t.e, k), k, "start");
       }},
      {"water", true,
       [](HeldObjectGlTest& t, int slot) {
         const int w = t.newEntity("cWater", float(slot));
         t.command(waterCommands, waterAt(t.e, w), w, "wave", {2, 1, 0.02f});
         t.command(waterCommands, waterAt(t.e, w), w, "coord", {2, 2});
         t.command(waterCommands, waterAt(t.e, w), w, "active", {1});
       }},
      {"fluid", true,
       [](HeldObjectGlTest& t, int slot) {
         const int w = t.newEntity("cFluide", float(slot));
         t.command(fluidCommands, fluidAt(t.e, w), w, "addimpulse", {2, 2, 1, 40});
         t.command(fluidCommands, fluidAt(t.e, w), w, "active", {1});
       }},
      {"particles", false,
       [](HeldObjectGlTest& t, int slot) {
         const int p = t.newEntity("cParticle", float(slot));
         t.command(particleCommands, particleAt(t.e, p), p, "add", {float(slot), 0, 0});
         t.command(particleCommands, particleAt(t.e, p), p, "active", {1});
       }},
      {"flare", false,
       [](HeldObjectGlTest& t, int slot) {
         const int l = t.newEntity("cFlare", float(slot));
         t.command(flareCommands, flareAt(t.e, l), l, "add", {float(slot), 0, 0});
         t.command(flareCommands, flareAt(t.e, l), l, "test", {0});  // always drawn
         t.command(flareCommands, flareAt(t.e, l), l, "size", {1});
         t.command(flareCommands, flareAt(t.e, l), l, "active", {1});
       }},
  };
  for (const cKindCase& c : cases) {
    SCOPED_TRACE(c.kind);
    const int slot = f.newObject(c.grid);
    c.start(f, slot);
    // While its object lives, the effect changes it or draws more than the object alone.
    const cObject& first = *objectAt(e, slot);
    const Floats before = fingerprint(first);
    bool touched = false;
    for (int n = 0; n < 4; ++n) touched = f.frame() != triangles(first) || touched;
    EXPECT_TRUE(touched || fingerprint(first) != before) << "the effect works on its own object";

    deleteObject(e, slot);
    objects.erase(std::find(objects.begin(), objects.end(), slot));
    ASSERT_EQ(f.newObject(c.grid), slot) << "the new object takes the freed position";
    const cObject& second = *objectAt(e, slot);
    const Floats untouched = fingerprint(second);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(f.frame(), triangles(second)) << "the new object alone is drawn";
    EXPECT_EQ(fingerprint(second), untouched);

    f.deleteEffects();
    for (int object : objects) deleteObject(e, object);
    objects.clear();
  }
}

// A model reloaded in place (live reload) stays the same object: a deform keeps driving it.
TEST_F(HeldObjectGlTest, AnObjectWhoseModelIsReloadedKeepsItsEffects) {
  std::snprintf(e.dataPath, kPathSize, "%s/Data/", KALVERO_BINARY_DIR);  // the generated models
  const int slot = createObject(e, "cube");
  ASSERT_GE(slot, 0);
  objects.push_back(slot);
  cObject& object = *objectAt(e, slot);
  ASSERT_FALSE(object.groups.empty()) << "the generated cube model exists";
  object.active = 1;
  const int d = newEntity("cDeform", float(slot));
  command(deformCommands, deformAt(e, d), d, "position", {1, 0, 0});
  command(deformCommands, deformAt(e, d), d, "active", {1});
  frame();
  const float before = object.position[0];
  EXPECT_GT(before, 0.0f);
  const uint32_t meshSerial = object.serial;
  ASSERT_TRUE(reloadModel(object));
  EXPECT_NE(object.serial, meshSerial) << "the baker tells the new mesh from the old";
  frame();
  EXPECT_GT(object.position[0], before);
}

}  // namespace
