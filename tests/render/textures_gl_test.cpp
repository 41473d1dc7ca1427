/*
 * Checks the texture table against a live GL context. Each test writes small PNG files through
 * libpng's simplified API into its own scratch directory, points the engine's dataPath there, and
 * then loads them with the texture, bump-pair, texture-set, face, cube-map and render-target
 * loaders. It verifies the results through the table entries and by reading sizes, parameters and
 * texels back from GL. The fixture saves dataPath and the filter fields in SetUp, empties the
 * table before and after each test, and restores those fields in TearDown, because every test
 * changes the one engine that glEngine() returns. The last tests reach the same code through scene
 * commands, and cover screenshots.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "commands/script_runner.h"
#include "core/file_bytes.h"
#include "platform/platform.h"
#include "render/screenshot.h"
#include "render/textures.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

// Writes a width x height PNG whose pixel (x, y from the top) is colour(x, y).
template <typename Colour>
void writePng(const std::string& path, int width, int height, int components, Colour colour) {
  // libpng's simplified API expects a zeroed png_image with only version, size and format filled
  // in before writing.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = unsigned(width);
  image.height = unsigned(height);
  // Any count other than 1 or 4 is written as RGB; the tests pass 1, 3 or 4.
  image.format = components == 1 ? PNG_FORMAT_GRAY : components == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // The pixels are packed row by row from the top, with the components interleaved. The size is
  // computed in size_t, so a 5000 x 5000 grey image needs 25,000,000 bytes without int overflow.
  std::vector<uint8_t> pixels(size_t(width) * height * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // For example, in a 64-wide RGB image the red byte of (x 1, y 2) lands at (2 * 64 + 1) * 3 =
      // 387.
      for (int c = 0; c < components; ++c) pixels[(size_t(y) * width + x) * components + c] = colour(x, y, c);
    }
  }
  // A row stride of 0 means the rows are packed. ASSERT in a void helper only leaves the helper,
  // so the calling test carries on after a failed write.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << path;
}

// Channel 0 is 200, channel 1 is 100 and any other channel is 50. A grey image therefore comes out
// as 200 everywhere.
uint8_t flat(int, int, int c) { return uint8_t(c == 0 ? 200 : c == 1 ? 100 : 50); }

struct TexturesGlTest : ::testing::Test {
  // All tests share this engine object, so anything a test changes must be put back in TearDown.
  cEngine& e = glEngine();
  std::string dir;
  char savedDataPath[kPathSize];
  int32_t savedFilter = 0;
  uint8_t savedAnisotropic = 0, savedTrilinear = 0;

  // The old values are saved before dataPath is pointed at the scratch directory. The table is
  // emptied so the first texture a test loads lands in entry 0, which
  // TextureSetsFindTheirCompanions relies on.
  void SetUp() override {
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    savedFilter = e.textureFilter;
    savedAnisotropic = e.anisotropic;
    savedTrilinear = e.trilinear;
    // One directory per test: ctest runs tests of this fixture in parallel processes.
    dir = scratchPath(std::string("textures_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
    std::filesystem::create_directories(dir);
    // snprintf copies at most kPathSize - 1 characters and always ends the path with a NUL.
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
    deleteAllTextures(e);
  }
  // Textures are deleted while dataPath still names this test's directory. The size limit is reset
  // to 0 rather than restored, so a limit set by one test does not shrink the images of the next.
  void TearDown() override {
    deleteAllTextures(e);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    // Not setTextureFilter(6): start-up may have switched anisotropic filtering off.
    e.textureFilter = savedFilter;
    e.anisotropic = savedAnisotropic;
    e.trilinear = savedTrilinear;
    e.textureSizeLimit = 0;
  }
  std::string file(const std::string& name) const { return dir + name; }
  // Counts table entries, not files: a bump pair counts as two and a cube map as one.
  int usedEntries() const {
    int used = 0;
    for (const cTexture& t : e.textures) used += t.used;
    return used;
  }
  // Binds the entry to GL_TEXTURE_2D, which changes the current binding, and reads the size of
  // level 0. This is what was really uploaded, independent of the width and height recorded in the
  // entry.
  GLint levelSize(TexIndex index, GLenum which) const {
    glBindTexture(GL_TEXTURE_2D, e.textures[index].glName);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &value);
    return value;
  }
};

TEST_F(TexturesGlTest, ImagesAreRescaledToPowerOfTwoSides) {
  struct Row { int width, height, expectWidth, expectHeight; };
  // Each row is source size, then expected size. These pin 32 growing to 64, 100 x 50 becoming
  // square at 64, 5000 being capped at 4096, and 256 x 128 kept as it is.
  const Row rows[] = {{32, 32, 64, 64}, {100, 50, 64, 64}, {5000, 5000, 4096, 4096}, {256, 128, 256, 128}};
  for (const Row& row : rows) {
    std::string name = "size" + std::to_string(row.width) + "x" + std::to_string(row.height);
    // The grey level is the column number; uint8_t wraps it every 256 columns.
    writePng(file(name + ".png"), row.width, row.height, 1, [](int x, int, int) { return uint8_t(x); });
    TexIndex index = loadTexture(e, name.c_str(), GL_REPEAT);
    ASSERT_GE(index, 0) << name;
    ASSERT_NE(e.textures[index].glName, 0u) << name;
    EXPECT_EQ(e.textures[index].width, row.expectWidth) << name;
    EXPECT_EQ(e.textures[index].height, row.expectHeight) << name;
    EXPECT_EQ(levelSize(index, GL_TEXTURE_WIDTH), row.expectWidth) << name;
    EXPECT_EQ(levelSize(index, GL_TEXTURE_HEIGHT), row.expectHeight) << name;
    EXPECT_EQ(e.textures[index].components, 1) << name;
  }
  // These values mirror the rows above: 63 goes up to 64, while 4097 and 1000 go down, to 4096 and
  // 512.
  EXPECT_EQ(pow2Floor(63), 64);
  EXPECT_EQ(pow2Floor(4097), 4096);
  EXPECT_EQ(pow2Floor(1000), 512);
}

TEST_F(TexturesGlTest, SizeLimitShrinksTheImage) {
  // With a limit of 128, both sides of a 512 x 256 image are expected to come out at 128.
  e.textureSizeLimit = 128;
  writePng(file("big.png"), 512, 256, 3, flat);
  TexIndex index = loadTexture(e, "big", GL_REPEAT);
  EXPECT_EQ(e.textures[index].width, 128);
  EXPECT_EQ(e.textures[index].height, 128);
}

TEST_F(TexturesGlTest, NamesAreSharedAndExtensionsAreTriedInOrder) {
  writePng(file("stone.png"), 64, 64, 3, flat);
  TexIndex first = loadTexture(e, "stone", GL_REPEAT);
  // The second load of the same name returns the first entry, even with another wrap mode, and
  // adds no entry.
  TexIndex second = loadTexture(e, "stone", GL_CLAMP);
  EXPECT_EQ(first, second);
  EXPECT_EQ(usedEntries(), 1);
  EXPECT_STREQ(e.textures[first].name, "stone");  // stored without the extension it was found under
  EXPECT_EQ(findTexture(e, "stone"), first);
  // Lookup is by the stored name, so the name with its extension finds nothing and gives -1.
  EXPECT_EQ(findTexture(e, "stone.png"), -1);

  // With both, the JPEG wins; with the exact name present, it wins over both.
  std::filesystem::copy_file(std::string(KALVERO_SOURCE_DIR) + "/tests/fuzz/corpus/image_decode/grey_8x8.jpg",
                             file("both.jpg"));
  writePng(file("both.png"), 64, 64, 4, flat);
  // both.jpg is a one-component grey image and both.png has four components, so the component
  // count shows which file was used.
  TexIndex both = loadTexture(e, "both", GL_REPEAT);
  EXPECT_EQ(e.textures[both].components, 1);
  TexIndex exact = loadTexture(e, "both.png", GL_REPEAT);
  EXPECT_EQ(e.textures[exact].components, 4);
}

TEST_F(TexturesGlTest, UnreadableFilesGiveTextureZeroAndALogLine) {
  // A text file with a .png name. The log line expected for it below reports it as neither PNG nor
  // JPEG.
  std::ofstream(file("notes.png")) << "these are not pixels";
  std::vector<uint8_t> png;
  writePng(file("whole.png"), 64, 64, 3, flat);
  ASSERT_TRUE(readFileBytes(file("whole.png").c_str(), png));
  // Only the first 60 bytes of a valid PNG: the signature is readable but the image data is cut
  // off.
  std::ofstream(file("cut.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 60);
  std::string log = scratchPath("textures_log.txt");
  ASSERT_TRUE(openLogFile(log.c_str()));
  // Each failure returns 0, the index shared with "no texture", and leaves no used entry, as the
  // count of 0 below shows.
  EXPECT_EQ(loadTexture(e, "notes", GL_REPEAT), 0);
  EXPECT_EQ(loadTexture(e, "cut", GL_REPEAT), 0);
  EXPECT_EQ(loadTexture(e, "missing", GL_REPEAT), 0);
  // The log is closed before it is read back, so the lines checked below are complete.
  closeLogFile();
  EXPECT_EQ(usedEntries(), 0);
  std::vector<uint8_t> text;
  readFileBytes(log.c_str(), text);
  const std::string lines(text.begin(), text.end());
  EXPECT_NE(lines.find("notes.png: not a PNG or JPEG file"), std::string::npos) << lines;
  EXPECT_NE(lines.find("cut.png: damaged or too large"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("missing"), std::string::npos);  // missing files stay silent
}

TEST_F(TexturesGlTest, FilterModesNormaliseAndReachNewTextures) {
  struct Row { int mode; int stored; bool anisotropic; bool trilinear; };
  // Mode 3 turns on anisotropic filtering only, 5 trilinear only, and 6 both. The out-of-range
  // modes 9 and -1 are stored as 2 with both flags off.
  const Row rows[] = {{0, 0, false, false}, {3, 3, true, false}, {5, 5, false, true}, {6, 6, true, true},
                      {9, 2, false, false}, {-1, 2, false, false}};
  for (const Row& row : rows) {
    setTextureFilter(e, row.mode);
    EXPECT_EQ(e.textureFilter, row.stored) << row.mode;
    EXPECT_EQ(e.anisotropic != 0, row.anisotropic) << row.mode;
    EXPECT_EQ(e.trilinear != 0, row.trilinear) << row.mode;
  }
  setTextureFilter(e, 6);  // the start values
  writePng(file("filtered.png"), 64, 64, 3, flat);
  TexIndex index = loadTexture(e, "filtered", GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, e.textures[index].glName);
  GLint minFilter = 0;
  GLfloat anisotropy = 0.0f;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
  // Mode 6 gives a new texture mipmapped trilinear minification and a maximum anisotropy of 2.
  EXPECT_FLOAT_EQ(anisotropy, 2.0f);
}

TEST_F(TexturesGlTest, SwapAndDeleteIgnoreBadIndices) {
  writePng(file("a.png"), 64, 64, 3, flat);
  writePng(file("b.png"), 64, 64, 4, flat);
  TexIndex a = loadTexture(e, "a", GL_REPEAT);
  TexIndex b = loadTexture(e, "b", GL_REPEAT);
  // Entry 255 is expected to be outside the table, and 17 is unused because only entries 0 and 1
  // are loaded. Both swaps must leave the name of a unchanged.
  swapTextureNames(e, a, 255);
  swapTextureNames(e, a, 17);  // a free entry
  EXPECT_STREQ(e.textures[a].name, "a");
  swapTextureNames(e, a, b);
  EXPECT_EQ(findTexture(e, "b"), a);
  // The swap moves the components with the name: entry a now holds b.png's four channels.
  EXPECT_EQ(e.textures[a].components, 4);
  deleteTexture(e, 255);
  deleteTexture(e, -1);
  EXPECT_EQ(usedEntries(), 2);
  // Indices out of range, or negative, leave both entries alone. Deleting a real one frees its
  // entry and zeroes its GL name.
  deleteTexture(e, a);
  EXPECT_EQ(usedEntries(), 1);
  EXPECT_EQ(e.textures[a].glName, 0u);
}

TEST_F(TexturesGlTest, BumpPairHoldsTheImageAndItsInverseAtHalfIntensity) {
  writePng(file("rock_BUMP.png"), 64, 64, 1, [](int, int, int) { return uint8_t(200); });
  // The pair takes two consecutive entries, index and index + 1, both named after the file.
  TexIndex index = loadBumpPair(e, "rock_BUMP");
  ASSERT_GE(index, 0);
  EXPECT_EQ(usedEntries(), 2);
  std::vector<uint8_t> texels(64 * 64);
  glBindTexture(GL_TEXTURE_2D, e.textures[index].glName);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
  // The first half holds the image at half intensity: 200 / 2 = 100.
  EXPECT_NEAR(texels[0], 100, 1);
  glBindTexture(GL_TEXTURE_2D, e.textures[index + 1].glName);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_NEAR(texels[0], 27, 1);  // (255 - 200) / 2
  EXPECT_STREQ(e.textures[index + 1].name, "rock_BUMP");
  GLfloat scale = 0.0f;
  // GL_RED_SCALE must be back at 1 after the pair is built, so later uploads are not scaled.
  glGetFloatv(GL_RED_SCALE, &scale);
  EXPECT_FLOAT_EQ(scale, 1.0f);
}

TEST_F(TexturesGlTest, ReloadingRefillsTheSameEntriesFromTheFileOrLeavesThemAlone) {
  auto texel = [&](int index) {
    // The 64 x 64 RGB buffer of 12,288 bytes is zero-initialised, so a failed read gives 0, never
    // stale data.
    uint8_t rgb[64 * 64 * 3] = {};
    glBindTexture(GL_TEXTURE_2D, e.textures[index].glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return int(rgb[0]);
  };
  auto grey = [&](const char* name, int level) {
    writePng(file(name), 64, 64, 1, [level](int, int, int) { return uint8_t(level); });
  };
  grey("plain.png", 200);
  grey("rock_BUMP.png", 200);
  const TexIndex plain = loadTexture(e, "plain", GL_CLAMP_TO_EDGE);
  const TexIndex bump = loadBumpPair(e, "rock_BUMP");
  // A render target with no source pixels. It has no file, so reloading it must fail below.
  const TexIndex target = createRenderTexture(e, nullptr, 64, 64, GL_CLAMP);
  ASSERT_GT(plain, -1);
  ASSERT_GT(bump, plain);
  // Kept to show that a reload refills the existing GL texture instead of making a new one.
  const GLuint glName = e.textures[plain].glName;

  grey("plain.png", 40);
  grey("rock_BUMP.png", 100);
  EXPECT_TRUE(reloadTexture(e, plain));
  EXPECT_EQ(texel(plain), 40);
  EXPECT_EQ(e.textures[plain].glName, glName);  // whoever holds the GL name sees the new image
  GLint wrap = 0;
  // texel(plain) left plain bound, so this reads plain's wrap mode. The reload kept the
  // GL_CLAMP_TO_EDGE it was first loaded with.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  EXPECT_FALSE(reloadTexture(e, bump + 1));  // the second half goes with the first
  EXPECT_TRUE(reloadTexture(e, bump));
  // The first half is refilled at half intensity: 100 / 2 = 50.
  EXPECT_NEAR(texel(bump), 50, 1);
  EXPECT_NEAR(texel(bump + 1), 77, 1);  // (255 - 100) / 2
  // Plain, the two bump halves and the render target: reloading adds no entries.
  EXPECT_EQ(usedEntries(), 4);

  // No file (or a damaged one): the entry keeps its image. Render targets have no file.
  std::filesystem::remove(file("plain.png"));
  EXPECT_FALSE(reloadTexture(e, plain));
  std::ofstream(file("plain.png")) << "not an image";
  EXPECT_FALSE(reloadTexture(e, plain));
  EXPECT_EQ(texel(plain), 40);
  EXPECT_FALSE(reloadTexture(e, target));
  // -1, one past the table and 200 are each rejected, not indexed.
  for (int bad : {-1, kTextureTableSize, 200}) EXPECT_FALSE(reloadTexture(e, bad)) << bad;
}

TEST_F(TexturesGlTest, TextureSetsFindTheirCompanions) {
  writePng(file("font.png"), 64, 64, 1, flat);
  // With entry 0 taken, hull.png gets entry 1. An index of 0 in the set then means "none".
  ASSERT_EQ(loadTexture(e, "font", GL_REPEAT), 0);  // entry 0 is the font's, as at start-up
  writePng(file("hull.png"), 64, 64, 4, flat);
  writePng(file("hull_LITE.png"), 64, 64, 3, flat);
  writePng(file("hull_BUMP.png"), 64, 64, 1, flat);
  // The expectations: four-channel hull.png makes the set transparent, _LITE gives a lightmap,
  // _BUMP gives a bump pair in two consecutive entries, and with no other files present the
  // environment and normal map stay 0.
  cTextureSet set = loadTextureSet(e, "hull");
  EXPECT_EQ(set.baseTexture, 1);
  EXPECT_TRUE(set.transparent);
  EXPECT_NE(set.lightmapTexture, 0);
  EXPECT_EQ(set.envTexture, 0);
  EXPECT_EQ(set.normalMap, 0);
  EXPECT_FALSE(set.hasNormalMaps);
  EXPECT_NE(set.bumpTexture, 0);
  EXPECT_EQ(set.bumpTexture2, set.bumpTexture + 1);
}

TEST_F(TexturesGlTest, SixFacesTakeAConsecutiveRunOrNothing) {
  for (const char* face : {"_top", "_bottom", "_left", "_right", "_back", "_front"}) {
    writePng(file(std::string("sky") + face + ".png"), 64, 64, 3, flat);
  }
  // The faces take six consecutive entries in the order top, bottom, left, right, back, front,
  // each stored under its suffixed name.
  TexIndex top = loadFaceTextures(e, "sky");
  EXPECT_STREQ(e.textures[top].name, "sky_top");
  EXPECT_STREQ(e.textures[top + 5].name, "sky_front");
  // The table is emptied so the count below shows only what the failed second load left behind.
  deleteAllTextures(e);
  std::filesystem::remove(file("sky_back.png"));
  EXPECT_EQ(loadFaceTextures(e, "sky"), 0);
  EXPECT_EQ(usedEntries(), 0);  // the faces it had loaded are gone again
}

TEST_F(TexturesGlTest, CubeMapsMirrorSideFacesAndBecomeTheEnvironment) {
  // Each face: left half dark, right half bright.
  for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"}) {
    // Every channel is 0 in the left half and 255 in the right, so a mirror shows up as a bright
    // first texel.
    writePng(file(std::string("CUBEMAP") + face + ".png"), 64, 64, 3,
             [](int x, int, int) { return uint8_t(x < 32 ? 0 : 255); });
  }
  const int filterBefore = e.textureFilter;
  // With true as the last argument, the test expects the new entry to become envCubeMap.
  TexIndex index = loadCubeMap(e, "CUBEMAP", true);
  ASSERT_GE(index, 0);
  EXPECT_EQ(e.envCubeMap, index);
  // A cube map entry is named after its base with its index appended, for example CUBEMAP3 for
  // entry 3.
  EXPECT_EQ(std::string(e.textures[index].name), "CUBEMAP" + std::to_string(index));
  EXPECT_EQ(e.textureFilter, filterBefore);  // restored
  std::vector<uint8_t> texels(64 * 64 * 3);
  glBindTexture(GL_TEXTURE_CUBE_MAP, e.textures[index].glName);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[0], 255);  // mirrored: the bright half is now on the left
  glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[0], 0);    // top is flipped vertically only
  // Cleared so later tests do not see a deleted entry as the environment.
  e.envCubeMap = 0;
}

// A cube map is made only from square faces of one size: anything else GL would leave
// incomplete, and the loader says so rather than handing out a map that samples black.
TEST_F(TexturesGlTest, CubeMapsRefuseFacesGlCannotTake) {
  struct Case {
    const char* base;
    int width, height;      // of every face
    int lastSide;           // of the last face, 0 = as the others
    bool loads;
  };
  // Cases: SQUARE has six 64 x 64 faces and loads. WIDE has 128 x 64 faces. MIXED has a 128 x 128
  // front among 64 x 64 faces.
  const Case cases[] = {{"SQUARE", 64, 64, 0, true}, {"WIDE", 128, 64, 0, false}, {"MIXED", 64, 64, 128, false}};
  writePng(file("font.png"), 8, 8, 3, flat);
  // With entry 0 taken, a successful load returns an index above 0, so index > 0 tells success
  // from failure.
  loadTexture(e, "font", GL_REPEAT);  // entry 0, as at start-up: 0 means "no texture"
  for (const Case& c : cases) {
    for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"}) {
      // lastSide is nonzero only for MIXED, so only that case changes its front face.
      const bool last = std::string(face) == "_front" && c.lastSide;
      writePng(file(std::string(c.base) + face + ".png"), last ? c.lastSide : c.width, last ? c.lastSide : c.height,
               3, flat);
    }
    const int used = usedEntries();
    const TexIndex index = loadCubeMap(e, c.base, false);
    EXPECT_EQ(index > 0, c.loads) << c.base;
    // One cube map takes one entry; a refused one takes none.
    EXPECT_EQ(usedEntries(), used + (c.loads ? 1 : 0)) << c.base;
    // Reading the error also clears one error flag, so each case starts clean.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.base;
  }
}

// Every object load looks for a "<name>_CUBEMAP" and render targets are made with plain linear
// filtering; neither may switch anisotropic filtering back on where start-up turned it off.
TEST_F(TexturesGlTest, CubeMapsAndRenderTargetsLeaveTheFilterSettingsAsFound) {
  for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"}) {
    writePng(file(std::string("SKY") + face + ".png"), 8, 8, 3, flat);
  }
  // Made once, outside the loop, and handed to the two render-target cases.
  const TexIndex buffer = createRenderTexture(e, nullptr, 64, 64, GL_CLAMP);
  struct Case {
    const char* what;
    void (*make)(cEngine&, TexIndex);
  };
  // These lambdas capture nothing, so they convert to the plain function pointer make.
  const Case cases[] = {
      {"missing cube map", [](cEngine& engine, TexIndex) { loadCubeMap(engine, "box_CUBEMAP", false); }},
      {"cube map", [](cEngine& engine, TexIndex) { loadCubeMap(engine, "SKY", false); }},
      {"render target", [](cEngine& engine, TexIndex index) { resetRenderTexture(engine, index, false); }},
      {"cube render target", [](cEngine& engine, TexIndex index) { resetRenderTexture(engine, index, true); }},
  };
  for (const Case& c : cases) {
    // Reset before every case, so each case is checked against the same starting values.
    e.textureFilter = 6;  // as start-up leaves them without anisotropic filtering
    e.anisotropic = 0;
    e.trilinear = 1;
    c.make(e, buffer);
    EXPECT_EQ(e.textureFilter, 6) << c.what;
    EXPECT_EQ(e.anisotropic, 0) << c.what;
    EXPECT_EQ(e.trilinear, 1) << c.what;
  }
  // A texture loaded after all four cases gets trilinear mipmapping, but no anisotropy is set, so
  // GL's default of 1 remains.
  writePng(file("later.png"), 16, 16, 3, flat);
  glBindTexture(GL_TEXTURE_2D, e.textures[loadTexture(e, "later", GL_REPEAT)].glName);
  GLint minFilter = 0;
  GLfloat anisotropy = 0.0f;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_FLOAT_EQ(anisotropy, 1.0f);  // never set
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TexturesGlTest, RenderTexturesAndSizeFitting) {
  TexIndex buffer = createRenderTexture(e, nullptr, 128, 64, GL_CLAMP);
  // A render target is named BUF followed by its index.
  EXPECT_EQ(std::string(e.textures[buffer].name), "BUF" + std::to_string(buffer));
  EXPECT_EQ(levelSize(buffer, GL_TEXTURE_WIDTH), 128);
  ASSERT_TRUE(resetRenderTexture(e, buffer, false));
  EXPECT_EQ(e.textures[buffer].width, 512);  // pow2Floor of the smaller window side, 800
  // The expectations: 300 fits and becomes 512, while 5000 does not fit and is left unchanged.
  int size = 300;
  EXPECT_TRUE(fitTextureSize(size));
  EXPECT_EQ(size, 512);
  size = 5000;
  EXPECT_FALSE(fitTextureSize(size));
  EXPECT_EQ(size, 5000);
}

TEST_F(TexturesGlTest, ScreenshotsReadTheFrameInItsColoursAndFillNumberGaps) {
  // Both values equal 3 bytes a pixel rounded up to a multiple of 4: 101 * 3 = 303 gives 304, and
  // 1 * 3 = 3 gives 4.
  EXPECT_EQ(screenshotRowPitch(101), 304);
  EXPECT_EQ(screenshotRowPitch(1), 4);
  // With screen1 and screen3 present, the screenshot is expected to fill the gap as screen2.png.
  std::ofstream(file("screen1.png")) << "taken";
  std::ofstream(file("screen3.png")) << "taken";
  // A clear colour of (1, 0.5, 0) should read back as about (255, 128, 0).
  setClearColor(e, 1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  swapWindowBuffers(e.deviceContext);
  saveScreenshot(e);
  // Reset to black so later tests do not inherit the orange clear colour.
  setClearColor(e, 0.0f, 0.0f, 0.0f, 1.0f);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readFileBytes(file("screen2.png").c_str(), bytes));
  cImage image;
  ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), image));
  EXPECT_EQ(image.width, e.viewWidth);
  EXPECT_EQ(image.height, e.viewHeight);
  ASSERT_EQ(image.components, 3);
  EXPECT_EQ(image.pixels[0], 255);
  EXPECT_NEAR(image.pixels[1], 128, 1);
  EXPECT_EQ(image.pixels[2], 0);
}

}  // namespace

namespace {

// Runs one scene command by name, as a script would: x goes into values.index and a1 into args[0].
// The runner points at the engine. The result starts at -1 and is returned whatever the dispatcher
// left in it, after checking that dispatch returned 0.
int sceneCommand(cEngine& engine, const char* name, float x = 0.0f, float a1 = 0.0f) {
  cScriptRunner runner;
  runner.engine = &engine;
  cCommandValues values;
  values.index = x;
  values.args[0] = a1;
  int32_t result = -1;
  EXPECT_EQ(dispatchCommand(runner, 0, name, values, result), 0) << name;
  return result;
}

TEST_F(TexturesGlTest, SceneCommandsReachTheTextureTableAndScreenshots) {
  writePng(file("one.png"), 64, 64, 3, flat);
  writePng(file("two.png"), 64, 64, 4, flat);
  TexIndex one = loadTexture(e, "one", GL_REPEAT);
  TexIndex two = loadTexture(e, "two", GL_REPEAT);
  // After swaptex on the two entries, the name "one" is found at entry two.
  EXPECT_EQ(sceneCommand(e, "swaptex", one, two), 0);
  EXPECT_EQ(findTexture(e, "one"), two);

  EXPECT_EQ(sceneCommand(e, "tfilter", 1), 0);
  EXPECT_EQ(e.textureFilter, 1);

  for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"}) {
    writePng(file(std::string("CUBEMAP") + face + ".png"), 64, 64, 3, flat);
  }
  // With no arguments, the test expects the CUBEMAP faces just written to become the environment.
  EXPECT_EQ(sceneCommand(e, "cubemap"), 0);
  EXPECT_NE(e.envCubeMap, 0);
  e.envCubeMap = 0;

  // This test's own directory holds no screenshots yet, so save writes screen1.png.
  EXPECT_EQ(sceneCommand(e, "save"), 0);
  EXPECT_TRUE(std::filesystem::exists(file("screen1.png")));
}

}  // namespace
