// Tracked GL state on the headless context: a value GL was already sent is not sent again, a
// switch set and set back before a flush sends nothing, after forgetting a setting goes out
// again, and outside tracking the setters go straight to GL.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "render/gl_state.h"
#include "support/test_support.h"

namespace {

struct GlStateGlTest : ::testing::Test {
  void SetUp() override {
    glEngine();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
  }
  void TearDown() override {
    endStateTracking();
    glPopAttrib();
  }
};

GLint depthMaskNow() {
  GLint mask = 0;
  glGetIntegerv(GL_DEPTH_WRITEMASK, &mask);
  return mask;
}

TEST_F(GlStateGlTest, SendsOnlyWhatGlWasNotAlreadySent) {
  beginStateTracking();
  setCapability(GL_BLEND, true);
  setDepthWrite(true);
  EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "nothing is sent before a flush";
  flushTrackedState();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));

  // Changed behind the tracker's back: a setter asking for what was last sent sends nothing,
  // even after a detour, which is how a redundant change would show.
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  setCapability(GL_BLEND, false);
  setCapability(GL_BLEND, true);
  setDepthWrite(true);
  flushTrackedState();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(depthMaskNow(), GL_FALSE);

  // Forgetting drops what GL was sent, so a repeated setting goes out; what was wanted before
  // is dropped too and not sent again over whatever changed GL in between.
  forgetTrackedState();
  setCapability(GL_BLEND, true);
  flushTrackedState();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(depthMaskNow(), GL_FALSE);

  // The end of tracking sends what is still pending, and the setters are direct again.
  setCapability(GL_BLEND, false);
  endStateTracking();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  setCapability(GL_BLEND, true);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GlStateGlTest, MaterialIsWrittenAgainAfterTheColourMovedIt) {
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  beginStateTracking();
  setTrackedMaterial(red, black, 4.0f);
  // Under colour tracking a new colour is also a new diffuse material ...
  setColour(blue);
  flushTrackedState();
  float diffuse[4] = {};
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[2], 1.0f);
  // ... so asking for the red material again must write it, not trust the earlier one.
  setTrackedMaterial(red, black, 4.0f);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(diffuse[2], 0.0f);
  float shininess = 0.0f;
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  EXPECT_FLOAT_EQ(shininess, 4.0f);
}

}  // namespace
