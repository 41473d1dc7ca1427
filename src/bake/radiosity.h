// The radiosity lightmap baker (`cRad`, single-instance slot 8005): renders the scene from every
// corner of every lit object's triangles (and of their subdivisions), looking along the face
// normal, averages each view into one colour and paints the colours with smooth shading into one
// lightmap per surface. The lightmaps are shown at once; deleting the baker saves them as PNG
// files beside the data, with the models written again with their lightmap coordinates.
//
// A bake runs in slices of the frame loop: each frame spends about `sliceBudgetMs` on sample
// views before the visible frame is drawn, so the window keeps presenting frames, with a progress
// bar, while later commands wait in the queue. The views draw into a render target of the
// baker's own; several views share one read-back as tiles of that target.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "bake/lightmap_atlas.h"
#include "core/command_table.h"
#include "core/engine.h"
#include "core/texture.h"

struct cObject;

constexpr int kMaxLightmaps = 255;       // lightmaps are numbered 1..254
constexpr int kLightmapNameSize = 255;

// A surface a bake of this baker prepared: its slots are exchanged until the baker is destroyed.
struct cPreparedSurface {
  int32_t object = 0;            // object position
  const cObject* owner = nullptr;  // the object that was there
  uint32_t serial = 0;           // its serial: a new object or a reloaded mesh is not this one
  int32_t group = 0;
  int32_t surface = 0;
  int32_t number = 0;            // lightmap number of the latest bake; 0 = not in it
};

// An object's frustum test, switched off while the baker exists (views see every group).
struct cSavedCulling {
  int32_t object = 0;            // object position
  uint32_t serial = 0;           // the object's serial then
  uint8_t cullTest = 1;
};

// One surface of the bake in progress: its views are views[firstView .. firstView + viewCount).
// It also keeps the surface as it was before the bake, so that an abandoned bake puts it back.
struct cSurfaceJob {
  int32_t prepared = 0;          // index into `prepared`
  int32_t depth = 1;
  int64_t firstView = 0;
  int64_t viewCount = 0;
  uint8_t firstPrepared = 0;     // 1: no earlier bake of this baker prepared the surface
  TexIndex baseBefore = 0;       // the slots and coordinates before the bake
  TexIndex lightmapBefore = 0;
  TexIndex blackLightmap = 0;    // the unpainted lightmap this bake made for it; 0 = none
  std::vector<int32_t> coordsBefore;
};

struct cRad {
  std::mutex lock;               // held while a slice runs and while the baker is destroyed
  uint8_t saveMode = 1;          // 1: destruction saves the PNG files and the models
  float litPower = 4.0f;         // multiplier of samples brighter than darkLevel
  uint8_t savedSwitches[6] = {}; // bumpMaps, lightMaps, multisample, envMaps, stencilEffects, normalMaps
  int32_t polyDiv = 1;           // last depth given to every object
  cEngine* engine = nullptr;
  float savedCameraPos[3] = {};  // viewTranslate at creation
  float savedCameraRot[3] = {};  // viewRotate at creation
  GLuint quadList = 0;           // clip-space quad for the weighting mask; 0 = none
  TexIndex lambertTexture = 0;   // the weighting mask; 0 = views unweighted
  int32_t lmSize = 256;          // lightmap edge, pixels
  int32_t viewSize = 64;         // sample view edge, pixels
  std::vector<uint8_t> sampleColours;  // RGB per view of the bake in progress
  int32_t viewAngle = 120;       // last angle given to every object
  std::vector<uint8_t> readBuffer;     // RGBA of one read-back: the tiles drawn, or one view
  std::vector<uint8_t> lightmapPixels[kMaxLightmaps];  // n = 1..254: bakedSize^2 RGB, rows bottom-up
  char lightmapNames[kMaxLightmaps][kLightmapNameSize] = {};
  int32_t darkLevel = 1;         // samples no channel of which is above this are not multiplied

  // ---- the bake in progress ----
  uint8_t baking = 0;            // a bake has started and not finished
  uint8_t tiledReadBack = 1;     // 0: one read-back per view
  uint32_t sliceBudgetMs = 50;   // work per frame; 0 = the whole bake at once
  int32_t bakedSize = 0;         // lmSize of the last bake: the stored lightmaps' edge
  std::vector<cPreparedSurface> prepared;
  std::vector<cSavedCulling> savedCulling;  // restored when the baker is destroyed
  std::vector<cSampleView> views;
  std::vector<cSurfaceJob> jobs;
  int64_t viewsRead = 0;         // views whose colour is stored
  size_t jobsPainted = 0;        // surfaces whose lightmap is painted
  std::vector<cPaintedVertex> paintScratch;
  GLuint framebuffer = 0;        // the views' target; 0 = the back buffer
  GLuint colourBuffer = 0;
  GLuint depthBuffer = 0;
  int32_t targetWidth = 0;       // size of the target the views tile
  int32_t targetHeight = 0;
  uint32_t startTick = 0;
  uint32_t logTick = 0;          // last progress line
  uint32_t bakeMs = 0;           // duration of the last finished bake
  int64_t viewsDrawn = 0;        // sample views drawn by this baker (statistics)
  int64_t readBacks = 0;         // glReadPixels of sample views (statistics)
};

// Creates the baker, replacing an existing one (destroyed first, with its saving). Returns 1.
int createBaker(cEngine& engine);
// Destroys and frees the baker, if any. Returns 1.
int deleteBaker(cEngine& engine);
cRad* radiosityBaker(const cEngine& engine);

// Starts a bake that runs in slices (runBakeSlice). False when no bake could start.
bool startBake(cRad& rad);
// Runs sample views for about budgetMs (0: to the end), paints the surfaces whose views are all
// read, and finishes the bake when nothing is left. Returns true once the bake has finished.
// Between slices the engine's view, settings and GL state are as the visible frame left them.
// With viewBudget > 0 the slice ends after that many views instead of after budgetMs.
bool runBakeSlice(cRad& rad, uint32_t budgetMs, int64_t viewBudget = 0);
// Views a frame takes on a fixed engine step (about the time budget's worth here).
constexpr int64_t kFixedStepSliceViews = 64;
// The whole bake at once: startBake, then every slice. Leaves the engine state as the last sample
// view left it, until destroyBaker.
void bakeLightmaps(cRad& rad);
// Removes every lightmap texture and every lightmap coordinate from every object.
void resetLightmaps(cRad& rad);
// Puts the slots back, insets the coordinates, saves (saveMode; not for a bake cut short) and
// restores the engine state saved at creation. A bake cut short first leaves every surface as it
// was before its "calc". The record stays the caller's.
void destroyBaker(cRad& rad);

void setViewAngleAll(cRad& rad, int angle);
void setSubdivisionAll(cRad& rad, int depth);

// True while a bake is running: commands wait in the queue meanwhile.
bool bakeInProgress(const cEngine& engine);
// Fraction of the running bake's views done, 0..1; -1 without a running bake.
float bakeProgress(const cEngine& engine);

// Frame hooks: a slice before the frame's back buffer is cleared, the progress bar over the
// finished frame.
void bakeFrameSlice(cEngine& engine);
void drawBakeProgress(cEngine& engine);

int radiosityCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList radiosityCommandWords();  // the table's words in order

// ---- rows of the new (52) and delete (51) tables for "cRad" / "cRadio" ----
void newBakerCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
void deleteBakerCommand(cEngine& engine, const char* name, const cCommandValues& values, int32_t& result);
