// The keyframer's path overlay (geometry mode 4) in a real frame on the headless context: the key
// path lies along the projected keys in yellow for the camera and green for an object, with a
// white label at each key, and only in mode 4.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/font_fixture.h"
#include "app/frame_passes.h"
#include "app/main_loop.h"
#include "commands/gl_pixels.h"
#include "entities/keyframer.h"
#include "scene/view.h"

namespace {

struct KeyframerGlTest : ::testing::Test {
  cEngine& e = glEngine();
  float savedTranslate[3] = {};
  float savedRotate[3] = {};
  int savedMode = 0;

  void SetUp() override {
    std::copy(e.viewTranslate, e.viewTranslate + 3, savedTranslate);
    std::copy(e.viewRotate, e.viewRotate + 3, savedRotate);
    savedMode = e.geometryMode;
  }
  void TearDown() override {
    deleteAllFramers(e);
    std::copy(savedTranslate, savedTranslate + 3, e.viewTranslate);
    std::copy(savedRotate, savedRotate + 3, e.viewRotate);
    e.geometryMode = savedMode;
  }

  int framerWithKeys(int target, std::initializer_list<std::array<float, 3>> keys) {
    const int f = createFramer(e);
    cFramer& framer = *framerAt(e, f);
    framer.target = target;
    for (const auto& k : keys) {
      addKey(framer, 10);
      std::copy(k.begin(), k.end(), framer.keys.back().keyPos);
    }
    prepareFramer(framer);
    framer.active = 0;  // drawn, not played
    return f;
  }

  // A frame as the main loop draws it, from 500 units in front of the origin.
  void drawFrame(int mode) {
    e.geometryMode = mode;
    e.viewTranslate[0] = e.viewTranslate[1] = 0;
    e.viewTranslate[2] = -500;
    e.viewRotate[0] = e.viewRotate[1] = e.viewRotate[2] = 0;
    glDrawBuffer(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    setupMonoView(e);
    drawOpaquePass(e);
    drawTransparentPass(e);
    presentFrame(e);
  }

  // Window pixel of a key as the overlay draws it, at (x, y, -z).
  void project(const float key[3], double& wx, double& wy) {
    double model[16], projection[16], wz = 0;
    for (int i = 0; i < 16; ++i) model[i] = e.modelview[i];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    gluProject(key[0], key[1], -key[2], model, projection, e.viewport, &wx, &wy, &wz);
  }

  // Whether a pixel within 2 of the window point passes the colour test.
  bool colourNear(double wx, double wy, bool (*is)(const cPixel&)) {
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        if (is(readBackPixel(int(wx) + dx, int(wy) + dy))) return true;
      }
    }
    return false;
  }

  int whiteAround(double wx, double wy, int half) {
    int n = 0;
    for (int dy = -half; dy <= half; ++dy) {
      for (int dx = -half; dx <= half; ++dx) {
        const cPixel p = readBackPixel(int(wx) + dx, int(wy) + dy);
        n += p.r > 100 && p.g > 100 && p.b > 100;
      }
    }
    return n;
  }
};

bool yellow(const cPixel& p) { return p.r > 200 && p.g > 200 && p.b < 80; }
bool green(const cPixel& p) { return p.r < 80 && p.g > 200 && p.b < 80; }
bool dark(const cPixel& p) { return p.r < 20 && p.g < 20 && p.b < 20; }

TEST_F(KeyframerGlTest, ModeFourDrawsEachPathAlongItsProjectedKeysWithLabels) {
  FontFixture font(e, "keyframer-path");
  ASSERT_TRUE(font.loadGeneratedFont());
  const int camera = framerWithKeys(-1, {{-200, -100, 0}, {0, 150, 0}, {200, -100, 50}});
  const int object = framerWithKeys(3, {{-200, -220, 0}, {200, -220, 0}});
  struct Path {
    int framer;
    bool (*colour)(const cPixel&);
  };
  for (int mode : {4, 1, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    drawFrame(mode);
    for (const Path& path : {Path{camera, yellow}, Path{object, green}}) {
      const cFramer& framer = *framerAt(e, path.framer);
      for (int k = 0; k + 1 < framer.keyCount - 1; ++k) {
        double ax, ay, bx, by;
        project(framer.keys[size_t(k)].keyPos, ax, ay);
        project(framer.keys[size_t(k + 1)].keyPos, bx, by);
        for (double t : {0.25, 0.5, 0.75}) {
          const double x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
          EXPECT_EQ(colourNear(x, y, path.colour), mode == 4)
              << "framer " << path.framer << " segment " << k << " at " << t;
        }
      }
    }
    // Off the path: the middle of the camera path's V, far from every line and label.
    double mx, my;
    const float inside[3] = {0, -20, 0};
    project(inside, mx, my);
    EXPECT_TRUE(dark(readBackPixel(int(mx), int(my))));
    // The camera's keys carry their labels: white text hanging from each key.
    const cFramer& path = *framerAt(e, camera);
    for (int k = 0; k < 3; ++k) {
      double kx, ky;
      project(path.keys[size_t(k)].keyPos, kx, ky);
      const int white = whiteAround(kx + 25, ky - 5, 20);
      if (mode == 4) {
        EXPECT_GT(white, 5) << "label of key " << k;
      } else {
        EXPECT_EQ(white, 0) << "label of key " << k;
      }
    }
  }
}

}  // namespace
