// Lights on the headless context: pool positions and their fixed GL lights, what reaches GL
// (read back with glGetLightfv and glIsEnabled), the view-changed mark, lights that follow
// objects, and the kind-6 command table.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "core/pools.h"
#include "scene/lights.h"
#include "scene/object.h"
#include "support/test_support.h"

namespace {

// Fixture on the shared headless engine. Each test starts and ends with an empty light pool, and
// with its own level on the modelview stack.
struct LightsGlTest : ::testing::Test {
  cEngine& e = glEngine();

  void SetUp() override {
    deleteAllLights(e);
    // Light positions go through the modelview; identity keeps them readable as sent.
    glMatrixMode(GL_MODELVIEW);
    // The push is paired with the pop in TearDown, so the translation a test applies does not
    // carry over into later tests.
    glPushMatrix();
    glLoadIdentity();
  }
  void TearDown() override {
    deleteAllLights(e);
    // AttachedLightFollowsItsObjectWhileItIsDrawn creates an object. Every position below
    // objectCount is deleted, so nothing the test made stays in the pool.
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }

  static std::vector<float> glValue(GLenum glLight, GLenum which, int count) {
    // The buffer is filled with -99, so any slot GL did not write shows up as a mismatch instead
    // of a plausible zero. Four floats fit the widest light parameter; the vector is then cut to
    // that parameter's size (1 for the exponent, 3 for the direction).
    std::vector<float> value(4, -99.0f);
    glGetLightfv(glLight, which, value.data());
    value.resize(count);
    return value;
  }
  static std::vector<float> glPosition(GLenum glLight) { return glValue(glLight, GL_POSITION, 4); }

  // Whether the call marks the view changed.
  template <typename Call>
  bool marksView(Call call) {
    // Cleared first, so the result reflects only this call and not any earlier setup.
    e.viewChanged = 0;
    call();
    return e.viewChanged != 0;
  }

  // Runs one named command through lightCommands, as the dispatcher would, with up to three
  // arguments. It returns the result slot, preset to -7 so a slot left unwritten is visible, and
  // reports through matched whether the status was 0.
  int32_t command(cLight* light, const char* name, float a1 = 0, float a2 = 0, float a3 = 0, int* matched = nullptr) {
    cCommandTarget target;
    target.engine = &e;
    target.entity = light;
    cCommandValues values;
    values.args[0] = a1;
    values.args[1] = a2;
    values.args[2] = a3;
    int32_t result = -7;
    const int status = lightCommands(target, name, values, result);
    if (matched) *matched = status == 0;
    return result;
  }
};

using Floats = std::vector<float>;

// A new light takes the lowest free position, and each position keeps its GL light (position 1 is
// always GL_LIGHT1). lightCount is the highest occupied position plus one. Deleting 1 of {0,1,2}
// keeps it at 3; deleting 2 gives 2; deleting 0 still leaves 1 occupied, so 2; deleting 1 gives 0.
TEST_F(LightsGlTest, PositionsKeepTheirGlLightAcrossReuse) {
  EXPECT_EQ(createLight(e), 0);
  EXPECT_EQ(createLight(e), 1);
  EXPECT_EQ(createLight(e), 2);
  EXPECT_EQ(e.lightCount, 3);
  setLightActive(*lightAt(e, 1), true);
  ASSERT_TRUE(glIsEnabled(GL_LIGHT1));

  deleteLight(e, 1);
  EXPECT_EQ(lightAt(e, 1), nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));  // deletion switches the GL light off
  EXPECT_EQ(e.lightCount, 3);

  EXPECT_EQ(createLight(e), 1);
  ASSERT_NE(lightAt(e, 1), nullptr);
  EXPECT_EQ(lightAt(e, 1)->glLight, GLenum(GL_LIGHT1));
  EXPECT_EQ(lightAt(e, 2)->glLight, GLenum(GL_LIGHT2));
  EXPECT_EQ(lightAt(e, 1)->engine, &e);
  EXPECT_EQ(e.lightCount, 3);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));  // a new light is off until activated

  deleteLight(e, 2);
  EXPECT_EQ(e.lightCount, 2);
  deleteLight(e, 0);
  EXPECT_EQ(e.lightCount, 2);
  deleteLight(e, 1);
  EXPECT_EQ(e.lightCount, 0);
  deleteLight(e, 5);  // an empty position only recomputes the counter
  EXPECT_EQ(e.lightCount, 0);
}

TEST_F(LightsGlTest, PoolHoldsEightLights) {
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(createLight(e), i);
    EXPECT_EQ(lightAt(e, i)->glLight, GLenum(GL_LIGHT0 + i));
  }
  // A ninth light is refused with -1 and the count stays at 8.
  EXPECT_EQ(createLight(e), -1);
  EXPECT_EQ(e.lightCount, 8);
  for (int i = 0; i < 8; ++i) setLightActive(*lightAt(e, i), true);
  deleteAllLights(e);
  EXPECT_EQ(e.lightCount, 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(lightAt(e, i), nullptr);
    EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
  }
}

// A light created at a freed position gets fresh settings, not the exponent, cutoff, attenuation,
// direction or colour of the deleted one. The ambient and position values expected here are the
// engine's own defaults, and creating the light also turns the local-viewer model on.
TEST_F(LightsGlTest, NewLightSendsItsDefaultsAndForgetsThePreviousLight) {
  cLight* light = lightAt(e, createLight(e));
  command(light, "exponent", 20.0f);
  command(light, "cutoff", 30.0f);
  command(light, "attenuation", 2.0f);
  command(light, "direction", 1.0f, 0.0f, 0.0f);
  setLightDiffuse(*light, 0.1f, 0.2f, 0.3f);
  deleteLight(e, 0);

  ASSERT_EQ(createLight(e), 0);
  EXPECT_EQ(glValue(GL_LIGHT0, GL_AMBIENT, 4), (Floats{1, 1, 1, 1}));
  EXPECT_EQ(glValue(GL_LIGHT0, GL_DIFFUSE, 4), (Floats{1, 1, 1, 1}));
  EXPECT_EQ(glValue(GL_LIGHT0, GL_SPECULAR, 4), (Floats{1, 1, 1, 1}));
  EXPECT_EQ(glPosition(GL_LIGHT0), (Floats{1, 1, 1, 1}));
  EXPECT_EQ(glValue(GL_LIGHT0, GL_SPOT_EXPONENT, 1), (Floats{0}));
  EXPECT_EQ(glValue(GL_LIGHT0, GL_SPOT_CUTOFF, 1), (Floats{180}));
  EXPECT_EQ(glValue(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1), (Floats{1}));
  EXPECT_EQ(glValue(GL_LIGHT0, GL_SPOT_DIRECTION, 3), (Floats{0, 0, -1}));
  GLfloat localViewer = 0;
  glGetFloatv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
  EXPECT_EQ(localViewer, 1.0f);
}

// setLightPosition on a free light negates z: (1, 2, 3, 1) is stored and sent as (1, 2, -3, 1),
// with w kept. The view is marked only when the stored values actually change.
TEST_F(LightsGlTest, FreeLightStoresZNegatedAndMarksTheViewOncePerChange) {
  cLight& light = *lightAt(e, createLight(e));
  EXPECT_TRUE(marksView([&] { setLightPosition(light, 1, 2, 3, 1); }));
  EXPECT_EQ(Floats(light.position, light.position + 3), (Floats{1, 2, -3}));
  EXPECT_EQ(Floats(light.glPosition, light.glPosition + 4), (Floats{1, 2, -3, 1}));
  EXPECT_EQ(glPosition(GL_LIGHT0), (Floats{1, 2, -3, 1}));

  EXPECT_FALSE(marksView([&] { setLightPosition(light, 1, 2, 3, 1); }));  // the same place again
  EXPECT_TRUE(marksView([&] { setLightPosition(light, 1, 2, 4, 1); }));
  EXPECT_TRUE(marksView([&] { setLightActive(light, false); }));  // every switch marks it

  // Each frame the position goes through that frame's modelview: the light stays put in the world.
  glTranslatef(10, 0, 0);
  updateLights(e);
  EXPECT_EQ(glPosition(GL_LIGHT0), (Floats{11, 2, -4, 1}));
}

// Each colour setter appends alpha 1 and writes only its own light's GL light.
TEST_F(LightsGlTest, ColoursAreStoredWithOpaqueAlphaAndSent) {
  ASSERT_EQ(createLight(e), 0);
  ASSERT_EQ(createLight(e), 1);
  cLight& second = *lightAt(e, 1);
  setLightDiffuse(second, 0.1f, 0.2f, 0.3f);
  setLightAmbient(second, 0.4f, 0.5f, 0.6f);
  setLightSpecular(second, 0.7f, 0.8f, 0.9f);
  EXPECT_EQ(glValue(GL_LIGHT1, GL_DIFFUSE, 4), (Floats{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(glValue(GL_LIGHT1, GL_AMBIENT, 4), (Floats{0.4f, 0.5f, 0.6f, 1}));
  EXPECT_EQ(glValue(GL_LIGHT1, GL_SPECULAR, 4), (Floats{0.7f, 0.8f, 0.9f, 1}));
  EXPECT_EQ(Floats(second.ambient, second.ambient + 4), (Floats{0.4f, 0.5f, 0.6f, 1}));
  EXPECT_EQ(glValue(GL_LIGHT0, GL_DIFFUSE, 4), (Floats{1, 1, 1, 1}));  // the other light is untouched
}

// While its object is active and visible, an attached light copies the object's position and
// rotation on each updateLights. It marks the view only when either of them changed.
TEST_F(LightsGlTest, AttachedLightFollowsItsObjectWhileItIsDrawn) {
  const int objectPosition = createObject(e, "no_such_model");
  ASSERT_GE(objectPosition, 0);
  cObject& object = *objectAt(e, objectPosition);
  object.position[0] = 5;
  object.position[1] = 6;
  object.position[2] = -7;
  object.rotation[1] = 30;
  object.active = 1;
  object.visible = 1;

  cLight& light = *lightAt(e, createLight(e));
  attachLight(light, objectPosition);
  EXPECT_TRUE(marksView([&] { updateLights(e); }));
  EXPECT_EQ(Floats(light.position, light.position + 3), (Floats{5, 6, -7}));  // no second negation
  EXPECT_EQ(light.rotation[1], 30.0f);
  EXPECT_EQ(glPosition(GL_LIGHT0), (Floats{5, 6, -7, 1}));
  EXPECT_FALSE(marksView([&] { updateLights(e); }));  // nothing moved
  object.rotation[1] = 45;
  EXPECT_TRUE(marksView([&] { updateLights(e); }));  // a turn alone marks the view
  EXPECT_EQ(light.rotation[1], 45.0f);

  // A position command on an attached light is taken as given (no negation).
  setLightPosition(light, 1, 1, 1, 1);
  EXPECT_EQ(light.position[2], 1.0f);
  updateLights(e);
  EXPECT_EQ(light.position[2], -7.0f);

  // Hidden, inactive or deleted: the light stays where it was.
  struct Row { uint8_t active; uint16_t visible; };
  for (const Row& row : {Row{0, 1}, Row{1, 0}}) {
    object.active = row.active;
    object.visible = row.visible;
    object.position[0] = 50;
    EXPECT_FALSE(marksView([&] { updateLights(e); }));
    EXPECT_EQ(light.position[0], 5.0f);
    EXPECT_EQ(glPosition(GL_LIGHT0), (Floats{5, 6, -7, 1}));
  }
  // After its object is deleted, the light keeps its last copied position, x = 5.
  deleteObject(e, objectPosition);
  updateLights(e);
  EXPECT_EQ(light.position[0], 5.0f);

  // Freed again: z is negated as for any free light.
  attachLight(light, -3);
  EXPECT_EQ(light.object, -1);
  setLightPosition(light, 1, 2, 3, 1);
  EXPECT_EQ(light.position[2], -3.0f);
}

TEST_F(LightsGlTest, CommandsFollowTheirTableInOrder) {
  cLight& light = *lightAt(e, createLight(e));
  int matched = 0;
  // The argument is tested against exactly 0, so 0.5 switches the light on. The result slot reads
  // 0.
  EXPECT_EQ(command(&light, "active", 0.5f, 0, 0, &matched), 0);  // anything but exactly 0 is on
  EXPECT_TRUE(matched);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  command(&light, "active", 0.0f);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));

  struct Row {
    const char* name;
    float a1, a2, a3;
    GLenum which;
    Floats expect;
  };
  const Row rows[] = {
      {"diffuse", 0.25f, 0.5f, 0.75f, GL_DIFFUSE, {0.25f, 0.5f, 0.75f, 1}},
      {"ambient", 0.5f, 0.25f, 0, GL_AMBIENT, {0.5f, 0.25f, 0, 1}},
      {"specular", 0, 0.5f, 1, GL_SPECULAR, {0, 0.5f, 1, 1}},
      {"setposition", 4, 5, 6, GL_POSITION, {4, 5, -6, 1}},
      {"exponent", 16, 0, 0, GL_SPOT_EXPONENT, {16}},
      {"cutoff", 45, 0, 0, GL_SPOT_CUTOFF, {45}},
      {"attenuation", 0.5f, 0, 0, GL_CONSTANT_ATTENUATION, {0.5f}},
      {"direction", 0, 1, 0, GL_SPOT_DIRECTION, {0, 1, 0}},
      {"diffuse_ambient", 0.125f, 0, 0, GL_DIFFUSE, {0.125f, 0, 0, 1}},  // the first word wins
      {"cutoff", 120, 0, 0, GL_SPOT_CUTOFF, {45}},  // GL refuses a cutoff outside 0..90 and 180
  };
  for (const Row& row : rows) {
    EXPECT_EQ(command(&light, row.name, row.a1, row.a2, row.a3, &matched), 0) << row.name;
    EXPECT_TRUE(matched) << row.name;
    EXPECT_EQ(glValue(GL_LIGHT0, row.which, int(row.expect.size())), row.expect) << row.name;
  }
  // Drains the error the rejected cutoff raised, so it does not surface in a later test's
  // glGetError check.
  while (glGetError() != GL_NO_ERROR) {
  }

  // The object argument is truncated: 3.9 becomes 3.
  command(&light, "object", 3.9f);
  EXPECT_EQ(light.object, 3);
  command(&light, "object", -1.0f);
  EXPECT_EQ(light.object, -1);

  // An unknown name gives a nonzero status, yet the result slot still ends at 0, not the preset
  // -7.
  EXPECT_EQ(command(&light, "brightness", 1, 0, 0, &matched), 0);
  EXPECT_FALSE(matched);  // the dispatcher reports it as unrecognised
}

}  // namespace
