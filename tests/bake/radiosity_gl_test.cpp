// The lightmap baker on the real context: a closed room lit only by an unlit panel, baked once and
// twice, saved and loaded again; the command table; commands waiting behind a bake; and sliced,
// tiled bakes against the whole bake one view at a time.
#include <gtest/gtest.h>

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_passes.h"
#include "app/overlays.h"
#include "bake/radiosity.h"
#include "commands/command_queue.h"
#include "commands/command_test_support.h"
#include "commands/gl_pixels.h"
#include "commands/lifecycle_commands.h"
#include "commands/script_runner.h"
#include "core/pools.h"
#include "entities/skybox.h"
#include "render/gl_state.h"
#include "render/textures.h"
#include "scene/geometry.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/face_meshes.h"
#include "support/test_support.h"

namespace {

constexpr float kHalf = 50.0f;  // the room spans -50 .. 50 on every axis

// The face turned to look into the cube: corners reversed, normal negated.
cFace inward(const cFace& face) {
  cFace turned = face;
  for (int c = 0; c < 4; ++c) std::memcpy(turned.corners[c], face.corners[3 - c], sizeof face.corners[c]);
  for (float& n : turned.normal) n = -n;
  return turned;
}

struct RadiosityGlTest : ::testing::Test {
  cEngine& e = glEngine();
  std::vector<int> objects;
  std::string dir;
  char savedDataPath[kPathSize] = {};
  char savedUserPath[kPathSize] = {};
  float savedTranslate[3] = {};
  float savedRotate[3] = {};

  void SetUp() override {
    deleteBaker(e);
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    std::memcpy(savedUserPath, e.userDataPath, kPathSize);
    std::memcpy(savedTranslate, e.viewTranslate, sizeof savedTranslate);
    std::memcpy(savedRotate, e.viewRotate, sizeof savedRotate);
    std::snprintf(e.dataPath, kPathSize, "%s/Data/", KALVERO_BINARY_DIR);
    dir = scratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
    std::filesystem::create_directories(dir);
    std::snprintf(e.userDataPath, kPathSize, "%s", dir.c_str());
    // Entry 0 means "no texture" (the font's in a running engine): the mask and the test's
    // textures must not land there.
    if (!e.textures[0].used) {
      const uint8_t grey[3] = {128, 128, 128};
      createRenderTexture(e, grey, 1, 1, GL_REPEAT);
    }
  }

  void TearDown() override {
    deleteBaker(e);
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    std::memcpy(e.userDataPath, savedUserPath, kPathSize);
    std::memcpy(e.viewTranslate, savedTranslate, sizeof savedTranslate);
    std::memcpy(e.viewRotate, savedRotate, sizeof savedRotate);
  }

  cObject& object(const char* name, const std::vector<std::vector<cFace>>& groups, float x, bool unlit) {
    const int slot = createObject(e, "absent");  // no such model: the object starts empty
    EXPECT_GE(slot, 0);
    cObject& o = *objectAt(e, slot);
    std::snprintf(o.name, sizeof o.name, "%s", name);
    o.position[0] = x;
    buildMesh(o, groups);
    createBuffers(o);
    o.unlit = unlit ? 1 : 0;
    o.active = 1;
    return o;
  }

  // The room: one group per wall, in the order +x, -x, +y, -y, +z, -z (lightmaps 1 to 6), and a
  // white unlit panel 90 x 90 at x = -30, facing the -x wall.
  cObject& buildRoom() {
    std::vector<std::vector<cFace>> walls;
    for (const cFace& face : cubeFaces(kHalf)) walls.push_back({inward(face)});
    cObject& room = object("room", walls, 0.0f, false);
    object("panel", {{cubeFaces(45.0f)[1]}}, 15.0f, true);  // its -x face, at x = -30
    return room;
  }

  // The room's walls given the "checker" base texture, then baked once with saving off.
  void bakeTexturedRoom(cObject& room, TexIndex& base) {
    base = loadTexture(e, "checker", GL_REPEAT);
    ASSERT_NE(base, 0);
    for (cMeshGroup& group : room.groups) group.surfaces[0].baseTexture = base;
    cRad& rad = baker();
    command("savemode", 0);
    bakeLightmaps(rad);
  }

  cRad& baker() {
    EXPECT_EQ(createBaker(e), 1);
    return *radiosityBaker(e);
  }

  static double brightness(const cRad& rad, int n) {
    double sum = 0.0;
    for (uint8_t v : rad.lightmapPixels[n]) sum += v;
    return rad.lightmapPixels[n].empty() ? -1.0 : sum / double(rad.lightmapPixels[n].size());
  }

  // The frame a camera at the room's centre sees looking along -z: the mean of its channels.
  double sceneMean() {
    std::memset(e.viewTranslate, 0, sizeof e.viewTranslate);
    std::memset(e.viewRotate, 0, sizeof e.viewRotate);
    beginStateTracking();
    setDepthWrite(true);
    flushTrackedState();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    drawTransparentPass(e);
    endStateTracking();
    std::vector<uint8_t> rgb(size_t(e.viewWidth) * size_t(e.viewHeight) * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, e.viewWidth, e.viewHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    double sum = 0.0;
    for (uint8_t v : rgb) sum += v;
    return sum / double(rgb.size());
  }

  int32_t command(const char* word, float v, float a1 = 0.0f) {
    const float args[1] = {a1};
    int32_t result = 0;
    EXPECT_EQ(kindCommand(e, radiosityCommands, radiosityBaker(e), int(v), word, args, 1, result), 0) << word;
    return result;
  }
};

TEST_F(RadiosityGlTest, WallsNearTheUnlitPanelLightUpAndASecondBakeAddsABounce) {
  cObject& room = buildRoom();
  // Neither drawn nor baked: an inactive panel lighting the far wall, and an inactive lit box.
  cObject& hidden = object("hidden", {{cubeFaces(45.0f)[0]}}, -15.0f, true);
  hidden.active = 0;
  cObject& idle = object("idle", {cubeFaces(5.0f)}, 0.0f, false);
  idle.active = 0;
  cRad& rad = baker();
  bakeLightmaps(rad);
  const double nearWall = brightness(rad, 2), farWall = brightness(rad, 1);
  const double floorFirst = brightness(rad, 4);
  EXPECT_GT(nearWall, 10.0);
  EXPECT_GT(nearWall, 4.0 * (farWall + 1.0));
  EXPECT_GT(floorFirst, farWall);
  EXPECT_EQ(brightness(rad, 7), -1.0) << "no surface beyond the room's six";
  // The unlit panel lit the room but was not baked; the inactive objects were not prepared.
  const cObject& panel = *objectAt(e, 1);
  EXPECT_TRUE(panel.groups[0].surfaces[0].lightmapCoords.empty());
  EXPECT_TRUE(idle.groups[0].surfaces[0].lightmapCoords.empty());
  EXPECT_TRUE(hidden.groups[0].surfaces[0].lightmapCoords.empty());
  EXPECT_FALSE(room.groups[0].surfaces[0].lightmapCoords.empty());
  // Shown at once: the lightmap is in the base slot.
  EXPECT_NE(room.groups[1].surfaces[0].baseTexture, 0);

  bakeLightmaps(rad);
  EXPECT_GT(brightness(rad, 1), farWall + 1.0) << "the far wall sees the walls lit by the first bake";
  EXPECT_GE(brightness(rad, 2), nearWall);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RadiosityGlTest, DeletingSavesEveryLightmapAndTheModelWhichLoadsWithThem) {
  buildRoom();
  e.bumpMaps = 1;
  e.lightMaps = 1;
  cRad& rad = baker();
  bakeLightmaps(rad);
  EXPECT_EQ(e.lightMaps, 0) << "the last sample view's settings stay until the baker goes";
  const std::vector<uint8_t> nearWall = rad.lightmapPixels[2];
  const int size = rad.bakedSize;
  command("lmsize", 64);  // after the bake: the stored lightmaps keep their size
  EXPECT_EQ(deleteBaker(e), 1);
  EXPECT_EQ(e.lightMaps, 1);
  EXPECT_EQ(e.bumpMaps, 1);
  EXPECT_EQ(std::memcmp(e.viewTranslate, savedTranslate, sizeof savedTranslate), 0);
  for (int group = 0; group < 6; ++group) {
    EXPECT_TRUE(std::filesystem::exists(dir + "room_" + std::to_string(group) + "0_lite.png")) << group;
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "room.gfx"));
  EXPECT_FALSE(std::filesystem::exists(dir + "panel.gfx"));

  // Loaded again, the room finds its lightmaps under the baker's spelling, with the same pixels.
  for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
  const int slot = createObject(e, "room");
  ASSERT_GE(slot, 0);
  const cObject& room = *objectAt(e, slot);
  ASSERT_EQ(room.groups.size(), 6u);
  const cSurface& wall = room.groups[1].surfaces[0];
  ASSERT_NE(wall.lightmapTexture, 0);
  ASSERT_EQ(wall.lightmapCoords.size(), 24u);
  EXPECT_EQ(wall.lightmapCoords[0], 1) << "inset by one pixel";
  EXPECT_EQ(wall.lightmapCoords[3], size);
  const cTexture& texture = e.textures[wall.lightmapTexture];
  ASSERT_EQ(texture.width, size);
  std::vector<uint8_t> loaded(size_t(size) * size_t(size) * 3);
  glBindTexture(GL_TEXTURE_2D, texture.glName);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, loaded.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  EXPECT_TRUE(loaded == nearWall) << "the file holds the lightmap, rows in the same order";
}

TEST_F(RadiosityGlTest, SaveModeZeroRestoresSlotsAndStateButWritesNothing) {
  cObject& room = buildRoom();
  TexIndex base = 0;
  ASSERT_NO_FATAL_FAILURE(bakeTexturedRoom(room, base));
  EXPECT_NE(room.groups[1].surfaces[0].baseTexture, base);
  EXPECT_EQ(room.groups[1].surfaces[0].lightmapTexture, base);
  EXPECT_EQ(room.cullTest, 0) << "the views see every group";
  deleteBaker(e);
  EXPECT_EQ(room.cullTest, 1) << "culling returns with the baker's end";
  const cSurface& wall = room.groups[1].surfaces[0];
  EXPECT_EQ(wall.baseTexture, base);
  EXPECT_NE(wall.lightmapTexture, 0);
  EXPECT_NE(wall.lightmapTexture, base);
  EXPECT_EQ(wall.lightmapCoords[0], 1);
  EXPECT_EQ(std::memcmp(e.viewRotate, savedRotate, sizeof savedRotate), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// An object deleted after a bake and a new one made in its slot (often at the very same address)
// is a surface no bake prepared: the next bake exchanges its slots afresh and leaves its texture
// alone, where taking it for the old one would delete its base texture as a lightmap.
TEST_F(RadiosityGlTest, ANewObjectInABakedObjectsSlotIsNotTakenForIt) {
  cObject& room = buildRoom();
  int slot = 0;
  while (objectAt(e, slot) != &room) ++slot;
  cRad& rad = baker();
  command("savemode", 0);
  bakeLightmaps(rad);
  deleteObject(e, slot);
  cObject& fresh = object("room", {{cubeFaces(kHalf)[0]}}, 0.0f, false);
  ASSERT_EQ(objectAt(e, slot), &fresh);
  const TexIndex base = loadTexture(e, "checker", GL_REPEAT);
  ASSERT_NE(base, 0);
  fresh.groups[0].surfaces[0].baseTexture = base;
  bakeLightmaps(rad);
  const cSurface& wall = fresh.groups[0].surfaces[0];
  EXPECT_EQ(wall.lightmapTexture, base) << "its base texture waits in the lightmap slot";
  EXPECT_TRUE(e.textures[base].used) << "and was not deleted as an old lightmap";
  deleteBaker(e);
  EXPECT_EQ(wall.baseTexture, base);
  EXPECT_TRUE(e.textures[base].used);
}

// "texreset" between a bake and the baker's end: the lightmaps go, the base textures stay.
TEST_F(RadiosityGlTest, TexResetAfterABakeKeepsTheBaseTextures) {
  cObject& room = buildRoom();
  TexIndex base = 0;
  ASSERT_NO_FATAL_FAILURE(bakeTexturedRoom(room, base));
  const TexIndex lightmap = room.groups[0].surfaces[0].baseTexture;
  ASSERT_NE(lightmap, base);
  command("texreset", 0);
  for (const cMeshGroup& group : room.groups) {
    EXPECT_EQ(group.surfaces[0].baseTexture, base);
    EXPECT_EQ(group.surfaces[0].lightmapTexture, 0);
  }
  EXPECT_TRUE(e.textures[base].used);
  EXPECT_FALSE(e.textures[lightmap].used);
  deleteBaker(e);
  EXPECT_EQ(room.groups[0].surfaces[0].baseTexture, base);
  EXPECT_EQ(room.groups[0].surfaces[0].lightmapTexture, 0);
}

TEST_F(RadiosityGlTest, CommandsSetTheBakersValuesInTableOrder) {
  cObject& room = buildRoom();
  int32_t result = -1;
  EXPECT_EQ(kindCommand(e, radiosityCommands, nullptr, 0, "lmsize", nullptr, 0, result), 0);
  EXPECT_EQ(result, 0) << "without a baker: ignored";
  cRad& rad = baker();
  EXPECT_EQ(room.bakeDepth, 1);
  command("litpower", 2);
  command("lmsize", 1e9f);   // cut: one frame would paint and send a lightmap that large
  command("scrsize", 5000);  // cut: one sample view that large takes seconds
  EXPECT_EQ(rad.lmSize, 1024);
  EXPECT_EQ(rad.viewSize, 256);
  command("lmsize", 128);
  command("scrsize", 32);
  command("lmsize", -1);    // refused
  command("scrsize", -4);   // refused
  command("lowshadow", 7);
  EXPECT_EQ(rad.darkLevel, 7);
  command("darklevel", 3);
  command("polydiv", 2);
  command("lmangle", 90);
  command("lmoangle", 0, 100);
  command("lmangle", 180);           // refused: no perspective that wide
  command("lmoangle", 0, NAN);       // refused
  command("polyodiv", 0, 3);
  command("polyodiv", 55, 3);  // no object there: nothing
  command("savemode", 0.5f);
  EXPECT_EQ(rad.litPower, 2.0f);
  EXPECT_EQ(rad.lmSize, 128);
  EXPECT_EQ(rad.viewSize, 32);
  EXPECT_EQ(rad.darkLevel, 3);
  EXPECT_EQ(rad.polyDiv, 2);
  EXPECT_EQ(rad.viewAngle, 90);
  EXPECT_EQ(room.bakeViewAngle, 100);
  EXPECT_EQ(room.bakeDepth, 3);
  EXPECT_EQ(objectAt(e, 1)->bakeDepth, 2);
  EXPECT_EQ(rad.saveMode, 0);
  EXPECT_EQ(kindCommand(e, radiosityCommands, &rad, 0, "bake", nullptr, 0, result), 1) << "not a word of the table";

  // A depth below 1 bakes at depth 1: three views per triangle of the room's twelve.
  command("polyodiv", 0, -2);
  command("lmsize", 32);
  const int64_t before = rad.viewsDrawn;
  command("calc", 0);
  EXPECT_TRUE(bakeInProgress(e));
  while (!runBakeSlice(rad, 0)) {
  }
  EXPECT_EQ(rad.viewsDrawn - before, 36);
  EXPECT_EQ(rad.lightmapPixels[1].size(), 32u * 32u * 3u);

  command("texreset", 0);
  for (const cMeshGroup& group : room.groups) {
    EXPECT_EQ(group.surfaces[0].lightmapTexture, 0);
    EXPECT_TRUE(group.surfaces[0].lightmapCoords.empty());
  }
  EXPECT_EQ(lifecycleResult(e, newCommands, "cRad", 0), 1);
  ASSERT_NE(radiosityBaker(e), nullptr);
  EXPECT_EQ(radiosityBaker(e)->litPower, 4.0f) << "a second new replaces the baker";
  EXPECT_EQ(lifecycleResult(e, deleteCommands, "cRadio", 0), 1);
  EXPECT_EQ(radiosityBaker(e), nullptr);
  EXPECT_EQ(lifecycleResult(e, deleteCommands, "cRadio", 0), 1);
}

// Records behind "calc" wait in the ring until the bake has finished, then run in order.
TEST_F(RadiosityGlTest, CommandsQueuedBehindABakeWaitForIt) {
  buildRoom();
  baker();
  command("lmsize", 32);
  idleCommandRing(0);
  const char calc[kCommandNameBytes] = "calc", lmsize[kCommandNameBytes] = "lmsize",
             remove[kCommandNameBytes] = "cRadio";
  writeRawRecord(1, 10, lmsize, 16.0f);
  writeRawRecord(2, 51, remove, 0.0f);
  writeRawRecord(0, 10, calc, 0.0f);
  cScriptRunner runner;
  runner.engine = &e;
  runner.active = 1;
  runner.nextTick = int32_t(e.nowTick);
  runnerStep(runner);
  EXPECT_TRUE(bakeInProgress(e));
  EXPECT_EQ(gCommandRing[1].kind.load(), 10) << "still waiting";
  runnerStep(runner);
  EXPECT_EQ(gCommandRing[2].kind.load(), 51);
  cRad& rad = *radiosityBaker(e);
  int slices = 0;
  while (!runBakeSlice(rad, 1)) ++slices;
  EXPECT_GT(slices, 0) << "a 1 ms budget takes more than one slice";
  EXPECT_EQ(rad.bakedSize, 32);
  runnerStep(runner);
  EXPECT_EQ(gCommandRing[1].kind.load(), kCommandConsumed);
  EXPECT_EQ(gCommandRing[2].kind.load(), kCommandConsumed);
  EXPECT_EQ(radiosityBaker(e), nullptr);
  EXPECT_EQ(runner.recordsConsumed, 3u);
}

// The lightmaps of one bake all at once, one view per read-back, against a bake in 1 ms slices
// with tiles, between which the visible frame is drawn (with its own settings and camera).
TEST_F(RadiosityGlTest, SlicedTiledBakeMatchesTheWholeBakeOneViewAtATime) {
  std::vector<std::vector<uint8_t>> reference;
  for (int run = 0; run < 2; ++run) {
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    buildRoom();
    cRad& rad = baker();
    command("savemode", 0);
    command("polydiv", 2);
    command("lmsize", 64);
    rad.tiledReadBack = run == 1;
    if (run == 0) {
      bakeLightmaps(rad);
      EXPECT_EQ(rad.readBacks, rad.viewsDrawn);
      for (int n = 1; n <= 6; ++n) reference.push_back(rad.lightmapPixels[n]);
      continue;
    }
    ASSERT_TRUE(startBake(rad));
    const uint8_t settings[2] = {e.envMaps, e.stencilEffects};
    int slices = 0;
    float visibleTranslate[3] = {1.0f, 2.0f, 3.0f};
    while (true) {
      std::memcpy(e.viewTranslate, visibleTranslate, sizeof visibleTranslate);
      e.viewChanged = 1;  // the user moved the camera: the visible frame must still know
      const bool done = runBakeSlice(rad, 1);
      if (done) break;
      ++slices;
      EXPECT_EQ(e.viewChanged, 1);
      EXPECT_EQ(std::memcmp(e.viewTranslate, visibleTranslate, sizeof visibleTranslate), 0);
      EXPECT_EQ(e.envMaps, settings[0]);
      EXPECT_EQ(e.stencilEffects, settings[1]);
      beginStateTracking();
      flushTrackedState();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      setupMonoView(e);
      drawOpaquePass(e);
      drawTransparentPass(e);
      endStateTracking();
    }
    EXPECT_GT(slices, 1);
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(rad.lightmapPixels[n] == reference[size_t(n - 1)]) << "lightmap " << n;
    // Unsliced, the 180 views go in batches of one whole target: 4 x 4 tiles of 64 pixels.
    const int64_t readBacks = rad.readBacks;
    bakeLightmaps(rad);
    EXPECT_EQ(rad.readBacks - readBacks, (180 + 15) / 16);
  }
  EXPECT_GT(*std::max_element(reference[1].begin(), reference[1].end()), 40);
}

TEST_F(RadiosityGlTest, ProgressBarFillsWithTheFractionDone) {
  buildRoom();
  cRad& rad = baker();
  command("polydiv", 2);
  ASSERT_TRUE(startBake(rad));
  // Half the views read: the bar's left half is filled, its right half is not.
  rad.viewsRead = int64_t(rad.views.size()) / 2;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  drawBakeProgress(e);
  const int y = 24 + 6, w = e.viewWidth;
  const cPixel filled = readBackPixel(int(w * 0.3), y), empty = readBackPixel(int(w * 0.7), y);
  EXPECT_TRUE(nearPixel(filled, cPixel{255, 204, 76, 255}, 2, false)) << filled;
  EXPECT_TRUE(nearPixel(empty, cPixel{38, 38, 38, 255}, 2, false)) << empty;
  EXPECT_TRUE(nearPixel(readBackPixel(int(w * 0.3), y + 20), cPixel{0, 0, 0, 255}, 0, false));
  EXPECT_NEAR(bakeProgress(e), 0.5f, 0.01f);
  char line[64];
  formatInfoLine(e, line);
  EXPECT_NE(std::strstr(line, " bake 50%"), nullptr) << line;
  deleteBaker(e);  // abandoned: nothing saved
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_EQ(bakeProgress(e), -1.0f);
}

// What a surface is as a bake finds it: its slots and its lightmap coordinates.
struct cSurfaceSlots {
  TexIndex base = 0;
  TexIndex lightmap = 0;
  std::vector<int32_t> coords;
  bool operator==(const cSurfaceSlots&) const = default;
};

std::vector<cSurfaceSlots> slotsOf(const cObject& object) {
  std::vector<cSurfaceSlots> slots;
  for (const cMeshGroup& group : object.groups) {
    for (const cSurface& surface : group.surfaces) {
      slots.push_back({surface.baseTexture, surface.lightmapTexture, surface.lightmapCoords});
    }
  }
  return slots;
}

int usedTextures(const cEngine& e) {
  int used = 0;
  for (const cTexture& texture : e.textures) used += texture.used ? 1 : 0;
  return used;
}

// A bake cut short (the run ends, or a watched model reloads) puts every surface back as "calc"
// found it: the room looks as it did, where the unpainted lightmaps used to draw it black.
TEST_F(RadiosityGlTest, AnAbandonedBakeLeavesEverySurfaceAsItWas) {
  const struct {
    const char* name;
    bool ownLightmap;  // the walls carry a lightmap and coordinates of their own, as a loaded model
  } cases[] = {{"plain walls", false}, {"walls with their own lightmap", true}};
  const uint8_t savedLightMaps = e.lightMaps;
  e.lightMaps = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    cObject& room = buildRoom();
    setDiffuse(room, 0.8f, 0.8f, 0.8f);
    if (c.ownLightmap) {
      const TexIndex base = loadTexture(e, "checker", GL_REPEAT);
      const uint8_t grey[3] = {160, 160, 160};
      const TexIndex lightmap = createRenderTexture(e, grey, 1, 1, GL_CLAMP);
      ASSERT_NE(base, 0);
      ASSERT_NE(lightmap, 0);
      for (cMeshGroup& group : room.groups) {
        group.surfaces[0].baseTexture = base;
        group.surfaces[0].lightmapTexture = lightmap;
        packAtlas(group.surfaces[0].triangleCount, 64, group.surfaces[0].lightmapCoords);
        insetAtlas(group.surfaces[0].lightmapCoords);
      }
    }
    const std::vector<cSurfaceSlots> before = slotsOf(room);
    const int texturesBefore = usedTextures(e);
    const double meanBefore = sceneMean();
    EXPECT_GT(meanBefore, 40.0);

    cRad& rad = baker();
    command("polydiv", 2);
    ASSERT_TRUE(startBake(rad));
    EXPECT_FALSE(runBakeSlice(rad, 0, 40)) << "40 views of 180: the bake goes on";
    deleteBaker(e);
    EXPECT_TRUE(slotsOf(room) == before);
    EXPECT_EQ(usedTextures(e), texturesBefore) << "the unpainted lightmaps are gone";
    EXPECT_NEAR(sceneMean(), meanBefore, 0.5);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "an abandoned bake saves nothing";
  }
  e.lightMaps = savedLightMaps;
}

// A second "calc" cut short leaves the first bake's lightmaps, which the baker's end then puts in
// their layer as after the first bake alone.
TEST_F(RadiosityGlTest, AnAbandonedSecondBakeKeepsTheFirstBakesLightmaps) {
  const uint8_t savedLightMaps = e.lightMaps;
  double means[2] = {};
  std::vector<cSurfaceSlots> slots[2];
  for (int run = 0; run < 2; ++run) {
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    cObject& room = buildRoom();
    cRad& rad = baker();
    command("savemode", 0);
    command("lmsize", 64);
    bakeLightmaps(rad);
    if (run == 1) {
      ASSERT_TRUE(startBake(rad));
      EXPECT_FALSE(runBakeSlice(rad, 0, 10));
    }
    deleteBaker(e);
    e.lightMaps = 1;
    means[run] = sceneMean();
    slots[run] = slotsOf(room);
    for (const cSurfaceSlots& surface : slots[run]) EXPECT_NE(surface.lightmap, 0);
  }
  e.lightMaps = savedLightMaps;
  EXPECT_GT(means[0], 5.0);
  EXPECT_NEAR(means[1], means[0], 0.5);
  for (size_t i = 0; i < slots[0].size(); ++i) EXPECT_EQ(slots[1][i].coords, slots[0][i].coords) << i;
}

// The sample views turn the sky box with them: a floor under a sky whose top alone is white sees
// that top, and a wall facing +x sees the sky's +x face, whatever point the view looks at.
TEST_F(RadiosityGlTest, SampleViewsSeeTheSkyBoxWhereTheyLook) {
  // Face order of the sky box: top, bottom, left (-x), right (+x), back (+z), front (-z).
  const struct {
    const char* name;
    int face;               // the baked quad: a face of cubeFaces (0: +x, 2: +y)
    bool white[6];          // the sky's white faces; the others are black
    bool bright;            // the quad bakes bright
  } cases[] = {
      {"floor, white top", 2, {true, false, false, false, false, false}, true},
      {"floor, white sides", 2, {false, false, true, true, true, true}, false},
      {"wall facing +x, white +x", 0, {false, false, false, true, false, false}, true},
      {"wall facing +x, white -x, top and bottom", 0, {true, true, true, false, false, false}, false},
  };
  static const char* kFaceNames[6] = {"top", "bottom", "left", "right", "back", "front"};
  ASSERT_EQ(createSkybox(e), 1);
  cSkybox& sky = *skyboxOf(e);
  sky.active = 1;
  double means[4] = {};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.name);
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    const std::string base = "bakesky" + std::to_string(k);
    for (int f = 0; f < 6; ++f) {
      const uint8_t v = c.white[f] ? 255 : 0;
      ASSERT_TRUE(writeFlatPng(dir + base + "_" + kFaceNames[f] + ".png", v, v, v));
    }
    sky.textureBase = loadFaceTextures(e, base.c_str());
    ASSERT_NE(sky.textureBase, 0);
    // The views look along the face normals, which the test's meshes leave to be computed.
    computeVertexNormals(object("quad", {{cubeFaces(10.0f)[size_t(c.face)]}}, 0.0f, false));
    cRad& rad = baker();
    command("savemode", 0);
    command("lmsize", 32);
    command("litpower", 1);  // unscaled: a white sky seen whole does not saturate
    command("lmangle", 60);  // narrower than the sky's face seen from its middle: one face fills a view
    bakeLightmaps(rad);
    means[k] = brightness(rad, 1);
    deleteBaker(e);
    for (int f = 0; f < 6; ++f) deleteTexture(e, sky.textureBase + f);
  }
  deleteSkybox(e);
  for (size_t k = 0; k < std::size(cases); k += 2) {
    EXPECT_GT(means[k], 3.0 * means[k + 1] + 10.0) << cases[k].name << " " << means[k] << ", " << cases[k + 1].name
                                                     << " " << means[k + 1];
  }
}

// The camera angles of a view turn the sky box as the view itself turns the scene: straight up,
// straight down, along both x directions (where y turns a right angle) and in between.
TEST_F(RadiosityGlTest, ViewAnglesTurnLikeTheLookAtMatrix) {
  const struct {
    float direction[3];
    float up[3];
  } cases[] = {
      {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}},   {{-1, 0, 0}, {0, 1, 0}},
      {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}, {{1, 2, -3}, {0, 1, 0}},  {{-2, -1, 0.5f}, {0, 1, 0}},
      {{1, 0, 1e-6f}, {0, 1, 0}},
  };
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  for (const auto& c : cases) {
    float view[16], turned[16], angles[3];
    glLoadIdentity();
    gluLookAt(3, 4, 5, 3 + c.direction[0], 4 + c.direction[1], 5 + c.direction[2], c.up[0], c.up[1], c.up[2]);
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    viewRotationAngles(view, angles);
    glLoadIdentity();
    glRotatef(angles[0], 1, 0, 0);
    glRotatef(angles[1], 0, 1, 0);
    glRotatef(angles[2], 0, 0, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, turned);
    for (int column = 0; column < 3; ++column) {
      for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(turned[column * 4 + row], view[column * 4 + row], 1e-4f)
            << "looking along " << c.direction[0] << " " << c.direction[1] << " " << c.direction[2];
      }
    }
  }
  glPopMatrix();
}

}  // namespace
