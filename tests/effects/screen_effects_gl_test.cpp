// Blur, glow and bloom on the real context: whole frames through the frame's passes, pixels read
// back from the presented frame, the textures the effects keep in the table, and their commands,
// lifecycle rows and failures.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "app/frame_passes.h"
#include "app/main_loop.h"
#include "commands/dispatcher.h"
#include "commands/gl_pixels.h"
#include "commands/lifecycle_commands.h"
#include "core/pools.h"
#include "effects/bloom.h"
#include "effects/blur.h"
#include "effects/effect_passes.h"
#include "effects/glow.h"
#include "platform/platform.h"
#include "render/gl_state.h"
#include "render/image_decode.h"
#include "render/textures.h"
#include "scene/object.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

// A square of two triangles facing +z, 2 units wide: about 140 pixels across at z -10.
constexpr char kSquareObj[] =
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";

struct ScreenEffectsGlTest : ::testing::Test {
  cEngine& e = glEngine();
  char savedDataPath[kPathSize] = {};
  int square = -1;
  int whiteTexture = 0;
  bool tookEntryZero = false;

  void SetUp() override {
    // Entry 0 means "no texture" to the effects; the font holds it in a running engine.
    if (!e.textures[0].used) {
      const uint8_t grey[3] = {128, 128, 128};
      ASSERT_EQ(createRenderTexture(e, grey, 1, 1, GL_REPEAT), 0);
      tookEntryZero = true;
    }
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    const std::string dir = scratchPath("screen_effects") + "/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "square.obj") << kSquareObj;
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
    std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
    std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
    resizeView(e, -1, -1, 0.0f);
    square = createObject(e, "square");
    ASSERT_GE(square, 0);
    cObject& object = *objectAt(e, square);
    ASSERT_FALSE(object.groups.empty());
    for (cSurface& surface : object.groups[0].surfaces) std::fill(surface.diffuse, surface.diffuse + 4, 1.0f);
    object.active = 1;
    moveSquare(0.0f, 0.0f);
  }

  void TearDown() override {
    deleteBlur(e);
    deleteGlow(e);
    deleteBloom(e);
    for (int p = 0; p < e.objectCount; ++p) deleteObject(e, p);
    if (whiteTexture) deleteTexture(e, whiteTexture);
    whiteTexture = 0;
    if (tookEntryZero) deleteTexture(e, 0);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    e.stereo = 0;
    resizeView(e, -1, -1, 0.0f);
  }

  // The square's centre at (x, y) in the plane z = -10.
  void moveSquare(float x, float y) {
    cObject& object = *objectAt(e, square);
    object.position[0] = x;
    object.position[1] = y;
    object.position[2] = -10.0f;
    updateTransform(object);
    object.updateFlag = 1;
  }

  // Gives every surface of the square a white lightmap: what the glow draws.
  void giveLightmap() {
    if (whiteTexture) deleteTexture(e, whiteTexture);
    std::vector<uint8_t> white(64 * 64 * 3, 255);
    whiteTexture = createRenderTexture(e, white.data(), 64, 64, GL_CLAMP);
    ASSERT_GT(whiteTexture, 0);
    for (cSurface& surface : objectAt(e, square)->groups[0].surfaces) surface.lightmapTexture = TexIndex(whiteTexture);
  }

  // One whole frame as the main loop draws it; the presented frame is read back afterwards.
  void frame() {
    ASSERT_EQ(beginFrame(e), 1);
    if (e.stereo) {
      setupFirstEyeView(e);
      drawOpaquePass(e);
      drawTransparentPass(e);
      setupSecondEyeView(e);
    } else {
      setupMonoView(e);
    }
    drawOpaquePass(e);
    drawTransparentPass(e);
    presentFrame(e);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  // Window x of the square's right edge (its centre at x = 0 sits at the view's centre).
  int rightEdge() const { return e.viewWidth / 2 + int(e.viewHeight / 2 / (10.0f * 0.57735f)); }
  int centreY() const { return e.viewHeight / 2; }

  int send(int kind, const char* word, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
    cCommandTarget target;
    target.engine = &e;
    target.entity = e.slots[kind == 11 ? kBloomSlot : kind == 12 ? kBlurSlot : kGlowSlot];
    cCommandValues values;
    values.args[0] = a1;
    values.args[1] = a2;
    values.args[2] = a3;
    values.args[3] = a4;
    int32_t result = -1;
    const KindCommands table = kind == 11 ? bloomCommands : kind == 12 ? blurCommands : glowCommands;
    EXPECT_EQ(table(target, word, values, result), 0) << word;
    return result;
  }

  // A bloom with wide taps (8 half texels), so its halo reaches a few pixels past an edge.
  void startBloom(bool fullscreen, float threshold = 0.5f) {
    createBloom(e);
    send(11, "offset", 8);
    send(11, "color", threshold, threshold, threshold, 1);
    send(11, "fullscreen", fullscreen ? 1 : 0);
    send(11, "active", 1);
  }

  int usedTextures() const {
    int used = 0;
    for (const cTexture& t : e.textures) used += t.used;
    return used;
  }
};

// What a user sees, one row per behaviour: the frames drawn, then pixels at places relative to
// the square's right edge, as a lower and an upper bound of the red channel.
TEST_F(ScreenEffectsGlTest, EffectsShowAsExpectedInPresentedFrames) {
  struct Probe {
    int dx;   // pixels right of the square's right edge (negative: inside)
    int dy;   // pixels above the centre line
    int low, high;
  };
  struct Case {
    const char* what;
    std::function<void(ScreenEffectsGlTest&)> run;  // sets up and draws the frames
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"bloom lightens just outside the square, far pixels stay black",
       [](ScreenEffectsGlTest& t) {
         t.startBloom(false);
         t.frame();
       },
       {{-10, 0, 250, 255}, {3, 0, 20, 255}, {200, 0, 0, 0}, {0, 300, 0, 0}}},
      {"bloom with threshold 1 adds nothing",
       [](ScreenEffectsGlTest& t) {
         t.startBloom(false, 1.0f);
         t.frame();
       },
       {{-10, 0, 250, 255}, {3, 0, 0, 0}, {200, 0, 0, 0}}},
      {"full-screen bloom: no halo on the first frame",
       [](ScreenEffectsGlTest& t) {
         t.startBloom(true);
         t.frame();
       },
       {{-10, 0, 250, 255}, {3, 0, 0, 0}}},
      {"full-screen bloom: the halo arrives one frame late",
       [](ScreenEffectsGlTest& t) {
         t.startBloom(true);
         t.frame();
         t.frame();
       },
       {{-10, 0, 250, 255}, {3, 0, 20, 255}, {200, 0, 0, 0}}},
      {"glow around an object with a lightmap",
       [](ScreenEffectsGlTest& t) {
         t.giveLightmap();
         createGlow(t.e);
         t.send(16, "offset", 8);
         t.send(16, "active", 1);
         t.frame();
       },
       {{3, 0, 20, 255}, {200, 0, 0, 0}}},
      {"over a grey clear colour the glow and the bloom add nothing far from the square",
       [](ScreenEffectsGlTest& t) {
         glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
         t.giveLightmap();
         createGlow(t.e);
         t.send(16, "active", 1);
         t.startBloom(false);
         t.frame();
       },
       {{3, 0, 70, 255}, {200, 0, 50, 52}, {0, 300, 50, 52}}},
      {"no glow around an object without one",
       [](ScreenEffectsGlTest& t) {
         createGlow(t.e);
         t.send(16, "offset", 8);
         t.send(16, "active", 1);
         t.frame();
       },
       {{-10, 0, 250, 255}, {3, 0, 0, 0}}},
      {"blur: the previous position fades, darker but not black",
       [](ScreenEffectsGlTest& t) {
         createBlur(t.e);
         t.send(12, "active", 1);
         t.moveSquare(3.0f, 0.0f);
         t.frame();
         t.moveSquare(0.0f, 0.0f);
         t.frame();
       },
       // the old square spans 3 units right of here (about 208 pixels): half as bright there
       {{-10, 0, 250, 255}, {100, 0, 120, 135}, {400, 0, 0, 0}}},
      {"blur with duration 3 repeats one capture for three frames",
       [](ScreenEffectsGlTest& t) {
         createBlur(t.e);
         t.send(12, "active", 1);
         t.send(12, "color", 1, 1, 1, 1);
         t.send(12, "duration", 3);
         // The third frame (square at x 3) is captured; the fourth (x -3) and fifth (x 0) show
         // that capture behind them, and the fourth's square is in no capture.
         const float xs[] = {-9.0f, -9.0f, 3.0f, -3.0f, 0.0f};
         for (float x : xs) {
           t.moveSquare(x, 0.0f);
           t.frame();
         }
       },
       // 3 units are about 208 pixels; the square's right edge is 69 right of the centre
       {{139, 0, 250, 255}, {-277, 0, 0, 0}, {-69, 0, 250, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.run(*this);
    for (const Probe& p : c.probes) {
      const cPixel pixel = readBackPixel(rightEdge() + p.dx, centreY() + p.dy);
      EXPECT_GE(pixel.r, p.low) << "at " << p.dx << ", " << p.dy << ": " << pixel;
      EXPECT_LE(pixel.r, p.high) << "at " << p.dx << ", " << p.dy << ": " << pixel;
    }
    deleteBlur(e);
    deleteGlow(e);
    deleteBloom(e);
    moveSquare(0.0f, 0.0f);
    for (cSurface& surface : objectAt(e, square)->groups[0].surfaces) surface.lightmapTexture = 0;
    glClearColor(e.clearColor[0], e.clearColor[1], e.clearColor[2], e.clearColor[3]);
    // a clean frame between cases
    frame();
  }
}

}  // namespace

namespace {

// new, status and delete by class name, and each kind's words, as a script reaches them.
TEST_F(ScreenEffectsGlTest, LifecycleRowsAndCommandWords) {
  cCommandTarget none;
  none.engine = &e;
  const cCommandValues noValues;
  const int texturesBefore = usedTextures();
  for (const char* name : {"cBloom", "cGlow", "cBlur"}) {
    SCOPED_TRACE(name);
    int32_t result = -1;
    ASSERT_EQ(newCommands(none, name, noValues, result), 0);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(newCommands(none, name, noValues, result), 0);
    EXPECT_EQ(result, 0) << "a second creation while the slot is taken";
    ASSERT_EQ(statusCommands(none, name, noValues, result), 0);
    EXPECT_EQ(result, 0) << "inactive until switched on";
  }
  cBloom& bloom = *bloomEffect(e);
  cGlow& glow = *glowEffect(e);
  cBlur& blur = *blurEffect(e);
  EXPECT_EQ(blur.texture, -1);
  EXPECT_FLOAT_EQ(blur.color[0], 0.5f);
  EXPECT_FLOAT_EQ(glow.color[3], 0.3f);
  EXPECT_FLOAT_EQ(bloom.weight, 0.3f);

  EXPECT_EQ(send(11, "settings", 256, 6, 3), 0);
  EXPECT_EQ(send(11, "color", 0.2f, 0.3f, 0.4f, 0.5f), 0);
  EXPECT_EQ(send(11, "fullscreen", 0.5f), 0);
  send(11, "active", 1);
  EXPECT_EQ(bloom.size, 256);
  EXPECT_EQ(bloom.numElems, 6);
  EXPECT_EQ(bloom.offset, 3);
  EXPECT_FLOAT_EQ(bloom.threshold[2], 0.4f);
  EXPECT_EQ(bloom.fullscreen, 1) << "a flag is any non-zero value";
  EXPECT_EQ(bloom.active, 1) << "this driver has multitexture and texture_env_combine";
  send(11, "numelems", 2.9f);
  send(11, "offset", -1.5f);
  EXPECT_EQ(bloom.numElems, 2);
  EXPECT_EQ(bloom.offset, -1);
  send(11, "numelems", 1e9f);  // every tap is a quad: a huge count would stall the frame loop
  EXPECT_EQ(bloom.numElems, kMaxBlurTaps);
  send(11, "settings", 256, -3, 3);
  EXPECT_EQ(bloom.numElems, 0);
  send(11, "numelems", 2);

  send(16, "settings", 128, 2, 5);
  send(16, "color", 1, 0, 0, 0.6f);
  send(16, "active", 1);
  EXPECT_EQ(glow.size, 128);
  EXPECT_EQ(glow.offset, 5);
  EXPECT_FLOAT_EQ(glow.color[3], 0.6f);
  EXPECT_EQ(glow.active, 1);

  send(12, "duration", 3.7f);
  send(12, "scale", 0.9f, 1.1f);
  send(12, "color", 0.1f, 0.2f, 0.3f, 0.4f);
  send(12, "active", 2);
  EXPECT_EQ(blur.interval, 3);
  EXPECT_FLOAT_EQ(blur.scaleY, 1.1f);
  EXPECT_FLOAT_EQ(blur.color[3], 0.4f);
  EXPECT_EQ(blur.active, 1);

  cCommandTarget target;
  target.engine = &e;
  target.entity = &blur;
  int32_t result = 0;
  EXPECT_NE(blurCommands(target, "sharpen", noValues, result), 0) << "an unknown word is not handled";

  frame();  // makes every texture: bloom and frame texture (full screen), glow, capture
  EXPECT_GT(usedTextures(), texturesBefore);
  EXPECT_EQ(e.textures[bloom.bloomTexture].width, 256) << "made at the size of the settings";
  EXPECT_EQ(e.textures[glow.texture].width, 128);
  send(16, "settings", 64, 2, 5);
  frame();
  EXPECT_EQ(e.textures[glow.texture].width, 128) << "a new size waits for a texture made from scratch";
  for (const char* name : {"cBloom", "cGlow", "cBlur"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(statusCommands(none, name, noValues, result), 0);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(deleteCommands(none, name, noValues, result), 0);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(statusCommands(none, name, noValues, result), 0);
    EXPECT_EQ(result, 0) << "an empty slot answers 0";
    ASSERT_EQ(deleteCommands(none, name, noValues, result), 0);
    EXPECT_EQ(result, 1) << "deleting what is not there";
  }
  EXPECT_EQ(usedTextures(), texturesBefore) << "the effects' textures leave with them";
  EXPECT_EQ(e.slots[kBloomSlot], nullptr);

}

// Side by side: each half shows the square with its own halo, from the glow drawn for both eyes
// and the windowed bloom's second render of both views.
TEST_F(ScreenEffectsGlTest, StereoHalvesEachGetTheirHalo) {
  e.stereo = 1;
  giveLightmap();
  for (const char* effect : {"glow", "bloom"}) {
    SCOPED_TRACE(effect);
    if (std::string(effect) == "glow") {
      createGlow(e);
      send(16, "offset", 8);
      send(16, "active", 1);
    } else {
      deleteGlow(e);
      startBloom(false);
    }
    frame();
    for (int half = 0; half < 2; ++half) {
      // The square's rightmost white pixel on the centre line of this half.
      int edge = -1;
      for (int x = half * e.viewWidth / 2; x < (half + 1) * e.viewWidth / 2; ++x) {
        if (readBackPixel(x, centreY()).r >= 250) edge = x;
      }
      ASSERT_GT(edge, 0) << "half " << half;
      EXPECT_GT(readBackPixel(edge + 3, centreY()).r, 20) << "half " << half;
      EXPECT_EQ(readBackPixel(edge + 150, centreY()).r, 0) << "half " << half;
    }
  }
}

// Windowed and full-screen mode share the bloom texture; the frame copy comes with the first
// full-screen capture.
TEST_F(ScreenEffectsGlTest, BloomKeepsItsTextureAcrossModes) {
  startBloom(false);
  frame();
  cBloom& bloom = *bloomEffect(e);
  const int texture = bloom.bloomTexture;
  EXPECT_GT(texture, 0);
  EXPECT_EQ(bloom.frameTexture, 0);
  send(11, "fullscreen", 1);
  frame();
  EXPECT_EQ(bloom.bloomTexture, texture);
  EXPECT_GT(bloom.frameTexture, 0);
  send(11, "fullscreen", 0);
  frame();
  EXPECT_EQ(bloom.bloomTexture, texture);
}

// Entry 0 is the font's in a running engine and "none" to the effects: a new full-screen bloom,
// whose update runs before its first capture has made its textures, must not draw into it.
TEST_F(ScreenEffectsGlTest, FullScreenBloomLeavesEntryZeroAlone) {
  const GLuint fontName = e.textures[0].glName;
  const auto entryZeroPixels = [&] {
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, fontName);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    forgetTrackedState();
    return pixels;
  };
  const std::vector<uint8_t> before = entryZeroPixels();
  ASSERT_FALSE(before.empty());
  startBloom(true);
  frame();
  frame();
  const cBloom& bloom = *bloomEffect(e);
  EXPECT_GT(bloom.bloomTexture, 0);
  EXPECT_GT(bloom.frameTexture, 0);
  EXPECT_EQ(e.textures[0].glName, fontName);
  EXPECT_TRUE(entryZeroPixels() == before);
}

// A capture texture too small for a grown view is replaced by a larger one: the table holds one
// capture texture however often the window grows. Bloom and glow textures follow a shrinking view.
TEST_F(ScreenEffectsGlTest, TexturesFollowTheWindowWithoutLeaking) {
  createBlur(e);
  startBloom(true);
  createGlow(e);
  send(12, "active", 1);
  send(16, "active", 1);
  frame();
  EXPECT_EQ(e.textures[glowEffect(e)->texture].width, 512);
  // Shrinking: the glow and bloom textures are made again at the smaller side.
  resizeView(e, 300, 200, 0.0f);
  frame();
  EXPECT_EQ(e.textures[glowEffect(e)->texture].width, 128);
  EXPECT_EQ(e.textures[bloomEffect(e)->bloomTexture].height, 128);
  const int used = usedTextures();
  resizeView(e, 100, 80, 0.0f);
  frame();
  for (int step = 1; step <= 10; ++step) {
    resizeView(e, 100 + step * 110, 80 + step * 72, 0.0f);
    frame();
    SCOPED_TRACE(e.viewWidth);
    const cTexture& capture = e.textures[blurEffect(e)->texture];
    EXPECT_GE(capture.width, e.viewWidth);
    EXPECT_GE(capture.height, e.viewHeight);
    const cTexture& frameCopy = e.textures[bloomEffect(e)->frameTexture];
    EXPECT_GE(frameCopy.width, e.viewWidth);
    EXPECT_EQ(usedTextures(), used) << "the old textures left the table";
  }
}

// Peak resident memory since the last resetPeakMemory, in MB; -1 when the kernel does not say.
double peakMemoryMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1.0;
}
double residentMemoryMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1.0;
}
bool resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

// A size from "settings" far beyond the window: the texture is made at the window's smaller side
// as a power of two from the start, with one log line, and no image of the asked size is ever
// made (a 4096 x 4096 blank image alone is 48 MB; 100000 took 2.5 GB). A tap count past the
// limit is cut with one log line too.
TEST_F(ScreenEffectsGlTest, SizeLargerThanTheWindowIsCutBeforeAnythingIsMade) {
  resizeView(e, 320, 240, 0.0f);
  frame();  // whatever a first frame at this size allocates
  for (const int kind : {16, 11}) {
    SCOPED_TRACE(kind == 16 ? "glow" : "bloom");
    if (kind == 16) {
      createGlow(e);
    } else {
      startBloom(false);
    }
    send(kind, "settings", 4096, 4, 2);
    send(kind, "active", 1);
    const std::string logPath = scratchPath("effect_size.log");
    setLogQuiet(true);
    ASSERT_TRUE(openLogFile(logPath.c_str()));
    ASSERT_TRUE(resetPeakMemory()) << "the kernel lets a process reset its peak memory";
    const double before = residentMemoryMb();
    frame();
    const double grown = peakMemoryMb() - before;
    send(kind, "numelems", 1e9f);  // every tap is a texture-sized quad: cut, said once
    closeLogFile();
    setLogQuiet(false);
    const int texture = kind == 16 ? glowEffect(e)->texture : bloomEffect(e)->bloomTexture;
    EXPECT_EQ(e.textures[texture].width, 128);
    EXPECT_EQ(e.textures[texture].height, 128);
    EXPECT_LT(grown, 24.0) << "MB more at the peak of the frame that made the texture";
    std::stringstream text;
    text << std::ifstream(logPath).rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("size 4096 cut to 128"), std::string::npos) << log;
    EXPECT_NE(log.find("numelems: 1000000000 taps cut to 16"), std::string::npos) << log;
    deleteGlow(e);
    deleteBloom(e);
  }
}

// A view no texture can hold switches the blur and the bloom off; a full table leaves each
// effect off. The frame goes on without them either way.
TEST_F(ScreenEffectsGlTest, FailuresSwitchTheEffectOff) {
  createBlur(e);
  startBloom(true);
  send(12, "active", 1);
  const int16_t width = e.viewWidth;
  e.viewWidth = 5000;
  GLint viewport[4];
  blurCapture(*blurEffect(e));
  bloomCapture(*bloomEffect(e));
  glGetIntegerv(GL_VIEWPORT, viewport);
  e.viewWidth = width;
  EXPECT_EQ(blurEffect(e)->active, 0);
  EXPECT_EQ(bloomEffect(e)->active, 0);
  EXPECT_EQ(viewport[2], 5000) << "the viewport is the window's, as on the normal path";

  createGlow(e);
  send(12, "active", 1);
  send(11, "active", 1);
  send(16, "active", 1);
  std::vector<int> filler;
  for (int t; (t = createRenderTexture(e, nullptr, 64, 64, GL_CLAMP)) != 0;) filler.push_back(t);
  frame();
  for (int t : filler) deleteTexture(e, t);
  EXPECT_EQ(blurEffect(e)->active, 0);
  EXPECT_EQ(bloomEffect(e)->active, 0);
  EXPECT_EQ(glowEffect(e)->active, 0);
  EXPECT_EQ(blurEffect(e)->texture, -1);
  frame();  // and nothing is drawn with a texture the effect does not have
}

}  // namespace

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program as a user runs it: a script switches the bloom on with bloom.active(1), and the
// headless screenshot holds the bloomed frame everywhere, the lower-left corner (where the
// effects draw their textures between frames) included.
TEST(ScreenEffectsCli, ScriptSwitchesTheBloomOnAndTheScreenshotShowsIt) {
  const std::string script = scratchPath("effects_cli.ks");
  std::ofstream(script) << "scene.color(0.8, 0.8, 0.8);\n"
                           "new bloom();\nbloom.fullscreen(1);\nbloom.active(1);\n"
                           "on = status cBloom(0);\nprint(\"bloom\", on);\n";
  const std::string shot = scratchPath("effects_cli.png");
  const std::string out = scratchPath("effects_cli.txt");
  for (const char* bloom : {"on", "off"}) {
    if (std::string(bloom) == "off") {
      std::ofstream(script) << "scene.color(0.8, 0.8, 0.8);\nnew bloom();\nprint(\"bloom\", 0);\n";
    }
    const std::string command = std::string(KALVERO_EXE) + " --headless --no-demo --size 320x200 --frames 30 --script " +
                                script + " --screenshot " + shot + " >" + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readText(out), std::string("bloom ") + (std::string(bloom) == "on" ? "1" : "0") + "\n");
    std::vector<uint8_t> bytes;
    cImage image;
    std::ifstream in(shot, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_TRUE(decodePng(bytes.data(), bytes.size(), image));
    ASSERT_EQ(image.width, 320);
    const int expected = std::string(bloom) == "on" ? 255 : 204;
    // Away from the window's edges, where the blur's shifted taps leave the halo thinner.
    for (const int pixel : {20 * 320 + 20, 30 * 320 + 60, 100 * 320 + 160, 180 * 320 + 300}) {
      EXPECT_NEAR(image.pixels[size_t(pixel) * image.components], expected, 1) << "bloom " << bloom << " at " << pixel;
    }
  }
}

}  // namespace
