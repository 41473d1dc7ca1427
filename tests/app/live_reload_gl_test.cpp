// --watch against the real loop: files in a scratch data directory are rewritten while frames
// run, and what a user would see is checked: the scene's status words, the pixels of an object,
// the error line, the information text after "delete all".
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/font_fixture.h"
#include "app/frame_passes.h"
#include "app/live_reload.h"
#include "app/main_loop.h"
#include "app/overlays.h"
#include "commands/lifecycle_commands.h"
#include "commands/script_runner.h"
#include "core/file_bytes.h"
#include "platform/platform.h"
#include "render/image_decode.h"
#include "render/textures.h"
#include "scene/object.h"
#include "scene/view.h"
#include "script/script_thread.h"
#include "support/test_support.h"

namespace {

// How long a reload may take to show. A generous cap, so that a loaded machine cannot fail a
// test; how fast a reload really is, bench/live_reload_bench.cpp measures.
constexpr uint32_t kReloadCapMs = 10000;
// How long a script's first scene may take to show: set-up, slow under the sanitizers on a
// loaded machine.
constexpr uint32_t kSceneStartMs = 10000;

// The scene as a script sees it through the status words.
int32_t status(cEngine& e, const char* word, int position) {
  cCommandValues values;
  values.index = float(position);
  int32_t result = -99;
  statusCommands(cCommandTarget{&e, nullptr}, word, values, result);
  return result;
}

// Pixels of the back buffer in a rectangle (x, y from the bottom left) whose channels satisfy `is`.
int countPixels(int x, int y, int width, int height, const std::function<bool(const uint8_t*)>& is) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int n = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) n += is(&rgba[i]) ? 1 : 0;
  return n;
}

struct LiveReloadGlTest : ::testing::Test {
  cEngine& e = glEngine();
  // One directory per test: ctest runs the tests of this fixture in parallel processes.
  FontFixture data{e, ("live_reload_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str()};
  std::string script = data.dir + "scene.ks";

  void SetUp() override {
    ASSERT_TRUE(data.loadGeneratedFont());
    ASSERT_TRUE(data.copyData("cube.obj"));
    e.clearColor[0] = e.clearColor[1] = e.clearColor[2] = 0.0f;
  }
  void TearDown() override {
    stopLiveReload();
    deleteAllEntities();
    for (const char* name : {"tint", "tint_LITE"}) {
      const int index = findTexture(e, name);
      if (index >= 0) deleteTexture(e, index);
    }
    e.running = 1;
    e.showInfo = 0;
    for (int axis = 0; axis < 3; ++axis) e.viewTranslate[axis] = e.viewRotate[axis] = 0.0f;
    e.viewChanged = 1;
    e.clearColor[0] = e.clearColor[1] = e.clearColor[2] = 0.0f;
  }

  // What an editor does: write the text in place, or write a new file and rename it over.
  void save(const std::string& text, bool byRename = false) {
    const std::string target = byRename ? script + ".new" : script;
    std::ofstream(target, std::ios::binary | std::ios::trunc) << text;
    if (byRename) std::filesystem::rename(target, script);
  }

  void start(const std::string& text) {
    save(text);
    std::string error;
    const cScriptReloadHooks hooks = scriptReloadHooks(1);
    ASSERT_TRUE(hooks.parse(hooks.context, script.c_str(), error)) << error;
    ASSERT_TRUE(hooks.start(hooks.context, e));
    ASSERT_TRUE(startLiveReload(e, script.c_str(), hooks));
  }

  void frame() {
    if (beginFrame(e)) {
      setupMonoView(e);
      drawOpaquePass(e);
      drawTransparentPass(e);
      presentFrame(e);
    }
  }

  // Runs frames until `done` holds; false when the time runs out first.
  bool runUntil(const std::function<bool()>& done, uint32_t ms = kReloadCapMs) {
    const uint32_t start = tickCount();
    while (tickCount() - start < ms) {
      frame();
      if (done()) return true;
    }
    return false;
  }

  void runFor(uint32_t ms) {
    runUntil([] { return false; }, ms);
  }
};

// Loads a cube at x = `x` and keeps running, as a demo does.
std::string cubeAt(int x) {
  return "a = load(\"cube\"); object[a].position(" + std::to_string(x) +
         ", 0, -400); object[a].active(1); while (1) { sleep(10); }";
}

// A script stopped at an unknown word leaves the records after it in the ring; the fixed save's
// scene must not run them first (they would load a ghost cube into position 0 and move it).
TEST_F(LiveReloadGlTest, TheStoppedScriptsLeftoverCommandsDoNotReachTheNewScene) {
  // A sky whose face images do not exist: the word is unknown only when it runs.
  start("a = load(\"cube\"); new skybox(0); skybox.ghost(0); sleep(300); object[a].position(3, 0, 0); b = load(\"cube\");");
  ASSERT_TRUE(runUntil([&] { return scriptRunner(e) && !scriptRunner(e)->active; }, kSceneStartMs));
  runFor(400);  // the two records after the sleep wait in the ring
  EXPECT_EQ(status(e, "cObjPX", 0), 0);
  save(cubeAt(9));
  ASSERT_TRUE(runUntil([&] { return status(e, "cObjPX", 0) == 9; }));
  runFor(100);
  EXPECT_EQ(status(e, "cObjPX", 0), 9);
  EXPECT_EQ(status(e, "cObject", 1), 0) << "no cube left over from the stopped script";
}

TEST_F(LiveReloadGlTest, ARewrittenScriptReplacesTheScene) {
  start(cubeAt(5));
  ASSERT_TRUE(runUntil([&] { return status(e, "cObjPX", 0) == 5; }, kSceneStartMs));
  struct Save {
    const char* how;
    bool byRename;
    int x;
  };
  for (const Save& step : {Save{"written in place", false, -7}, Save{"renamed over", true, 12}}) {
    save(cubeAt(step.x), step.byRename);
    EXPECT_TRUE(runUntil([&] { return status(e, "cObjPX", 0) == step.x; })) << step.how;
    // "delete all" ran first: the new script's cube took the first position again, alone.
    EXPECT_EQ(status(e, "cObject", 0), 1) << step.how;
    EXPECT_EQ(status(e, "cObject", 1), 0) << step.how;
    EXPECT_NE(scriptRunner(e), nullptr) << step.how;
  }
}

TEST_F(LiveReloadGlTest, ASaveThatDoesNotParseKeepsTheSceneAndShowsTheErrorUntilTheNextGoodOne) {
  start(cubeAt(5));
  ASSERT_TRUE(runUntil([&] { return status(e, "cObjPX", 0) == 5; }, kSceneStartMs));
  const auto reddish = [](const uint8_t* p) { return p[0] > 120 && p[0] > p[1] + 40; };
  const int band = int(kScreenLineHeight) + 12;  // the error's rows, from the bottom
  EXPECT_EQ(countPixels(0, 0, e.viewWidth, band, reddish), 0);

  save("a = load(\"cube\")\nobject[a].position(9, 0, -400);");
  ASSERT_TRUE(runUntil([&] { return *liveReloadError() != '\0'; }));
  EXPECT_EQ(std::string(liveReloadError()), script + ":2:1: expected ';' but found object");
  runFor(100);
  EXPECT_EQ(status(e, "cObjPX", 0), 5);   // the old scene runs on
  EXPECT_NE(scriptRunner(e), nullptr);
  EXPECT_GT(countPixels(0, 0, e.viewWidth, band, reddish), 20);  // drawn every frame

  save(cubeAt(3));
  ASSERT_TRUE(runUntil([&] { return status(e, "cObjPX", 0) == 3; }));
  EXPECT_STREQ(liveReloadError(), "");
  frame();
  EXPECT_EQ(countPixels(0, 0, e.viewWidth, band, reddish), 0);
}

// What goes wrong while a saved script runs shows in the same band as a save that does not parse,
// until the next good save; a typo is caught by the parse, and the old scene runs on.
TEST_F(LiveReloadGlTest, RunTimeErrorsAndTyposShowInTheBandUntilTheNextGoodSave) {
  start(cubeAt(5));
  ASSERT_TRUE(runUntil([&] { return status(e, "cObjPX", 0) == 5; }, kSceneStartMs));
  const auto reddish = [](const uint8_t* p) { return p[0] > 120 && p[0] > p[1] + 40; };
  const int band = int(kScreenLineHeight) + 12;
  struct Save { std::string text; std::string error; int x; };
  const Save saves[] = {
      {"a = load(\"cube\");\nobject[a].position(2, 0, -400);\nz = 1 % (a - a);\n", script + ":3: modulo by zero", 2},
      {cubeAt(4), "", 4},
      {"a = load(\"cube\");\nobject[a].position(6, 0, -400);\nb = load(\"nothing\");\n",
       script + ":3: no file named nothing in ", 6},
      {"a = load(\"cube\");\nscene.colour(1, 0, 0);\n",
       script + ":2:7: unknown scene command \"colour\"; did you mean \"color\"?", 6},  // the old scene stays
      {cubeAt(3), "", 3},
  };
  for (const Save& step : saves) {
    save(step.text);
    const auto shown = [&] {
      const std::string error = liveReloadError();
      return status(e, "cObjPX", 0) == step.x && (step.error.empty() ? error.empty() : error.rfind(step.error, 0) == 0);
    };
    EXPECT_TRUE(runUntil(shown)) << step.text << "\nshows: " << liveReloadError();
    frame();
    EXPECT_EQ(countPixels(0, 0, e.viewWidth, band, reddish) > 20, !step.error.empty()) << step.text;
  }
}

TEST_F(LiveReloadGlTest, AChangedImageChangesTheObjectThatUsesItInTheSameTextureEntry) {
  ASSERT_TRUE(writeFlatPng(data.dir + "tint.png", 255, 0, 0));
  start(
      "t = load(\"tint\"); a = load(\"cube\"); object[a].texture(t); object[a].diffuse(1, 1, 1);"
      "object[a].active(1); scene.position(0, 0, -300); while (1) { sleep(10); }");
  const int cx = e.viewWidth / 2, cy = e.viewHeight / 2;
  const auto red = [](const uint8_t* p) { return p[0] > 150 && p[1] < 60 && p[2] < 60; };
  const auto blue = [](const uint8_t* p) { return p[2] > 150 && p[0] < 60 && p[1] < 60; };
  ASSERT_TRUE(runUntil([&] { return countPixels(cx, cy, 1, 1, red) == 1; }, kSceneStartMs));
  const int entry = findTexture(e, "tint");
  ASSERT_GT(entry, 0);

  // Written beside and renamed over, as image editors and exporters save.
  ASSERT_TRUE(writeFlatPng(data.dir + "tint.tmp", 0, 0, 255));
  std::filesystem::rename(data.dir + "tint.tmp", data.dir + "tint.png");
  EXPECT_TRUE(runUntil([&] { return countPixels(cx, cy, 1, 1, blue) == 1; }));
  EXPECT_EQ(findTexture(e, "tint"), entry);
  int entries = 0;
  for (const cTexture& t : e.textures) entries += t.used && std::strcmp(t.name, "tint") == 0;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(status(e, "cObject", 0), 1);
}

// The RGB of texel (0, 0) of one face of a cube map.
std::vector<uint8_t> cubeTexel(GLuint name, int face) {
  const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<uint8_t> texels(size_t(width) * height * 4 + 3);  // rows padded to 4 bytes
  glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  return {texels[0], texels[1], texels[2]};
}

// A cube map's faces are six files of one base name: a saved face reloads the whole map into the
// same entry and GL texture; a face that cannot be read, or no longer fits the others, changes
// nothing; an entry freed and taken by a plain texture is no cube map any more.
TEST_F(LiveReloadGlTest, AChangedCubeMapFaceReloadsTheMapInPlaceAndABrokenOneKeepsItWhole) {
  for (const char* face : kCubeMapFaces) ASSERT_TRUE(writeFlatPng(data.dir + "SKY" + face + ".png", 255, 0, 0));
  const int entry = loadCubeMap(e, "SKY", false);
  if (entry <= 0 && !e.envMaps) GTEST_SKIP() << "no cube maps";
  ASSERT_GT(entry, 0);
  const GLuint name = e.textures[entry].glName;
  ASSERT_TRUE(startLiveReload(e, nullptr, cScriptReloadHooks{}));
  const std::vector<uint8_t> red{255, 0, 0}, green{0, 255, 0};

  // "_left" is GL's second face (NEGATIVE_X); saved beside and renamed over.
  ASSERT_TRUE(writeFlatPng(data.dir + "SKY_left.tmp", 0, 255, 0));
  std::filesystem::rename(data.dir + "SKY_left.tmp", data.dir + "SKY_left.png");
  EXPECT_TRUE(runUntil([&] { return cubeTexel(name, 1) == green; }));
  EXPECT_EQ(e.textures[entry].glName, name);
  EXPECT_STREQ(e.textures[entry].name, ("CUBEMAP" + std::to_string(entry)).c_str());
  EXPECT_EQ(cubeTexel(name, 0), red);

  struct Broken {
    const char* what;
    std::function<bool(const std::string&)> write;
  };
  const Broken cases[] = {
      {"not an image", [](const std::string& path) { return bool(std::ofstream(path) << "not a png"); }},
      {"not square",
       [](const std::string& path) {
         const std::vector<uint8_t> black(128 * 64 * 3, 0);
         return writeRgbPng(path, 128, 64, black.data());
       }},
  };
  for (const Broken& c : cases) {
    ASSERT_TRUE(c.write(data.dir + "SKY_top.png")) << c.what;
    runFor(150);
    EXPECT_EQ(e.textures[entry].glName, name) << c.what;
    EXPECT_EQ(cubeTexel(name, 1), green) << c.what;
    EXPECT_EQ(cubeTexel(name, 2), red) << c.what;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
  }

  // A good save after the broken ones loads again.
  ASSERT_TRUE(writeFlatPng(data.dir + "SKY_top.png", 0, 255, 0));
  EXPECT_TRUE(runUntil([&] { return cubeTexel(name, 2) == green; }));

  deleteTexture(e, entry);
  ASSERT_TRUE(writeFlatPng(data.dir + "tint.png", 0, 0, 255));
  ASSERT_EQ(loadTexture(e, "tint", GL_REPEAT), entry);  // the freed entry is the first free one
  stepLiveReload(e);  // takes the event of tint.png's own writing
  ASSERT_TRUE(writeFlatPng(data.dir + "SKY_right.png", 0, 0, 255));
  EXPECT_EQ(stepLiveReload(e), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Two cubes, the left one drawn by an ARB fragment program ("flat.fp"), the right one by a GLSL
// pair ("glow.vert", "glow.frag"). Each save is checked by what the view shows: the colours of
// the two halves (above the error band), the error line, and the handles the objects hold.
TEST_F(LiveReloadGlTest, AChangedProgramRedrawsItsObjectUnderTheSameHandleAndABrokenOneKeepsItsOldCode) {
  if (!e.arbPrograms) GTEST_SKIP() << "no GPU programs";
  const auto arb = [](const char* colour) { return "!!ARBfp1.0\nMOV result.color, {" + std::string(colour) + ", 1};\nEND\n"; };
  const auto glsl = [](const char* colour) {
    return "void main()\n{\n  gl_FragColor = vec4(" + std::string(colour) + ", 1.0);\n}\n";
  };
  const auto write = [&](const char* file, const std::string& text, bool byRename) {
    const std::string target = data.dir + file + (byRename ? ".tmp" : "");
    std::ofstream(target, std::ios::binary | std::ios::trunc) << text;
    if (byRename) std::filesystem::rename(target, data.dir + file);
  };
  write("flat.fp", arb("1, 0, 0"), false);
  write("glow.vert", "void main()\n{\n  gl_Position = ftransform();\n}\n", false);
  write("glow.frag", glsl("1.0, 0.0, 0.0"), false);
  start(
      "p = load(\"flat\"); q = load(\"glow\");"
      "a = load(\"cube\"); object[a].fprog(p); object[a].position(-70, 0, 0); object[a].active(1);"
      "b = load(\"cube\"); object[b].glsl(q); object[b].position(70, 0, 0); object[b].active(1);"
      "scene.position(0, 0, -300); while (1) { sleep(10); }");

  enum Colour { Red, Green, Blue };
  const int band = int(kScreenLineHeight) + 12;  // the error's rows, from the bottom
  const int half = e.viewWidth / 2, height = e.viewHeight - band;
  // The half shows the colour and none of the others.
  const auto shows = [&](int x, Colour colour) {
    int counts[3];
    for (int c = 0; c < 3; ++c) {
      counts[c] = countPixels(x, band, half, height, [c](const uint8_t* p) {
        return p[c] > 200 && p[(c + 1) % 3] < 40 && p[(c + 2) % 3] < 40;
      });
    }
    return counts[colour] > 200 && counts[(colour + 1) % 3] == 0 && counts[(colour + 2) % 3] == 0;
  };
  ASSERT_TRUE(runUntil([&] { return shows(0, Red) && shows(half, Red); }, kSceneStartMs));
  const cObject* left = objectAt(e, 0);
  const cObject* right = objectAt(e, 1);
  ASSERT_TRUE(left && right);
  const int32_t arbHandle = left->fragmentProgram, glslHandle = right->glslProgram;
  ASSERT_GE(arbHandle, 0);
  ASSERT_GT(glslHandle, 0);

  struct Save {
    const char* file;
    std::string text;
    bool byRename;
    Colour left, right;
    std::string error;  // the start of the error line; "" for none
  };
  const Save saves[] = {
      {"flat.fp", arb("0, 1, 0"), false, Green, Red, ""},
      {"glow.frag", glsl("0.0, 0.0, 1.0"), true, Green, Blue, ""},
      // No ';' after the MOV.
      {"flat.fp", "!!ARBfp1.0\nMOV result.color, {0, 0, 1, 1}\nEND\n", false, Green, Blue, data.dir + "flat.fp: "},
      {"flat.fp", arb("1, 0, 0"), true, Red, Blue, ""},
      {"glow.frag", "void main()\n{\n  gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0)\n}\n", false, Red, Blue,
       data.dir + "glow.frag: "},
      {"glow.vert", "void main()\n{\n  gl_Position = ftransform();\n}\n", true, Red, Blue, data.dir + "glow.frag: "},
      // Compiles, but the vertex shader does not write the varying: only the link fails, and the
      // program the cube holds must keep its old code through it.
      {"glow.frag", "varying vec3 tone;\nvoid main()\n{\n  gl_FragColor = vec4(tone, 1.0);\n}\n", false, Red, Blue,
       data.dir + "glow.frag: "},
      {"glow.frag", glsl("0.0, 1.0, 0.0"), false, Red, Green, ""},
  };
  const auto reddish = [](const uint8_t* p) { return p[0] > 120 && p[0] > p[1] + 40; };
  for (size_t i = 0; i < std::size(saves); ++i) {
    const Save& step = saves[i];
    write(step.file, step.text, step.byRename);
    const auto errorIs = [&] {
      const std::string error = liveReloadProgramError();
      return step.error.empty() ? error.empty() : error.rfind(step.error, 0) == 0;
    };
    // A save that changes nothing on screen is waited for by its error line.
    if (i > 0 && saves[i - 1].error == step.error && saves[i - 1].left == step.left && saves[i - 1].right == step.right) {
      runFor(300);
    }
    EXPECT_TRUE(runUntil([&] { return errorIs() && shows(0, step.left) && shows(half, step.right); }))
        << "save " << i << " of " << step.file << ": error \"" << liveReloadProgramError() << "\"";
    frame();
    const int errorPixels = countPixels(0, 0, e.viewWidth, band, reddish);
    EXPECT_EQ(errorPixels > 20, !step.error.empty()) << "save " << i;
    EXPECT_EQ(left->fragmentProgram, arbHandle) << "save " << i;
    EXPECT_EQ(right->glslProgram, glslHandle) << "save " << i;
  }
  EXPECT_STREQ(liveReloadError(), "");  // the script's own error line stays out of it
}

// The largest x of the object's vertices; -1e9 without any.
float widest(const cObject& object) {
  float x = -1e9f;
  for (const cMeshGroup& group : object.groups) {
    for (size_t i = 0; i < group.positions.size(); i += 3) x = std::max(x, group.positions[i]);
  }
  return x;
}

TEST_F(LiveReloadGlTest, AChangedModelIsLoadedAgainIntoItsObjectKeepingWhereItIs) {
  const auto writeTriangle = [&](const std::string& file, int width) {
    std::ofstream(data.dir + file) << "v 0 0 0\nv " << width << " 0 0\nv 0 10 0\nf 1 2 3\n";
  };
  writeTriangle("tri.obj", 10);
  const int position = createObject(e, "tri");
  ASSERT_GE(position, 0);
  cObject* object = objectAt(e, position);
  ASSERT_NE(object, nullptr);
  scaleMesh(*object, 2.0f, 2.0f, 2.0f);
  object->position[0] = 3.0f;
  object->rotation[1] = 30.0f;
  updateTransform(*object);
  ASSERT_FLOAT_EQ(widest(*object), 20.0f);
  ASSERT_TRUE(startLiveReload(e, nullptr, {}));

  writeTriangle("tri.new", 40);
  std::filesystem::rename(data.dir + "tri.new", data.dir + "tri.obj");
  ASSERT_TRUE(runUntil([&] { return widest(*object) == 80.0f; }));  // the scale applies again
  EXPECT_EQ(objectAt(e, position), object);
  EXPECT_FLOAT_EQ(object->position[0], 3.0f);
  EXPECT_FLOAT_EQ(object->rotation[1], 30.0f);
  EXPECT_FLOAT_EQ(object->modelMatrix[12], 3.0f);
  EXPECT_EQ(e.objectCount, position + 1);
}

TEST_F(LiveReloadGlTest, TheInformationTextDrawsAfterDeleteAll) {
  e.showInfo = 1;
  const auto bright = [](const uint8_t* p) { return p[0] > 128 && p[1] > 128 && p[2] > 128; };
  const int top = e.viewHeight - 40;  // the information line's rows
  frame();
  ASSERT_GT(countPixels(0, top, 200, 40, bright), 0);

  cCommandValues values;
  int32_t result = 0;
  ASSERT_EQ(deleteCommands(cCommandTarget{&e, nullptr}, "all", values, result), 0);
  EXPECT_EQ(result, 1);
  frame();
  EXPECT_GT(countPixels(0, top, 200, 40, bright), 0);
}

// The program as a user runs it: a script saved while the program runs decides the last frame.
TEST(LiveReloadCliGl, TheProgramRunsTheSavedScriptToTheEnd) {
  const std::string dir = scratchPath("live_reload_cli") + "/";
  std::filesystem::create_directories(dir);
  const std::string script = dir + "scene.ks", shot = dir + "shot.png", log = dir + "log.txt";
  const std::string out = dir + "out.txt";
  // The first scene says when it runs; the saved one turns the view blue and ends the program.
  std::ofstream(script) << "scene.color(1, 0, 0); print(\"ready\"); while (1) { sleep(10); }";
  std::ofstream(dir + "next.ks") << "scene.color(0, 0, 1); sleep(200); scene.stop();";
  const std::string command = "(for i in $(seq 400); do grep -q ready " + out + " 2>/dev/null && break; sleep 0.05; done; mv " + dir +
                              "next.ks " + script + ") & " + KALVERO_EXE +
                              " --headless --no-demo --watch --size 64x48 --frames 20000 --script " + script +
                              " --screenshot " + shot + " --log " + log + " >" + out + " 2>/dev/null; wait";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<uint8_t> bytes;
  cImage image;
  ASSERT_TRUE(readFileBytes(shot.c_str(), bytes) && decodePng(bytes.data(), bytes.size(), image));
  ASSERT_GE(image.pixels.size(), 3u);
  EXPECT_EQ(image.pixels[0], 0);
  EXPECT_EQ(image.pixels[2], 255);
  readFileBytes(log.c_str(), bytes);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("watch: " + script + " reloaded"), std::string::npos);
}

}  // namespace
