// The overlays on the headless context, read back as pixels: the information line of a real
// frame (present only while showInfo is set, its number the primitives drawn before it), the
// stereo line, and the geometry overlay's boxes, labels and per-mode label counts.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "app/font_fixture.h"
#include "app/frame_passes.h"
#include "app/main_loop.h"
#include "app/overlays.h"
#include "commands/gl_pixels.h"
#include "scene/object.h"
#include "scene/view.h"

namespace {

// The brightest colour channel of each pixel of a window rectangle, rows from the top down.
struct Region {
  int left = 0, top = 0, width = 0, height = 0;  // top measured from the window's top edge
  std::vector<uint8_t> value;

  int at(int x, int y) const { return value[size_t(y) * size_t(width) + size_t(x)]; }
  int lit(int threshold = 40) const {
    int n = 0;
    for (uint8_t v : value) n += v > threshold;
    return n;
  }
};

Region readRegion(const cEngine& e, int left, int top, int width, int height) {
  Region region{left, top, width, height, {}};
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(left, e.viewHeight - top - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  region.value.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
      region.value[size_t(y) * size_t(width) + size_t(x)] = std::max({p[0], p[1], p[2]});
    }
  }
  return region;
}

struct OverlayGlTest : ::testing::Test {
  cEngine& e = glEngine();
  cEngine saved;  // the settings a test changes, copied back field by field

  void SetUp() override {
    copySettings(e, saved);
    glViewport(0, 0, e.viewWidth, e.viewHeight);
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 1);
    clear();
  }
  void TearDown() override {
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    copySettings(saved, e);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  static void copySettings(const cEngine& from, cEngine& to) {
    to.showInfo = from.showInfo;
    to.stereo = from.stereo;
    to.geometryMode = from.geometryMode;
    to.fps = from.fps;
    to.frameCounter = from.frameCounter;
    to.fpsTick = from.fpsTick;
    to.lastFrameTick = from.lastFrameTick;
    to.frameInterval = from.frameInterval;
    to.primitiveCount = from.primitiveCount;
    to.eyeAngle = from.eyeAngle;
    to.eyeSeparation = from.eyeSeparation;
    for (int i = 0; i < 3; ++i) {
      to.viewTranslate[i] = from.viewTranslate[i];
      to.viewRotate[i] = from.viewRotate[i];
    }
  }

  static void clear() {
    glDrawBuffer(GL_BACK);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  // What the information line should look like: the given text in the 2D pass's place.
  Region referenceLine(const std::string& text, float y, int top, int height) {
    clear();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, e.viewWidth, e.viewHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const int count = e.primitiveCount;
    drawText(e, 10, y, 0, 0.6f, 0.6f, text.c_str(), 1, 1, 1, 1);
    e.primitiveCount = count;
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return readRegion(e, 0, top, 480, height);
  }

  // A frame as the main loop draws it, with the camera 10 units in front of the origin.
  int drawFrame() {
    clear();
    e.viewTranslate[0] = e.viewTranslate[1] = 0;
    e.viewTranslate[2] = -10;
    e.viewRotate[0] = e.viewRotate[1] = e.viewRotate[2] = 0;
    e.primitiveCount = 0;
    setupMonoView(e);
    drawOpaquePass(e);
    drawTransparentPass(e);
    const int drawnBefore = e.primitiveCount;
    presentFrame(e);
    return drawnBefore;
  }
};

TEST_F(OverlayGlTest, InfoLineShowsThePrimitivesDrawnBeforeIt) {
  FontFixture font(e, "overlay-info");
  ASSERT_TRUE(font.loadGeneratedFont());
  {
    // A square of two triangles facing the camera.
    std::ofstream square(font.dir + "square.obj");
    square << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
              "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
  }
  const int square = createObject(e, "square");
  ASSERT_GE(square, 0);
  objectAt(e, square)->active = 1;
  e.fps = 42;

  e.showInfo = 0;
  drawFrame();
  EXPECT_EQ(readRegion(e, 0, 0, 480, 60).lit(), 0) << "no text while showInfo is off";

  e.showInfo = 1;
  e.fps = 42;
  const int before = drawFrame();
  ASSERT_EQ(before, 2) << "the square was drawn";
  const Region shown = readRegion(e, 0, 0, 480, 60);
  const std::string expected = std::to_string(before) + " @42";
  EXPECT_EQ(e.primitiveCount, before + 2 * int(expected.size())) << "the line's own glyphs count after it";

  // Readable digits at the top left: inside (10, 10) .. a line of 0.6-scaled glyphs.
  ASSERT_GT(shown.lit(), 60);
  int left = shown.width, top = shown.height, right = -1, bottom = -1;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (shown.at(x, y) <= 40) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GE(left, 10);
  EXPECT_GE(top, 10);
  EXPECT_LE(bottom, 10 + 26) << "one line at 0.6 scale";
  EXPECT_GE(bottom - top, 10) << "digits tall enough to read";
  EXPECT_LT(right, 10 + 20 * int(expected.size()));

  // The text is exactly that count and rate; a different count would look different.
  EXPECT_EQ(shown.value, referenceLine(expected, 10, 0, 60).value);
  EXPECT_NE(shown.value, referenceLine(std::to_string(before + 1) + " @42", 10, 0, 60).value);
}

TEST_F(OverlayGlTest, StereoAddsTheEyeLine) {
  FontFixture font(e, "overlay-stereo");
  ASSERT_TRUE(font.loadGeneratedFont());
  e.showInfo = 1;
  e.eyeAngle = 0.3f;
  e.eyeSeparation = 0.45f;
  for (uint8_t stereo : {uint8_t(0), uint8_t(1)}) {
    e.stereo = stereo;
    clear();
    drawOverlay2D(e);
    const Region second = readRegion(e, 0, 40, 480, 40);
    if (!stereo) {
      EXPECT_EQ(second.lit(), 0);
      continue;
    }
    EXPECT_GT(second.lit(), 60);
    EXPECT_EQ(second.value, referenceLine("Eye 0.30 Len 0.45", 45, 40, 40).value);
  }
}

// ---- geometry overlay ----

// A view of x -6..6 and y -4..4 over the whole window: 100 pixels per unit at 1200 x 800.
struct GeometryView {
  const cEngine& e;
  explicit GeometryView(const cEngine& engine) : e(engine) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-6, 6, -4, 4, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
  }
  ~GeometryView() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  int column(float x) const { return int((x + 6.0f) * float(e.viewWidth) / 12.0f); }
  int rowFromTop(float y) const { return int((4.0f - y) * float(e.viewHeight) / 8.0f); }

  // Whether a pixel within 2 of the point passes the colour test.
  bool colourNear(float x, float y, bool (*is)(const cPixel&)) const {
    const int cx = column(x), cy = e.viewHeight - 1 - rowFromTop(y);
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        if (is(readBackPixel(cx + dx, cy + dy))) return true;
      }
    }
    return false;
  }
};

// Groups with the given whole-number boxes (two opposite corners each, z from -1 to 1).
int objectWithBoxes(cEngine& e, const std::vector<std::pair<std::array<float, 2>, std::array<float, 2>>>& boxes) {
  const int position = createObject(e, "no_such_model");
  cObject& object = *objectAt(e, position);
  setGroupCount(object, int32_t(boxes.size()));
  for (size_t g = 0; g < boxes.size(); ++g) {
    setVertexCount(object.groups[g], 2);
    const float corners[6] = {boxes[g].first[0], boxes[g].first[1], -1, boxes[g].second[0], boxes[g].second[1], 1};
    std::copy(corners, corners + 6, object.groups[g].positions.begin());
  }
  computeBoundingBoxes(object);
  updateTransform(object);
  return position;
}

TEST_F(OverlayGlTest, ModeOneDrawsFourBoxesAndTheGroupNumbers) {
  FontFixture font(e, "overlay-boxes");
  ASSERT_TRUE(font.loadGeneratedFont());
  const int position = objectWithBoxes(e, {{{-5, -1}, {-3, 1}}, {{-1, -2}, {1, 1}}, {{3, -1}, {5, 3}}});
  const cObject& object = *objectAt(e, position);
  GeometryView view(e);

  e.geometryMode = 1;
  drawGeometryOverlay(e);
  // Green (0, 0.5, 0) group boxes, brighter where the additive blend drawText leaves behind
  // adds a box's back edges onto its front ones; the yellow object box.
  auto green = [](const cPixel& p) { return p.r < 30 && p.g >= 120 && p.b < 30; };
  auto yellow = [](const cPixel& p) { return p.r > 220 && p.g > 220 && p.b < 60; };
  struct Sample {
    const char* what;
    float x, y;
    bool (*colour)(const cPixel&);
  };
  const Sample samples[] = {
      {"group 0 right edge", -3, 0, green},  {"group 1 right edge", 1, 0, green},
      {"group 1 bottom edge", 0, -2, yellow},  // the object's bottom edge is drawn over it
      {"group 2 left edge", 3, 1, green},    {"object left edge", -5, 2, yellow},
      {"object bottom edge", -2, -2, yellow}, {"object top edge", 0, 3, yellow},
      {"object right edge", 5, -1.5f, yellow},
  };
  for (const Sample& s : samples) EXPECT_TRUE(view.colourNear(s.x, s.y, s.colour)) << s.what;
  EXPECT_TRUE(nearPixel(readBackPixel(view.column(-2), e.viewHeight / 2), cPixel{}, 0, false)) << "inside: empty";

  // Each group's number hangs from its first corner; compare it, away from the box lines, with
  // the digit drawn alone in the same place.
  std::vector<Region> labels;
  for (int g = 0; g < 3; ++g) {
    const float* corner = object.groups[size_t(g)].boxWorld[0];
    labels.push_back(readRegion(e, view.column(corner[0]) + 2, view.rowFromTop(corner[1]) + 2, 30, 36));
    EXPECT_GT(labels.back().lit(), 20) << "label " << g;
  }
  auto drawnAlone = [&](int g, const char* text) {
    clear();
    const float* corner = object.groups[size_t(g)].boxWorld[0];
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    drawText(e, corner[0], corner[1], corner[2], 0.01f, -0.01f, text, 0.5f, 0.5f, 0.5f, 1.0f);
    return readRegion(e, view.column(corner[0]) + 2, view.rowFromTop(corner[1]) + 2, 30, 36).value;
  };
  EXPECT_EQ(labels[0].value, drawnAlone(0, "0"));
  EXPECT_EQ(labels[1].value, drawnAlone(1, "1"));
  EXPECT_EQ(labels[2].value, drawnAlone(2, "2"));
  EXPECT_NE(labels[0].value, drawnAlone(0, "1"));
}

TEST_F(OverlayGlTest, EachModeLabelsWhatItNames) {
  FontFixture font(e, "overlay-labels");
  ASSERT_TRUE(font.loadGeneratedFont());
  const int position = createObject(e, "no_such_model");
  cObject& object = *objectAt(e, position);
  // Group 0: 3 vertices, one triangle. Group 1: 4 vertices, surfaces of 1 and 2 triangles.
  // Group 2: not visible this frame.
  setGroupCount(object, 3);
  const int vertices[3] = {3, 4, 2};
  for (int g = 0; g < 3; ++g) {
    setVertexCount(object.groups[size_t(g)], vertices[g]);
    object.groups[size_t(g)].visible = g < 2;
  }
  setSurfaceCount(object.groups[0], 1);
  setTriangleCount(object.groups[0].surfaces[0], 1);
  object.groups[0].surfaces[0].indices = {0, 1, 2};
  setSurfaceCount(object.groups[1], 2);
  setTriangleCount(object.groups[1].surfaces[0], 1);
  object.groups[1].surfaces[0].indices = {1, 2, 3};
  setTriangleCount(object.groups[1].surfaces[1], 2);
  object.groups[1].surfaces[1].indices = {0, 1, 2, 2, 3, 0};
  setSurfaceCount(object.groups[2], 1);
  setTriangleCount(object.groups[2].surfaces[0], 1);
  object.visible = 1;
  computeBoundingBoxes(object);
  updateTransform(object);
  GeometryView view(e);

  // Two primitives per character of every label the mode should draw.
  auto primitivesFor = [](std::initializer_list<const char*> labels) {
    int n = 0;
    for (const char* l : labels) n += 2 * int(std::string(l).size());
    return n;
  };
  struct Case {
    int mode;
    uint16_t objectVisible;
    int primitives;
  };
  const Case cases[] = {
      {0, 1, 0},
      {1, 1, primitivesFor({"0", "1", "2"})},
      {2, 1, primitivesFor({"0-0", "0-1", "0-2", "1-0", "1-1", "1-2", "1-3"})},
      {3, 1, primitivesFor({"0,0,0", "1,0,0", "1,1,0", "1,1,1"})},
      {4, 1, 0},                   // the keyframer's path: no framers here
      {2, 0, 0},                   // a culled object labels nothing
      {1, 0, primitivesFor({"0", "1", "2"})},  // boxes do not depend on visibility
  };
  for (const Case& c : cases) {
    object.visible = c.objectVisible;
    e.geometryMode = c.mode;
    e.primitiveCount = 0;
    clear();
    drawGeometryOverlay(e);
    EXPECT_EQ(e.primitiveCount, c.primitives) << "mode " << c.mode << " visible " << c.objectVisible;
    if (c.primitives == 0) {
      EXPECT_EQ(readRegion(e, 0, 0, e.viewWidth, e.viewHeight).lit(0), 0) << "mode " << c.mode;
    }
  }

  // Mode 2 labels sit in the object's model space: moved with the object.
  object.groups[0].positions = {-3, 2, 0, 0, 0, 0, 0, 0, 0};
  object.position[0] = 5;
  object.visible = 1;
  e.geometryMode = 2;
  clear();
  drawGeometryOverlay(e);
  EXPECT_GT(readRegion(e, view.column(2) + 1, view.rowFromTop(2) + 1, 40, 36).lit(), 10) << "at (-3 + 5, 2)";
  EXPECT_EQ(readRegion(e, view.column(-3) + 1, view.rowFromTop(2) + 1, 40, 36).lit(0), 0) << "not at (-3, 2)";
}

}  // namespace
