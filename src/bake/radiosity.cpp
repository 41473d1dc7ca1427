// The radiosity baker: its record, the bake in slices, the sample views and their read-back, the
// lightmap painter, saving, and the command table.
//
// How a bake runs. startBake prepares every lit, active object's surfaces (each gets a black
// lightmap in its base slot, its base texture moves to the lightmap slot, its triangles are
// packed into an atlas) and lists every sample view of the bake in painting order. Each slice
// then draws views into tiles of the baker's render target, reads the tiles back with one
// glReadPixels, turns every tile into one sample colour, and paints the lightmap of every
// surface whose views are all read. The lightmaps are uploaded when the last surface is painted,
// so every view of one bake sees the same scene however the bake is sliced or tiled.
//
// Views and the visible frame share one context. A slice pushes every GL attribute and both
// matrices and remembers the engine's camera and settings; it gives each view a fixed starting
// state, and puts everything back before the frame goes on. The last slice leaves the engine as
// the last sample view left it (camera, settings, projection) until the baker is destroyed.
#include "bake/radiosity.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/data_paths.h"
#include "core/engine_clock.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/number.h"
#include "core/pools.h"
#include "platform/platform.h"
#include "render/gl_extensions.h"
#include "render/gl_state.h"
#include "render/screen_quad.h"
#include "render/screenshot.h"
#include "render/textures.h"
#include "scene/frustum.h"
#include "scene/model_file.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

constexpr float kTargetDistance = 100000.0f;  // how far along the normal a view looks
// Tiles per row of the views' target (4 x 4 views at the default 64 pixels, the size of the
// default lightmap). On llvmpipe every view drawn costs more the larger the target: an 8 x 8 grid
// was slower than one read-back per view, 4 x 4 about 1.5 times faster.
constexpr int kTilesAcross = 4;
constexpr int64_t kMaxBakeViews = int64_t(1) << 24;
constexpr uint32_t kProgressLogMs = 1000;
// Past these one frame of a bake stalls (bench/size_limits_bench, llvmpipe on a loaded 2-core
// machine): frames with one 4096 lightmap took 0.9 to 2.4 s (0.7 s of it the main thread painting
// and sending it), 2048 0.8 to 1.6 s, 1024 no longer than the default 256; frames with 1024-pixel
// views took up to 3 s, 512 about 1 s, 256 0.45 s against 0.29 s at the default 64.
constexpr int kMaxLightmapSize = 1024;
constexpr int kMaxViewSize = 256;
// Texels each painted triangle is padded by: one for the bilinear lookup at its edge, one more for
// the coarser levels a texture filter may read.
constexpr int kPadTexels = 2;

// The engine's camera and the settings the views switch off, as the visible frame has them.
struct cViewState {
  float translate[3] = {};
  float rotate[3] = {};
  uint8_t switches[7] = {};  // bumpMaps, lightMaps, multisample, envMaps, stencilEffects, normalMaps, fogEnabled
  uint8_t viewChanged = 0;
};

uint8_t* switchField(cEngine& engine, int i) {
  uint8_t* fields[7] = {&engine.bumpMaps,       &engine.lightMaps,  &engine.multisample, &engine.envMaps,
                        &engine.stencilEffects, &engine.normalMaps, &engine.fogEnabled};
  return fields[i];
}

cViewState saveViewState(cEngine& engine) {
  cViewState state;
  std::memcpy(state.translate, engine.viewTranslate, sizeof state.translate);
  std::memcpy(state.rotate, engine.viewRotate, sizeof state.rotate);
  for (int i = 0; i < 7; ++i) state.switches[i] = *switchField(engine, i);
  state.viewChanged = engine.viewChanged;
  return state;
}

void restoreViewState(cEngine& engine, const cViewState& state) {
  std::memcpy(engine.viewTranslate, state.translate, sizeof state.translate);
  std::memcpy(engine.viewRotate, state.rotate, sizeof state.rotate);
  for (int i = 0; i < 7; ++i) *switchField(engine, i) = state.switches[i];
  engine.viewChanged = state.viewChanged;
}

cSurface* preparedSurface(const cRad& rad, const cPreparedSurface& entry) {
  cObject* object = objectAt(*rad.engine, entry.object);
  if (!object || object != entry.owner || object->serial != entry.serial) return nullptr;
  if (entry.group < 0 || size_t(entry.group) >= object->groups.size()) return nullptr;
  cMeshGroup& group = object->groups[size_t(entry.group)];
  if (entry.surface < 0 || size_t(entry.surface) >= group.surfaces.size()) return nullptr;
  return &group.surfaces[size_t(entry.surface)];
}

bool bakedObject(const cObject& object) { return !object.unlit && object.active && !object.groups.empty(); }

// ---- the views' render target ----

void bindTarget(const cRad& rad, GLuint framebuffer) {
  if (rad.framebuffer && ext::glBindFramebuffer) ext::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void releaseTarget(cRad& rad) {
  if (rad.framebuffer && ext::glDeleteFramebuffers) ext::glDeleteFramebuffers(1, &rad.framebuffer);
  if (rad.colourBuffer && ext::glDeleteRenderbuffers) ext::glDeleteRenderbuffers(1, &rad.colourBuffer);
  if (rad.depthBuffer && ext::glDeleteRenderbuffers) ext::glDeleteRenderbuffers(1, &rad.depthBuffer);
  rad.framebuffer = rad.colourBuffer = rad.depthBuffer = 0;
}

// A target that holds a row-major grid of views and a whole lightmap. Without framebuffer
// objects the views go to the back buffer, which the frame clears after the slice.
// Kept from one bake to the next while the sizes allow: new storage costs more than a small bake.
void createTarget(cRad& rad) {
  const cEngine& engine = *rad.engine;
  const int tiles = kTilesAcross * rad.viewSize;
  int size = std::max(tiles, int(rad.bakedSize));
  if (rad.framebuffer && rad.targetWidth == size) return;
  releaseTarget(rad);
  if (ext::glGenFramebuffers && ext::glGenRenderbuffers) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    size = std::min(size, int(largest));
    ext::glGenFramebuffers(1, &rad.framebuffer);
    ext::glGenRenderbuffers(1, &rad.colourBuffer);
    ext::glGenRenderbuffers(1, &rad.depthBuffer);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, rad.colourBuffer);
    ext::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, rad.depthBuffer);
    ext::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
    ext::glBindRenderbuffer(GL_RENDERBUFFER, 0);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, rad.framebuffer);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rad.colourBuffer);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rad.depthBuffer);
    ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rad.depthBuffer);
    const bool complete = ext::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (complete) {
      rad.targetWidth = rad.targetHeight = size;
      return;
    }
    logMessage("bake: the sample target is incomplete; drawing the views in the back buffer");
    releaseTarget(rad);
  }
  rad.targetWidth = engine.viewWidth;
  rad.targetHeight = engine.viewHeight;
}

// ---- preparing ----

void transformPoint(const float m[16], const float p[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
}

int64_t countBakeViews(const cEngine& engine) {
  int64_t views = 0;
  int number = 0;
  for (int position = 0; position < engine.objectCount; ++position) {
    const cObject* object = objectAt(engine, position);
    if (!object || !bakedObject(*object)) continue;
    for (const cMeshGroup& group : object->groups) {
      for (const cSurface& surface : group.surfaces) {
        if (++number > kMaxLightmaps - 1) continue;
        views += int64_t(surface.triangleCount) * viewsPerTriangle(object->bakeDepth);
      }
    }
  }
  return views;
}

int32_t rememberPrepared(cRad& rad, int position, const cObject& object, int group, int surface, int number) {
  for (size_t i = 0; i < rad.prepared.size(); ++i) {
    cPreparedSurface& entry = rad.prepared[i];
    const bool sameObject = entry.object == position && entry.owner == &object && entry.serial == object.serial;
    if (sameObject && entry.group == group && entry.surface == surface) {
      entry.number = number;
      return int32_t(i);
    }
  }
  rad.prepared.push_back({position, &object, object.serial, group, surface, number});
  return int32_t(rad.prepared.size() - 1);
}

// `again`: an earlier bake of this baker prepared the surface, whose slots are still exchanged:
// its base slot holds that bake's lightmap, which the views now see, so each bake adds a bounce.
// The job keeps what the surface was before, for a bake that is abandoned.
void prepareSurface(cRad& rad, cSurface& surface, int number, const char* name, bool again, cSurfaceJob& job) {
  cEngine& engine = *rad.engine;
  const int size = rad.bakedSize;
  std::snprintf(rad.lightmapNames[number], kLightmapNameSize, "%.*s", kLightmapNameSize - 1, name);
  rad.lightmapPixels[number].assign(size_t(size) * size_t(size) * 3, 0);
  job.firstPrepared = again ? 0 : 1;
  job.baseBefore = surface.baseTexture;
  job.lightmapBefore = surface.lightmapTexture;
  job.coordsBefore = surface.lightmapCoords;
  if (again) {
    // Exchanging again would put the base texture where the upload deletes the old lightmap.
  } else if (surface.lightmapTexture != 0 && !surface.lightmapCoords.empty()) {
    std::swap(surface.baseTexture, surface.lightmapTexture);
  } else {
    surface.lightmapTexture = surface.baseTexture;
    surface.baseTexture = createRenderTexture(engine, rad.lightmapPixels[number].data(), size, size, GL_CLAMP);
    job.blackLightmap = surface.baseTexture;
  }
  packAtlas(surface.triangleCount, size, surface.lightmapCoords);
}

// A bake cut short: its unpainted lightmaps go and every surface gets back the slots and
// coordinates it had before "calc". Surfaces this bake prepared first are no longer prepared, so
// the baker's end leaves them alone; those an earlier bake prepared keep that bake's lightmap.
void abandonBake(cRad& rad) {
  cEngine& engine = *rad.engine;
  std::vector<uint8_t> forget(rad.prepared.size(), 0);
  for (cSurfaceJob& job : rad.jobs) {
    const cPreparedSurface& entry = rad.prepared[size_t(job.prepared)];
    if (cSurface* surface = preparedSurface(rad, entry)) {
      if (job.blackLightmap != 0 && surface->baseTexture == job.blackLightmap) {
        deleteTexture(engine, job.blackLightmap);
      }
      surface->baseTexture = job.baseBefore;
      surface->lightmapTexture = job.lightmapBefore;
      surface->lightmapCoords.swap(job.coordsBefore);
    }
    forget[size_t(job.prepared)] = job.firstPrepared;
  }
  for (std::vector<uint8_t>& pixels : rad.lightmapPixels) std::vector<uint8_t>().swap(pixels);
  std::vector<cPreparedSurface> kept;
  for (size_t i = 0; i < rad.prepared.size(); ++i) {
    if (!forget[i]) kept.push_back(rad.prepared[i]);
  }
  rad.prepared.swap(kept);
}

void appendSurfaceViews(cRad& rad, const cObject& object, const std::vector<float>& world, const cSurface& surface) {
  const int depth = std::max(1, int(object.bakeDepth));
  for (int t = 0; t < surface.triangleCount; ++t) {
    const float normal[3] = {surface.faceNormals[size_t(t) * 3] * kTargetDistance,
                             surface.faceNormals[size_t(t) * 3 + 1] * kTargetDistance,
                             surface.faceNormals[size_t(t) * 3 + 2] * kTargetDistance};
    float target[3];
    transformPoint(object.modelMatrix, normal, target);
    const uint16_t* index = &surface.indices[size_t(t) * 3];
    appendTriangleViews(&world[size_t(index[0]) * 3], &world[size_t(index[1]) * 3], &world[size_t(index[2]) * 3],
                        target, object.bakeViewAngle, depth, rad.views);
  }
}

void prepareLightmaps(cRad& rad) {
  cEngine& engine = *rad.engine;
  for (cPreparedSurface& entry : rad.prepared) entry.number = 0;
  for (int n = 0; n < kMaxLightmaps; ++n) {
    rad.lightmapPixels[n].clear();
    rad.lightmapNames[n][0] = '\0';
  }
  rad.bakedSize = rad.lmSize;
  rad.views.clear();
  rad.jobs.clear();
  std::vector<float> world;
  int number = 0;
  for (int position = 0; position < engine.objectCount; ++position) {
    cObject* object = objectAt(engine, position);
    if (!object) continue;
    // Every group of every object in every view; the test comes back with the baker's end.
    if (object->cullTest) rad.savedCulling.push_back({position, object->serial, object->cullTest});
    object->cullTest = 0;
    object->updateFlag = 1;
    if (!bakedObject(*object)) continue;
    for (size_t k = 0; k < object->groups.size(); ++k) {
      cMeshGroup& group = object->groups[k];
      world.resize(group.positions.size());
      for (size_t v = 0; v + 3 <= group.positions.size(); v += 3) {
        transformPoint(object->modelMatrix, &group.positions[v], &world[v]);
      }
      for (size_t l = 0; l < group.surfaces.size(); ++l) {
        if (++number > kMaxLightmaps - 1) continue;  // beyond 254: left as it is
        cSurface& surface = group.surfaces[l];
        char name[kObjectNameSize + 32];
        std::snprintf(name, sizeof name, "%s_%d%d_lite", object->name, int(k), int(l));
        const size_t known = rad.prepared.size();
        cSurfaceJob job;
        job.prepared = rememberPrepared(rad, position, *object, int(k), int(l), number);
        prepareSurface(rad, surface, number, name, size_t(job.prepared) < known, job);
        job.depth = std::max(1, int(object->bakeDepth));
        job.firstView = int64_t(rad.views.size());
        appendSurfaceViews(rad, *object, world, surface);
        job.viewCount = int64_t(rad.views.size()) - job.firstView;
        rad.jobs.push_back(std::move(job));
      }
    }
  }
}

// ---- the sample views ----

// The settings off, the object's perspective, the view's tile.
void setupSampleView(cRad& rad, int angle, int x, int y) {
  cEngine& engine = *rad.engine;
  for (int i = 0; i < 7; ++i) *switchField(engine, i) = 0;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(angle, 1.0, engine.nearClip, engine.farClip);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(x, y, rad.viewSize, rad.viewSize);
  glScissor(x, y, rad.viewSize, rad.viewSize);
}

// gluLookAt needs an up direction off the view axis: floors and ceilings look straight up or
// down, where (0, 1, 0) would collapse the view.
void lookAlong(const float eye[3], const float target[3]) {
  const double d[3] = {double(target[0]) - eye[0], double(target[1]) - eye[1], double(target[2]) - eye[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const bool vertical = length > 0.0 && std::fabs(d[1]) / length > 0.9999;
  gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0.0, vertical ? 0.0 : 1.0, vertical ? 1.0 : 0.0);
}

void renderHemisphereView(cRad& rad, const cSampleView& view) {
  cEngine& engine = *rad.engine;
  std::memcpy(engine.viewTranslate, view.eye, sizeof view.eye);
  // Every view starts from the same state, whatever the view or painting before it left.
  setCapability(GL_DEPTH_TEST, true);
  setDepthWrite(true);
  setCapability(GL_CULL_FACE, true);
  setFrontFace(GL_CCW);
  setCapability(GL_BLEND, false);
  setCapability(GL_TEXTURE_2D, true);
  setCapability(GL_LIGHTING, false);
  setCapability(GL_FOG, false);
  flushTrackedState();
  glPushMatrix();
  glLoadIdentity();
  lookAlong(view.eye, view.target);
  engine.offscreenPass = 1;
  glGetFloatv(GL_MODELVIEW_MATRIX, engine.modelview);
  // The view's own turn, not the point it looks at: what draws with the camera's rotation alone
  // (the sky box) must face where this view faces.
  viewRotationAngles(engine.modelview, engine.viewRotate);
  glGetIntegerv(GL_VIEWPORT, engine.viewport);
  extractFrustum(engine);
  engine.viewChanged = 0;
  drawScenePasses(engine);
  engine.offscreenPass = 0;
  flushTrackedState();
  if (rad.lambertTexture != 0 && rad.quadList != 0) {
    pushClipSpaceMatrices();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, engine.textures[rad.lambertTexture].glName);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glFrontFace(GL_CW);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The mask lies over the whole view, however near the scene comes.
    glDisable(GL_DEPTH_TEST);
    glCallList(rad.quadList);
    popClipSpaceMatrices();
  }
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glPopMatrix();
  forgetTrackedState();
  rad.viewsDrawn += 1;
}

// Stores tile k of the read-back (tiles row-major, `across` to a row) as sample s.
void readViewSample(cRad& rad, int tile, int across, int rowPixels, int64_t sample) {
  const int size = rad.viewSize;
  const int x0 = (tile % across) * size, y0 = (tile / across) * size;
  uint64_t sum[3] = {};
  for (int y = 0; y < size; ++y) {
    const uint8_t* p = &rad.readBuffer[(size_t(y0 + y) * size_t(rowPixels) + size_t(x0)) * 4];
    for (int x = 0; x < size * 4; x += 4) {
      sum[0] += p[x];
      sum[1] += p[x + 1];
      sum[2] += p[x + 2];
    }
  }
  const double count = double(size) * double(size);
  const double average[3] = {double(sum[0]) / count, double(sum[1]) / count, double(sum[2]) / count};
  weighSample(average, rad.darkLevel, rad.litPower, &rad.sampleColours[size_t(sample) * 3]);
}

// Draws up to one target's worth of views (one with tiling off), stopping early when the slice's
// time is up, and reads them back together.
void runViewBatch(cRad& rad, uint32_t begin, uint32_t budgetMs, int64_t lastView) {
  const int size = rad.viewSize;
  const int across = std::max(1, rad.targetWidth / size);
  const int rows = std::max(1, rad.targetHeight / size);
  const int capacity = rad.tiledReadBack ? across * rows : 1;
  // The whole target at once, before any view: a clear limited to one tile by the scissor is
  // many times slower on a software rasteriser than this, and every tile starts clear all the same.
  setDepthWrite(true);
  flushTrackedState();
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  int drawn = 0;
  while (drawn < capacity && rad.viewsRead + drawn < lastView) {
    const cSampleView& view = rad.views[size_t(rad.viewsRead + drawn)];
    setupSampleView(rad, view.angle, (drawn % across) * size, (drawn / across) * size);
    renderHemisphereView(rad, view);
    ++drawn;
    if (budgetMs != 0 && tickCount() - begin >= budgetMs) break;
  }
  const int rowPixels = std::min(drawn, across) * size;
  const int height = ((drawn + across - 1) / across) * size;
  rad.readBuffer.resize(size_t(rowPixels) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, rowPixels, height, GL_RGBA, GL_UNSIGNED_BYTE, rad.readBuffer.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  rad.readBacks += 1;
  for (int k = 0; k < drawn; ++k) readViewSample(rad, k, across, rowPixels, rad.viewsRead + k);
  rad.viewsRead += drawn;
}

// ---- painting ----

void renderLightmap(cRad& rad, const cSurfaceJob& job) {
  const cPreparedSurface& entry = rad.prepared[size_t(job.prepared)];
  const int n = entry.number;
  if (n < 1 || n > kMaxLightmaps - 1 || rad.lightmapPixels[n].empty()) return;
  const cSurface* surface = preparedSurface(rad, entry);
  if (!surface) return;
  const int size = rad.bakedSize;
  rad.paintScratch.clear();
  int32_t counter = 0;
  for (int t = 0; t < surface->triangleCount; ++t) {
    const int32_t* c = &surface->lightmapCoords[size_t(t) * 12];
    const int32_t a[2] = {c[0], c[1]}, b[2] = {c[4], c[5]}, d[2] = {c[8], c[9]};
    paintSubTriangles(a, b, d, job.depth, counter, rad.paintScratch);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, size, 0, size, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, size, size);
  glScissor(0, 0, size, size);
  // Culling off: the atlas triangles wind clockwise, and whatever front face the views left
  // must not drop them.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glShadeModel(GL_SMOOTH);
  glDepthMask(GL_TRUE);
  // Alpha 0 where no triangle lands: the padding below finds the unpainted texels by it. The
  // views clear to the scene's colour, which comes back afterwards.
  GLfloat sceneClear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, sceneClear);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glClearColor(sceneClear[0], sceneClear[1], sceneClear[2], sceneClear[3]);
  const uint8_t* colours = &rad.sampleColours[size_t(job.firstView) * 3];
  glBegin(GL_TRIANGLES);
  for (const cPaintedVertex& vertex : rad.paintScratch) {
    glColor3ubv(colours + size_t(vertex.sample) * 3);
    glVertex2i(vertex.x, vertex.y);
  }
  glEnd();
  rad.readBuffer.resize(size_t(size) * size_t(size) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rad.readBuffer.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  dilateLightmap(rad.readBuffer, size, kPadTexels, rad.lightmapPixels[n].data());
}

void paintFinishedSurfaces(cRad& rad) {
  while (rad.jobsPainted < rad.jobs.size()) {
    const cSurfaceJob& job = rad.jobs[rad.jobsPainted];
    if (job.firstView + job.viewCount > rad.viewsRead) return;
    renderLightmap(rad, job);
    rad.jobsPainted += 1;
  }
}

void uploadLightmaps(cRad& rad) {
  cEngine& engine = *rad.engine;
  for (const cSurfaceJob& job : rad.jobs) {
    const cPreparedSurface& entry = rad.prepared[size_t(job.prepared)];
    const int n = entry.number;
    cSurface* surface = preparedSurface(rad, entry);
    if (!surface || n < 1 || n > kMaxLightmaps - 1 || rad.lightmapPixels[n].empty()) continue;
    if (surface->baseTexture >= 1 && surface->baseTexture <= kMaxLightmaps - 1) {
      deleteTexture(engine, surface->baseTexture);
    }
    surface->baseTexture =
        createRenderTexture(engine, rad.lightmapPixels[n].data(), rad.bakedSize, rad.bakedSize, GL_CLAMP);
  }
}

void freeBakeBuffers(cRad& rad) {
  std::vector<cSampleView>().swap(rad.views);
  std::vector<cSurfaceJob>().swap(rad.jobs);
  std::vector<uint8_t>().swap(rad.sampleColours);
  std::vector<uint8_t>().swap(rad.readBuffer);
  std::vector<cPaintedVertex>().swap(rad.paintScratch);
}

void logProgress(cRad& rad, uint32_t now) {
  const double seconds = double(now - rad.startTick) / 1000.0;
  const double rate = seconds > 0.0 ? double(rad.viewsRead) / seconds : 0.0;
  const double left = rate > 0.0 ? double(int64_t(rad.views.size()) - rad.viewsRead) / rate : 0.0;
  logMessage("bake: %d of %d surfaces, %.0f samples/s, %.0f s left", int(rad.jobsPainted), int(rad.jobs.size()), rate,
             std::ceil(left));
  rad.logTick = now;
}

void finishBake(cRad& rad) {
  uploadLightmaps(rad);
  rad.bakeMs = tickCount() - rad.startTick;
  const double seconds = double(rad.bakeMs) / 1000.0;
  logMessage("bake: finished, %d surfaces, %lld samples in %.2f s (%.0f samples/s)", int(rad.jobs.size()),
             static_cast<long long>(rad.viewsRead), seconds, seconds > 0.0 ? double(rad.viewsRead) / seconds : 0.0);
  rad.baking = 0;
  freeBakeBuffers(rad);
}

// The last view's perspective, as a bake all at once would leave it.
void keepLastViewProjection(const cRad& rad) {
  if (rad.views.empty()) return;
  const cEngine& engine = *rad.engine;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(rad.views.back().angle, 1.0, engine.nearClip, engine.farClip);
  glMatrixMode(GL_MODELVIEW);
  glViewport(0, 0, rad.viewSize, rad.viewSize);
}

// ---- saving ----

void saveLightmap(const cRad& rad, int n) {
  char path[kPathSize];
  if (!writableDataPath(*rad.engine, rad.lightmapNames[n], "png", path)) {
    logMessage("FreeImage_Save: failed to open file %s", rad.lightmapNames[n]);
    return;
  }
  if (!writeRgbPng(path, rad.bakedSize, rad.bakedSize, rad.lightmapPixels[n].data())) {
    logMessage("FreeImage_Save: failed to open file %s", path);
  }
}

void saveModel(const cRad& rad, const cObject& object) {
  char path[kPathSize];
  if (!writableDataPath(*rad.engine, object.name, "gfx", path) || !writeModelFile(object, path, *rad.engine)) {
    logMessage("bake: the model %s could not be written", object.name);
  }
}

// ---- commands ----

using BakerCommand = void (*)(cRad& rad, const cCommandValues& values);

bool finiteFirstValue(const cCommandValues& values, const char* word) {
  if (allFinite(&values.index, 1)) return true;
  logMessage("cRad: \"%s\" refused: the value is not a finite number", word);
  return false;
}

void commandCalc(cRad& rad, const cCommandValues&) {
  if (!rad.baking) startBake(rad);
}
void commandLitPower(cRad& rad, const cCommandValues& v) {
  if (finiteFirstValue(v, "litpower")) rad.litPower = v.index;
}
void commandLightmapSize(cRad& rad, const cCommandValues& v) {
  const int size = toInt(v.index);
  if (size < 1) {
    logMessage("cRad: lmsize %d refused: lightmaps are 1 to %d pixels wide", size, kMaxLightmapSize);
    return;
  }
  if (size > kMaxLightmapSize) logMessage("cRad: lmsize %d cut to %d", size, kMaxLightmapSize);
  rad.lmSize = std::min(size, kMaxLightmapSize);
}
void commandViewSize(cRad& rad, const cCommandValues& v) {
  const int size = toInt(v.index);
  if (size < 1) {
    logMessage("cRad: scrsize %d refused: sample views are 1 to %d pixels wide", size, kMaxViewSize);
    return;
  }
  if (size > kMaxViewSize) logMessage("cRad: scrsize %d cut to %d", size, kMaxViewSize);
  rad.viewSize = std::min(size, kMaxViewSize);
}
// A perspective view is wider than nothing and narrower than a half space.
bool validViewAngle(int angle, const char* word) {
  if (angle >= 1 && angle <= 179) return true;
  logMessage("cRad: %s %d refused: view angles are 1 to 179 degrees", word, angle);
  return false;
}
void commandViewAngle(cRad& rad, const cCommandValues& v) {
  const int angle = toInt(v.index);
  if (validViewAngle(angle, "lmangle")) setViewAngleAll(rad, angle);
}
void commandObjectViewAngle(cRad& rad, const cCommandValues& v) {
  cObject* object = objectAt(*rad.engine, toInt(v.index));
  const int angle = toInt(v.args[0]);
  if (object && validViewAngle(angle, "lmoangle")) object->bakeViewAngle = angle;
}
void commandSubdivision(cRad& rad, const cCommandValues& v) { setSubdivisionAll(rad, toInt(v.index)); }
void commandObjectSubdivision(cRad& rad, const cCommandValues& v) {
  if (cObject* object = objectAt(*rad.engine, toInt(v.index))) object->bakeDepth = toInt(v.args[0]);
}
void commandDarkLevel(cRad& rad, const cCommandValues& v) { rad.darkLevel = toInt(v.index); }
void commandSaveMode(cRad& rad, const cCommandValues& v) { rad.saveMode = toInt(v.index) != 0 ? 1 : 0; }
void commandTexReset(cRad& rad, const cCommandValues&) { resetLightmaps(rad); }

const cCommandWord<BakerCommand> kBakerCommands[] = {
    {"calc", commandCalc},           {"litpower", commandLitPower},
    {"lmsize", commandLightmapSize}, {"scrsize", commandViewSize},
    {"lmangle", commandViewAngle},   {"lmoangle", commandObjectViewAngle},
    {"polydiv", commandSubdivision}, {"polyodiv", commandObjectSubdivision},
    {"darklevel", commandDarkLevel}, {"lowshadow", commandDarkLevel},
    {"savemode", commandSaveMode},   {"texreset", commandTexReset},
};

}  // namespace

int createBaker(cEngine& engine) {
  deleteBaker(engine);
  cRad* rad = new cRad;
  rad->engine = &engine;
  for (int i = 0; i < 6; ++i) rad->savedSwitches[i] = *switchField(engine, i);
  std::memcpy(rad->savedCameraPos, engine.viewTranslate, sizeof rad->savedCameraPos);
  std::memcpy(rad->savedCameraRot, engine.viewRotate, sizeof rad->savedCameraRot);
  setViewAngleAll(*rad, 120);
  setSubdivisionAll(*rad, 1);
  if (engine.glContext) {
    glDisable(GL_LIGHTING);
    if (engine.multisample) glDisable(GL_MULTISAMPLE);
    rad->lambertTexture = loadTexture(engine, "lambert", GL_REPEAT);
    if (rad->lambertTexture != 0) {
      rad->quadList = glGenLists(1);
      glNewList(rad->quadList, GL_COMPILE);
      glBegin(GL_QUADS);
      glTexCoord2f(0.0f, 1.0f);
      glVertex2f(-1.0f, 1.0f);
      glTexCoord2f(1.0f, 1.0f);
      glVertex2f(1.0f, 1.0f);
      glTexCoord2f(1.0f, 0.0f);
      glVertex2f(1.0f, -1.0f);
      glTexCoord2f(0.0f, 0.0f);
      glVertex2f(-1.0f, -1.0f);
      glEnd();
      glEndList();
    }
  }
  engine.slots[kBakerSlot] = rad;
  return 1;
}

int deleteBaker(cEngine& engine) {
  cRad* rad = radiosityBaker(engine);
  if (!rad) return 1;
  destroyBaker(*rad);
  engine.slots[kBakerSlot] = nullptr;
  delete rad;
  return 1;
}

cRad* radiosityBaker(const cEngine& engine) { return singleInstance<cRad>(engine, kBakerSlot); }

bool startBake(cRad& rad) {
  if (rad.baking) return false;
  cEngine& engine = *rad.engine;
  if (!engine.glContext) return false;
  std::lock_guard<std::mutex> guard(rad.lock);
  const int64_t views = countBakeViews(engine);
  if (views > kMaxBakeViews) {
    logMessage("bake refused: %lld sample views are more than %lld; lower polydiv", static_cast<long long>(views),
               static_cast<long long>(kMaxBakeViews));
    return false;
  }
  prepareLightmaps(rad);
  rad.sampleColours.assign(rad.views.size() * 3, 0);
  createTarget(rad);
  rad.viewsRead = 0;
  rad.jobsPainted = 0;
  rad.startTick = rad.logTick = tickCount();
  rad.baking = 1;
  logMessage("bake: %d surfaces, %lld samples", int(rad.jobs.size()), static_cast<long long>(rad.views.size()));
  return true;
}

bool runBakeSlice(cRad& rad, uint32_t budgetMs, int64_t viewBudget) {
  if (!rad.baking) return true;
  cEngine& engine = *rad.engine;
  std::lock_guard<std::mutex> guard(rad.lock);
  const uint32_t begin = tickCount();
  const cViewState visible = saveViewState(engine);
  flushTrackedState();
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  bindTarget(rad, rad.framebuffer);
  glEnable(GL_SCISSOR_TEST);
  const int64_t total = int64_t(rad.views.size());
  const int64_t lastView = viewBudget > 0 ? std::min(total, rad.viewsRead + viewBudget) : total;
  while (rad.viewsRead < lastView) {
    runViewBatch(rad, begin, budgetMs, lastView);
    if (budgetMs != 0 && tickCount() - begin >= budgetMs) break;
  }
  paintFinishedSurfaces(rad);
  forgetTrackedState();
  bindTarget(rad, 0);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  forgetTrackedState();
  checkGlErrors("bake slice");
  const uint32_t now = tickCount();
  if (rad.viewsRead < total) {
    restoreViewState(engine, visible);
    if (now - rad.logTick >= kProgressLogMs) logProgress(rad, now);
    return false;
  }
  keepLastViewProjection(rad);
  finishBake(rad);
  return true;
}

void bakeLightmaps(cRad& rad) {
  if (!startBake(rad)) return;
  while (!runBakeSlice(rad, 0)) {
  }
}

void resetLightmaps(cRad& rad) {
  cEngine& engine = *rad.engine;
  // Surfaces this baker prepared hold its lightmap in the base slot and their own base texture in
  // the lightmap slot: the base texture goes back first, so that only lightmaps are deleted below.
  for (const cPreparedSurface& entry : rad.prepared) {
    if (cSurface* surface = preparedSurface(rad, entry)) std::swap(surface->baseTexture, surface->lightmapTexture);
  }
  rad.prepared.clear();
  for (std::vector<uint8_t>& pixels : rad.lightmapPixels) std::vector<uint8_t>().swap(pixels);
  for (int position = 0; position < engine.objectCount; ++position) {
    cObject* object = objectAt(engine, position);
    if (!object) continue;
    for (cMeshGroup& group : object->groups) {
      for (cSurface& surface : group.surfaces) {
        if (surface.lightmapTexture >= 1 && surface.lightmapTexture <= kMaxLightmaps - 1) {
          deleteTexture(engine, surface.lightmapTexture);
        }
        surface.lightmapTexture = 0;
        std::vector<int32_t>().swap(surface.lightmapCoords);
      }
    }
  }
}

void destroyBaker(cRad& rad) {
  cEngine& engine = *rad.engine;
  std::lock_guard<std::mutex> guard(rad.lock);
  // A bake cut short (the program quits meanwhile) saves nothing.
  const bool save = rad.saveMode && !rad.baking;
  if (rad.baking) {
    logMessage("bake: abandoned after %lld of %lld samples", static_cast<long long>(rad.viewsRead),
               static_cast<long long>(rad.views.size()));
    abandonBake(rad);
  }
  rad.baking = 0;
  if (rad.lambertTexture != 0) {
    deleteTexture(engine, rad.lambertTexture);
    if (rad.quadList) glDeleteLists(rad.quadList, 1);
    rad.lambertTexture = 0;
    rad.quadList = 0;
  }
  freeBakeBuffers(rad);
  if (engine.glContext) releaseTarget(rad);
  for (size_t i = 0; i < rad.prepared.size(); ++i) {
    const cPreparedSurface& entry = rad.prepared[i];
    cSurface* surface = preparedSurface(rad, entry);
    if (surface) {
      std::swap(surface->baseTexture, surface->lightmapTexture);
      insetAtlas(surface->lightmapCoords);
    }
    const int n = entry.number;
    if (n >= 1 && n <= kMaxLightmaps - 1 && !rad.lightmapPixels[n].empty()) {
      if (save && surface) saveLightmap(rad, n);
      std::vector<uint8_t>().swap(rad.lightmapPixels[n]);
    }
    const bool objectEnds = i + 1 == rad.prepared.size() || rad.prepared[i + 1].owner != entry.owner ||
                            rad.prepared[i + 1].serial != entry.serial ||
                            rad.prepared[i + 1].object != entry.object;
    if (save && surface && objectEnds) saveModel(rad, *entry.owner);
  }
  rad.prepared.clear();
  for (const cSavedCulling& saved : rad.savedCulling) {
    cObject* object = objectAt(engine, saved.object);
    if (object && object->serial == saved.serial) object->cullTest = saved.cullTest;
  }
  rad.savedCulling.clear();
  for (int i = 0; i < 6; ++i) *switchField(engine, i) = rad.savedSwitches[i];
  std::memcpy(engine.viewTranslate, rad.savedCameraPos, sizeof rad.savedCameraPos);
  std::memcpy(engine.viewRotate, rad.savedCameraRot, sizeof rad.savedCameraRot);
  if (engine.glContext) {
    if (engine.multisample) glEnable(GL_MULTISAMPLE);
    setProjection(engine, engine.nearClip, engine.farClip, engine.fov);
    glViewport(0, 0, engine.viewWidth, engine.viewHeight);
  }
  engine.viewChanged = 1;
}

void setViewAngleAll(cRad& rad, int angle) {
  rad.viewAngle = angle;
  cEngine& engine = *rad.engine;
  for (int position = 0; position < engine.objectCount; ++position) {
    if (cObject* object = objectAt(engine, position)) object->bakeViewAngle = angle;
  }
}

void setSubdivisionAll(cRad& rad, int depth) {
  rad.polyDiv = depth;
  cEngine& engine = *rad.engine;
  for (int position = 0; position < engine.objectCount; ++position) {
    if (cObject* object = objectAt(engine, position)) object->bakeDepth = depth;
  }
}

bool bakeInProgress(const cEngine& engine) {
  const cRad* rad = radiosityBaker(engine);
  return rad && rad->baking;
}

float bakeProgress(const cEngine& engine) {
  const cRad* rad = radiosityBaker(engine);
  if (!rad || !rad->baking) return -1.0f;
  return rad->views.empty() ? 1.0f : float(double(rad->viewsRead) / double(rad->views.size()));
}

void bakeFrameSlice(cEngine& engine) {
  cRad* rad = radiosityBaker(engine);
  if (!rad || !rad->baking) return;
  // On a fixed engine step a slice is a fixed number of views, so a bake spans the same frames
  // on every run; otherwise it is about sliceBudgetMs of work.
  if (gEngineClock.fixedStepMs > 0) {
    runBakeSlice(*rad, 0, kFixedStepSliceViews);
  } else {
    runBakeSlice(*rad, rad->sliceBudgetMs);
  }
}

void drawBakeProgress(cEngine& engine) {
  const float done = bakeProgress(engine);
  if (done < 0.0f || engine.viewWidth <= 0 || engine.viewHeight <= 0) return;
  flushTrackedState();
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT);
  glViewport(0, 0, engine.viewWidth, engine.viewHeight);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_FOG);
  pushClipSpaceMatrices();
  // A bar across the middle 60 % of the window, 12 pixels high and 24 above the bottom edge.
  const float bottom = -1.0f + 2.0f * 24.0f / float(engine.viewHeight);
  const float top = bottom + 2.0f * 12.0f / float(engine.viewHeight);
  const float left = -0.6f, right = 0.6f;
  const float filled = left + (right - left) * std::clamp(done, 0.0f, 1.0f);
  glColor4f(0.15f, 0.15f, 0.15f, 1.0f);
  glRectf(left, bottom, right, top);
  glColor4f(1.0f, 0.8f, 0.3f, 1.0f);
  glRectf(left, bottom, filled, top);
  popClipSpaceMatrices();
  glPopAttrib();
  forgetTrackedState();
}

int radiosityCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<BakerCommand>* row = findCommandWord(kBakerCommands, name);
  if (!row) return 1;
  if (cRad* rad = static_cast<cRad*>(target.entity)) row->handler(*rad, values);
  return 0;
}

cCommandWordList radiosityCommandWords() { return commandWordList(kBakerCommands); }

void newBakerCommand(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  result = createBaker(engine);
}

void deleteBakerCommand(cEngine& engine, const char*, const cCommandValues&, int32_t& result) {
  result = deleteBaker(engine);
}
