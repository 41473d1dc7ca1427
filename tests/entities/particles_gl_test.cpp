// Particle systems on the headless context: the ramp-up, births in the birth box, update steps on
// the engine's clock, object emitters with several emit points, the culling of untested free
// emitters, manual emission, what the transparent pass puts on screen (read back with
// glReadPixels) and delete-all.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_passes.h"
#include "commands/gl_pixels.h"
#include "commands/lifecycle_commands.h"
#include "core/pools.h"
#include "entities/particles.h"
#include "render/textures.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

using Floats = std::vector<float>;

Floats three(const float* v) { return Floats(v, v + 3); }

constexpr uint32_t kStartTick = 100000;

struct ParticlesGlTest : ::testing::Test {
  cEngine& e = glEngine();
  float savedTranslate[3] = {}, savedRotate[3] = {};
  uint32_t savedTick = 0;
  std::vector<int> objects;
  std::vector<int> textures;

  void SetUp() override {
    deleteAllParticles(e);
    std::memcpy(savedTranslate, e.viewTranslate, sizeof savedTranslate);
    std::memcpy(savedRotate, e.viewRotate, sizeof savedRotate);
    savedTick = e.nowTick;
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
    e.nowTick = kStartTick;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    setupMonoView(e);  // camera at the origin looking down -z; the frustum follows
  }

  void TearDown() override {
    deleteAllParticles(e);
    for (int slot : objects) deleteObject(e, slot);
    for (int index : textures) deleteTexture(e, index);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    std::memcpy(e.viewTranslate, savedTranslate, sizeof savedTranslate);
    std::memcpy(e.viewRotate, savedRotate, sizeof savedRotate);
    e.nowTick = savedTick;
  }

  // An active free emitter at (x, y, z) in engine coordinates.
  // Created at kStartTick, so its first update step is due at kStartTick + 10.
  cParticle& freeSystem(float x, float y, float z) {
    e.nowTick = kStartTick;
    const int position = createParticle(e);
    EXPECT_GE(position, 0);
    cParticle& system = *particleAt(e, position);
    system.position[0] = x;
    system.position[1] = y;
    system.position[2] = z;
    system.active = 1;
    return system;
  }

  // A pool object, active and in view, with group 0 holding the given vertices and group 1 one
  // vertex at (0, 0, 0); the opaque pass is not run, so visibility is set by hand.
  cObject& emittingObject(const Floats& groupZero) {
    const int slot = createObject(e, "absent");  // no such model: the object starts empty
    EXPECT_GE(slot, 0);
    objects.push_back(slot);
    cObject& object = *objectAt(e, slot);
    setGroupCount(object, 2);
    setVertexCount(object.groups[0], int32_t(groupZero.size() / 3));
    std::copy(groupZero.begin(), groupZero.end(), object.groups[0].positions.begin());
    setVertexCount(object.groups[1], 1);
    object.active = 1;
    object.visible = 1;
    for (cMeshGroup& group : object.groups) group.visible = 1;
    updateTransform(object);
    return object;
  }

  // Runs the system as the transparent pass does, at tick `tick`.
  int frameAt(cParticle& system, uint32_t tick) {
    e.nowTick = tick;
    return drawParticleSystem(system);
  }

  // Every particle born in the first frame, which is no update step.
  void bearAll(cParticle& system) {
    system.rampStep = system.total;
    system.nextUpdate = kStartTick + 10;
    frameAt(system, kStartTick);
  }

  static int aliveCount(const cParticle& system) {
    return int(std::count_if(system.particles.begin(), system.particles.end(),
                             [](const cParticleElement& p) { return p.lifeLeft != 0; }));
  }

  TexIndex whiteTexture() {
    // Entry 0 means "no texture"; without the font a stand-in must hold it.
    std::vector<uint8_t> pixels(4 * 4 * 3, 255);
    if (!e.textures[0].used) textures.push_back(createRenderTexture(e, pixels.data(), 4, 4, GL_REPEAT));
    const TexIndex index = createRenderTexture(e, pixels.data(), 4, 4, GL_REPEAT);
    textures.push_back(index);
    EXPECT_GT(index, 0);
    return index;
  }
};

TEST_F(ParticlesGlTest, RampUpAdmitsTwoMoreParticlesPerPassUntilTheWholeArray) {
  cParticle& system = freeSystem(0.0f, 0.0f, -50.0f);
  system.nextUpdate = kStartTick + 1000000;  // no update step: particles only get born and drawn
  const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
  for (int pass = 1; pass <= 26; ++pass) {
    SCOPED_TRACE(pass);
    const int before = e.primitiveCount;
    const int aliveBefore = aliveCount(system);
    particlePass(system, right, up);
    EXPECT_EQ(system.cursor, std::min(2 * pass, 50));
    EXPECT_EQ(aliveCount(system), std::min(2 * pass, 50));
    // Only the particles alive before the pass are drawn; the newborn show from the next pass.
    EXPECT_EQ(e.primitiveCount - before, 2 * aliveBefore);
  }
  // A new total does not restart the ramp: the next pass goes two past the old cursor.
  ASSERT_TRUE(setParticleTotal(system, 60));
  particlePass(system, right, up);
  EXPECT_EQ(system.cursor, 52);
  EXPECT_EQ(aliveCount(system), 52);
}

TEST_F(ParticlesGlTest, BirthsLandInTheBirthBoxWithVelocitiesScaledByTheRadius) {
  struct Row {
    const char* what;
    float halfBox;  // "volume" argument, all three axes
    float radius;
    bool casual;
  };
  const Row rows[] = {
      {"volume 5 5 5", 5.0f, 0.0f, false},
      {"a point emitter at rest", 0.0f, 0.0f, false},
      {"radius 2", 0.0f, 2.0f, false},
      {"casual colours", 0.0f, 0.0f, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    deleteAllParticles(e);
    cParticle& system = freeSystem(0, 0, 0);
    cCommandTarget target{&e, &system};
    int32_t result = 0;
    auto send = [&](const char* word, Floats a) {
      cCommandValues values;
      std::copy(a.begin(), a.end(), values.args);
      particleCommands(target, word, values, result);
    };
    send("position", {1, 2, 3});
    send("volume", {row.halfBox, row.halfBox, row.halfBox});
    send("radius", {row.radius});
    send("rgb1", {1.0f, 0.5f, 0.25f});
    send("life", {30});
    send("casual", {row.casual ? 1.0f : 0.0f});
    send("total", {1000});
    bearAll(system);
    ASSERT_EQ(aliveCount(system), 1000);

    const float emitter[3] = {1, 2, -3};
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    bool moving = false;
    for (const cParticleElement& p : system.particles) {
      ASSERT_GE(p.lifeLeft, 1);
      ASSERT_LE(p.lifeLeft, 30);
      for (int k = 0; k < 3; ++k) {
        // emitter - halfBox + a whole number 0 .. 2 * halfBox
        const float step = p.pos[k] - (emitter[k] - row.halfBox);
        ASSERT_EQ(step, std::round(step)) << k;
        low[k] = std::min(low[k], step);
        high[k] = std::max(high[k], step);
        ASSERT_GE(p.vel[k], -row.radius);
        ASSERT_LE(p.vel[k], row.radius * 0.98f + 1e-6f);
        moving = moving || p.vel[k] != 0.0f;
        ASSERT_EQ(p.force[k], 0.0f);
      }
      if (!row.casual) {
        ASSERT_EQ(Floats(p.colour, p.colour + 4), (Floats{1.0f, 0.5f, 0.25f, 1.0f}));
      }
      for (int c = 0; c < 4; ++c) {
        ASSERT_NEAR(p.colour[c] + p.colourStep[c] * float(p.lifeLeft), system.rgb2[c], 1e-5f) << c;
      }
    }
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(low[k], 0.0f) << k;
      EXPECT_EQ(high[k], 2.0f * row.halfBox) << k;
    }
    EXPECT_EQ(moving, row.radius != 0.0f);
    if (row.casual) {
      // Every birth picked a start colour of hundredths; the last one born wears the last pick.
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(system.rgb1[c] * 100.0f, std::round(system.rgb1[c] * 100.0f), 1e-3f);
        EXPECT_EQ(system.particles.back().colour[c], system.rgb1[c]);
      }
      EXPECT_EQ(system.rgb1[3], 1.0f);
    }
  }
}

TEST_F(ParticlesGlTest, UpdateStepsFollowTheEngineClockAtSpeedIntervals) {
  struct Row {
    int32_t dead;
    int lifeAfterTwoSteps;
  };
  for (const Row& row : {Row{1, 98}, Row{0, 100}}) {
    SCOPED_TRACE(row.dead);
    deleteAllParticles(e);
    cParticle& system = freeSystem(0, 0, -50);
    system.direct[0] = 1.0f;
    system.accel[1] = -1.0f;
    system.dead = row.dead;
    bearAll(system);
    for (cParticleElement& p : system.particles) {
      p.lifeLeft = 100;
      p.vel[2] = 0.5f;
      for (int c = 0; c < 4; ++c) p.colourStep[c] = -0.01f;
    }
    const cParticleElement& p = system.particles[0];
    const Floats born = three(p.pos);

    frameAt(system, kStartTick + 10);  // due: one step
    EXPECT_EQ(system.nextUpdate, kStartTick + 20);
    frameAt(system, kStartTick + 19);  // not due: drawn only
    frameAt(system, kStartTick + 20);  // due
    EXPECT_EQ(system.nextUpdate, kStartTick + 30);
    // Two steps: drift 1 in x each, the force (0 then -1) in y, the velocity in z.
    EXPECT_EQ(three(p.pos), (Floats{born[0] + 2, born[1] - 1, born[2] + 1}));
    EXPECT_EQ(three(p.force), (Floats{0, -2, 0}));
    EXPECT_FLOAT_EQ(p.colour[0], 0.98f);
    EXPECT_EQ(p.lifeLeft, row.lifeAfterTwoSteps);
  }
}

TEST_F(ParticlesGlTest, DueFrameAdvancesEveryParticleOncePerVisibleEmitPoint) {
  struct Row {
    const char* what;
    std::vector<cEmitPoint> points;
    bool groupOneVisible;
    int passes;
  };
  const Row rows[] = {
      {"three points", {{0, 0}, {0, 1}, {0, 2}}, true, 3},
      {"one on a culled group", {{0, 0}, {1, 0}, {0, 2}}, false, 2},
      {"points naming no vertex", {{0, 1}, {0, 3}, {2, 0}, {-1, 0}, {0, -1}}, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    deleteAllParticles(e);
    cObject& object = emittingObject({0, 0, 0, 5, 0, 0, 0, 5, 0});
    object.position[2] = -60.0f;
    updateTransform(object);
    object.groups[1].visible = row.groupOneVisible ? 1 : 0;
    cParticle& system = freeSystem(0, 0, 0);
    const float noOffset[3] = {};
    for (const cEmitPoint& point : row.points) {
      addEmitPoint(system, objects.back(), point.group, point.vertex, noOffset);
    }
    system.direct[0] = 1.0f;
    bearAll(system);
    ASSERT_EQ(aliveCount(system), 50);
    for (cParticleElement& p : system.particles) p.lifeLeft = 100;
    const float x = system.particles[0].pos[0];

    const int before = e.primitiveCount;
    frameAt(system, kStartTick + 10);
    EXPECT_EQ(e.primitiveCount - before, 2 * 50 * row.passes);  // drawn once per pass
    for (const cParticleElement& p : system.particles) {
      ASSERT_EQ(p.lifeLeft, 100 - row.passes);
    }
    EXPECT_EQ(system.particles[0].pos[0], x + float(row.passes));
  }
}

TEST_F(ParticlesGlTest, EmitPointsBearInTheObjectsFrameOrInWorldSpace) {
  cObject& object = emittingObject({1, 2, 3});
  object.position[0] = 10.0f;
  object.position[2] = -20.0f;
  object.rotation[1] = 90.0f;  // x' = z, z' = -x
  updateTransform(object);
  struct Row {
    float space;  // "space" argument: 0 = world space
    Floats born;
  };
  for (const Row& row : {Row{1.0f, {1, 3, 3}}, Row{0.0f, {13, 3, -21}}}) {
    SCOPED_TRACE(row.space);
    deleteAllParticles(e);
    cParticle& system = freeSystem(0, 0, 0);
    cCommandTarget target{&e, &system};
    cCommandValues values;
    int32_t result = 0;
    values.args[0] = float(objects.back());
    particleCommands(target, "add", values, result);
    values.args[0] = 0;  // entry 0 gets (0, 1.7, 0), truncated to (0, 1, 0)
    values.args[1] = 0;
    values.args[2] = 1.7f;
    values.args[3] = 0;
    particleCommands(target, "offset", values, result);
    values.args[0] = row.space;
    particleCommands(target, "space", values, result);
    bearAll(system);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(system.particles[0].pos[k], row.born[k], 1e-4f) << k;
  }
}

TEST_F(ParticlesGlTest, CulledOrInactiveObjectEmitsNothingButItsClockRuns) {
  struct Row {
    const char* what;
    bool active, visible, deleted;
  };
  const Row rows[] = {
      {"inactive", false, true, false},
      {"culled", true, false, false},
      {"deleted", true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    deleteAllParticles(e);
    cObject& object = emittingObject({0, 0, 0});
    object.active = row.active;
    object.visible = row.visible;
    cParticle& system = freeSystem(0, 0, 0);
    const float noOffset[3] = {};
    addEmitPoint(system, objects.back(), 0, 0, noOffset);
    if (row.deleted) {
      deleteObject(e, objects.back());
      objects.pop_back();
    }
    const int before = e.primitiveCount;
    EXPECT_EQ(frameAt(system, kStartTick + 10), 50);
    frameAt(system, kStartTick + 20);
    EXPECT_EQ(system.cursor, 0);
    EXPECT_EQ(aliveCount(system), 0);
    EXPECT_EQ(e.primitiveCount, before);
    EXPECT_EQ(system.nextUpdate, kStartTick + 30);
  }
}

TEST_F(ParticlesGlTest, UntestedFreeEmitterOutsideTheViewIsSkippedWhole) {
  struct Row {
    const char* what;
    int32_t depthTest;
    float z;  // the camera looks down -z from the origin
    bool drawn;
  };
  const Row rows[] = {
      {"tested, behind the camera", 1, 50.0f, true},
      {"untested, behind the camera", 0, 50.0f, false},
      {"untested, in view", 0, -50.0f, true},
      {"untested, beyond the far plane", 0, -90000.0f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    deleteAllParticles(e);
    cParticle& system = freeSystem(0, 0, row.z);
    system.depthTest = row.depthTest;
    system.blend = 0;
    EXPECT_EQ(frameAt(system, kStartTick + 10), row.drawn ? 50 : 0);
    EXPECT_EQ(system.cursor, row.drawn ? 2 : 0);
    EXPECT_EQ(system.nextUpdate, row.drawn ? kStartTick + 20 : kStartTick + 10);
    // The pass's state is back whatever the system changed.
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
  }
}

TEST_F(ParticlesGlTest, ManualModeRevivesDeadParticlesWhereTheyDied) {
  cParticle& system = freeSystem(5, 0, -50);
  ASSERT_TRUE(setParticleTotal(system, 1));
  system.life = 1;
  system.direct[0] = 1.0f;
  emitSingle(system, 0, 0, 0, 0);
  const cParticleElement& p = system.particles[0];
  ASSERT_EQ(p.lifeLeft, 1);
  frameAt(system, kStartTick + 10);  // one step: it dies one unit on
  EXPECT_EQ(p.lifeLeft, 0);
  const Floats colour(p.colour, p.colour + 4);
  frameAt(system, kStartTick + 20);  // reborn in place, not re-emitted
  EXPECT_EQ(p.lifeLeft, 1);
  EXPECT_EQ(three(p.pos), (Floats{6, 0, -50}));
  EXPECT_EQ(Floats(p.colour, p.colour + 4), colour);
}

// The scene's own frame: opaque pass, an opaque stand-in quad when asked, the transparent pass
// with every particle system in the pool.
TEST_F(ParticlesGlTest, TransparentPassBlendsTheSystemWhereItStands) {
  const TexIndex white = whiteTexture();
  const cPixel background{64, 64, 64, 255};
  struct Row {
    const char* what;
    int32_t blend, depthTest;
    bool occluded;
    cPixel expected;
  };
  const Row rows[] = {
      {"additive brightens", 1, 1, false, {192, 128, 64, 255}},
      {"alpha blending covers", 0, 1, false, {128, 64, 0, 255}},
      {"hidden behind the scene", 1, 1, true, background},
      {"untested shows through", 1, 0, true, {192, 128, 64, 255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    deleteAllParticles(e);
    cParticle& system = freeSystem(0, 0, -20);
    ASSERT_TRUE(setParticleTotal(system, 1));
    system.size = 2.0f;
    system.texture = white;
    system.blend = row.blend;
    system.depthTest = row.depthTest;
    setStartColour(system, 0.5f, 0.25f, 0.0f, 1.0f);
    std::copy(system.rgb1, system.rgb1 + 4, system.rgb2);
    for (int frame = 0; frame < 2; ++frame) {  // born in the first frame, drawn in the second
      glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      setupMonoView(e);
      drawOpaquePass(e);
      if (row.occluded) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glColor3f(0.25f, 0.25f, 0.25f);
        glBegin(GL_QUADS);
        glVertex3f(-3, -3, -10);
        glVertex3f(3, -3, -10);
        glVertex3f(3, 3, -10);
        glVertex3f(-3, 3, -10);
        glEnd();
      }
      drawTransparentPass(e);
    }
    const cPixel centre = readBackPixel(e.viewWidth / 2, e.viewHeight / 2);
    EXPECT_TRUE(nearPixel(centre, row.expected, 3, false)) << centre;
    const cPixel aside = readBackPixel(e.viewWidth / 2 + 200, e.viewHeight / 2);
    EXPECT_TRUE(nearPixel(aside, background, 3, false)) << aside;
  }
}

TEST_F(ParticlesGlTest, DeleteAllRemovesEverySystem) {
  for (int i = 0; i < 3; ++i) freeSystem(0, 0, -10);
  deleteParticle(e, 1);
  cCommandTarget target{&e, nullptr};
  cCommandValues values;
  int32_t result = 0;
  ASSERT_EQ(deleteCommands(target, "all", values, result), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(e.particleCount, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(particleAt(e, i), nullptr) << i;
}

}  // namespace
