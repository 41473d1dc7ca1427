// The user's data directory with the real loaders: a user's model, image and screenshot against
// built-in ones of the same names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "render/screenshot.h"
#include "render/textures.h"
#include "scene/model_file.h"
#include "scene/object.h"
#include "support/test_support.h"

namespace {

// Reads a whole file into a vector; the tests below take an empty result to mean the file is
// absent.
std::vector<uint8_t> bytesOf(const std::string& path) {
  std::vector<uint8_t> bytes;
  readFileBytes(path.c_str(), bytes);
  return bytes;
}

// Runs against the shared GL engine from glEngine(), so every path and texture this fixture
// changes is put back in TearDown before the next test sees it.
struct UserDataGlTest : ::testing::Test {
  cEngine& e = glEngine();
  std::string user;
  std::string builtin;
  char savedDataPath[kPathSize];

  // Wipes the scratch root first so that gfx files imported by an earlier run cannot answer a
  // later load, then points the built-in data path at a fresh directory.
  void SetUp() override {
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    const std::string root = scratchPath("user_data_gl");
    std::filesystem::remove_all(root);
    user = root + "/user/";
    builtin = root + "/builtin/";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(builtin);
    std::snprintf(e.dataPath, kPathSize, "%s", builtin.c_str());
    deleteAllTextures(e);
    ASSERT_TRUE(writeFlatPng(builtin + "entry0.png", 0, 0, 0));
    // Loading this flat image straight after deleteAllTextures makes it take entry 0, so the
    // textures loaded later in a test come back with indices above 0, which ASSERT_GT then checks.
    ASSERT_EQ(loadTexture(e, "entry0", GL_REPEAT), 0);  // entry 0 means "no texture"
  }
  void TearDown() override {
    deleteAllTextures(e);
    e.userDataPath[0] = '\0';
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
  }
  // Gives -1 when the load fails, 0 when the model has no groups, and otherwise the first group's
  // vertex count. The object is destroyed each time, so every call loads again from disk: the
  // square obj gives 4 and the triangle gives 3.
  int vertexCountOf(const char* name) {
    cObject object;
    object.engine = &e;
    int count = -1;
    if (loadModel(object, name)) count = object.groups.empty() ? 0 : object.groups[0].vertexCount;
    destroyObject(object);
    return count;
  }
};

TEST_F(UserDataGlTest, TheUsersModelWinsAndItsGfxIsWrittenBesideIt) {
  std::ofstream(builtin + "shape.obj") << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
  ASSERT_EQ(vertexCountOf("shape"), 4);  // the built-in square, its gfx written beside it
  const std::vector<uint8_t> builtinGfx = bytesOf(builtin + "shape.gfx");
  ASSERT_FALSE(builtinGfx.empty());

  // From here on, the user's directory is searched first.
  std::snprintf(e.userDataPath, kPathSize, "%s", user.c_str());
  std::ofstream(user + "shape.obj") << "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n";
  EXPECT_EQ(vertexCountOf("shape"), 3) << "the user's obj comes before the built-in gfx";
  EXPECT_FALSE(bytesOf(user + "shape.gfx").empty()) << "the import is written to the user's directory";
  EXPECT_EQ(bytesOf(builtin + "shape.gfx"), builtinGfx) << "the built-in data is left alone";
  EXPECT_EQ(vertexCountOf("shape"), 3) << "read back from the user's gfx";

  std::filesystem::remove(user + "shape.obj");
  std::filesystem::remove(user + "shape.gfx");
  EXPECT_EQ(vertexCountOf("shape"), 4) << "the built-in model is the fallback";
  // A model found only in the built-in data is still imported into the user's directory.
  std::filesystem::remove(builtin + "shape.gfx");
  EXPECT_EQ(vertexCountOf("shape"), 4);
  EXPECT_FALSE(bytesOf(user + "shape.gfx").empty());
  EXPECT_TRUE(bytesOf(builtin + "shape.gfx").empty());
  // That gfx is a cache of the built-in source: an edit there is imported again.
  std::ofstream(builtin + "shape.obj") << "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n";
  // Stamps the built-in source two seconds after the user's gfx, so the loader sees the source as
  // newer than its cache and imports it again.
  const auto later = std::filesystem::last_write_time(user + "shape.gfx") + std::chrono::seconds(2);
  std::filesystem::last_write_time(builtin + "shape.obj", later);
  EXPECT_EQ(vertexCountOf("shape"), 3) << "the edited built-in source replaces the user's stale gfx";
  EXPECT_EQ(vertexCountOf("shape"), 3) << "read back from the rewritten gfx";
  EXPECT_TRUE(bytesOf(builtin + "shape.gfx").empty());
}

TEST_F(UserDataGlTest, ImagesComeFromTheUsersDirectoryFirstAndScreenshotsGoThere) {
  ASSERT_TRUE(writeFlatPng(builtin + "tone.png", 40, 40, 40));
  ASSERT_TRUE(writeFlatPng(user + "tone.png", 200, 200, 200));
  ASSERT_TRUE(writeFlatPng(builtin + "only.png", 90, 90, 90));
  std::snprintf(e.userDataPath, kPathSize, "%s", user.c_str());
  // Both directories hold a "tone" image, in grey levels 200 and 40, so the first byte of the
  // uploaded texture shows which file was read. The buffer has 4096 bytes of slack, and a pack
  // alignment of 1 keeps the rows tightly packed.
  auto firstTexel = [&](TexIndex index) {
    glBindTexture(GL_TEXTURE_2D, e.textures[index].glName);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4 + 4096, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return int(texels[0]);
  };
  const TexIndex tone = loadTexture(e, "tone", GL_REPEAT);
  ASSERT_GT(tone, 0);
  EXPECT_EQ(firstTexel(tone), 200);
  const TexIndex only = loadTexture(e, "only", GL_REPEAT);
  ASSERT_GT(only, 0);
  EXPECT_EQ(firstTexel(only), 90);

  glViewport(0, 0, 32, 16);
  saveScreenshot(e);
  // Restores the engine's own viewport so that later tests draw at full size.
  glViewport(0, 0, e.viewWidth, e.viewHeight);
  EXPECT_FALSE(bytesOf(user + "screen1.png").empty());
  EXPECT_TRUE(bytesOf(builtin + "screen1.png").empty());
}

}  // namespace
