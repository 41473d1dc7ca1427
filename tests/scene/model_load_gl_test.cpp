// The load chain with the real engine: model files, 3DS and OBJ sources in a data directory of
// the test's own, textures and lightmaps from real image files, GL buffers.
#include <gtest/gtest.h>

#include <GL/glu.h>
#include <png.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_passes.h"
#include "commands/gl_pixels.h"
#include "core/file_bytes.h"
#include "platform/platform.h"
#include "render/textures.h"
#include "scene/model_file.h"
#include "scene/view.h"
#include "support/test_support.h"

namespace {

const char* const kAssimpModels = "/usr/share/assimp/models";

void writePng(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
  ASSERT_TRUE(writeFlatPng(path, r, g, b)) << path;
}

void writePng(const std::string& path, uint8_t grey) { writePng(path, grey, grey, grey); }

struct ModelLoadGlTest : ::testing::Test {
  cEngine& e = glEngine();
  std::string dir;
  char savedDataPath[kPathSize];
  std::vector<std::unique_ptr<cObject>> objects;

  void SetUp() override {
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    // One directory per test: ctest runs the tests in parallel processes.
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = scratchPath(std::string("model_load_") + test) + "/";
    std::filesystem::create_directories(dir);
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
    writePng(file("entry0.png"), 0);
    resetTextures();
  }
  // Entry 0 means "no texture"; at start-up the font takes it, here a stand-in does.
  void resetTextures() {
    deleteAllTextures(e);
    ASSERT_EQ(loadTexture(e, "entry0", GL_REPEAT), 0);
    ASSERT_TRUE(e.textures[0].used);
  }
  void TearDown() override {
    for (auto& object : objects) destroyObject(*object);
    deleteAllTextures(e);
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
  }
  cObject& newObject() {
    objects.push_back(std::make_unique<cObject>());
    objects.back()->engine = &e;
    return *objects.back();
  }
  std::string file(const std::string& name) const { return dir + name; }
  // The bytes a model file written from this object reads back as: importers may leave group
  // names empty, and an empty name reads back as "unknow".
  std::vector<uint8_t> bytesAsReadBack(cObject& object) {
    for (cMeshGroup& group : object.groups) {
      if (group.name[0] == '\0') std::snprintf(group.name, kGroupNameSize, "%s", "unknow");
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(encodeModelFile(object, e, bytes));
    return bytes;
  }
  static std::vector<uint8_t> bytesOf(const std::string& path) {
    std::vector<uint8_t> bytes;
    readFileBytes(path.c_str(), bytes);
    return bytes;
  }
  static void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  bool copyAssimpModel(const char* from, const std::string& to) {
    const std::filesystem::path source = std::filesystem::path(kAssimpModels) / from;
    if (!std::filesystem::exists(source)) return false;
    std::filesystem::copy_file(source, file(to));
    return true;
  }
};

// A quad from (-2.5, 0, 0) to (1.5, 3.9, 0) with one surface of two triangles.
void fillQuad(cObject& object, TexIndex texture, bool lightmapCorners) {
  setGroupCount(object, 1);
  cMeshGroup& group = object.groups[0];
  std::snprintf(group.name, kGroupNameSize, "%s", "quad");
  setVertexCount(group, 4);
  const float positions[12] = {-2.5f, 0, 0, 1.5f, 0, 0, 1.5f, 3.9f, 0, -2.5f, 3.9f, 0};
  std::copy(positions, positions + 12, group.positions.begin());
  setTexCoordCount(group, 4);
  setSurfaceCount(group, 1);
  cSurface& surface = group.surfaces[0];
  setTriangleCount(surface, 2);
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  std::copy(indices, indices + 6, surface.indices.begin());
  surface.baseTexture = texture;
  surface.diffuse[3] = 1.0f;
  if (lightmapCorners) surface.lightmapCoords.assign(24, 1);
}

const char kSquareObj[] =
    "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "f 1/1 2/2 3/3 4/4\n";

TEST_F(ModelLoadGlTest, ModelFilesLoadWithTexturesLightmapsCubeMapAndBuffers) {
  writePng(file("stone.png"), 90);
  writePng(file("crate_00_lite.png"), 200);  // the baker's spelling
  for (const char* face : {"_right", "_left", "_top", "_bottom", "_back", "_front"}) {
    writePng(file(std::string("crate_CUBEMAP") + face + ".png"), 30);
  }
  cObject& source = newObject();
  fillQuad(source, loadTexture(e, "stone", GL_REPEAT), true);
  ASSERT_TRUE(writeModelFile(source, file("crate.gfx").c_str(), e));
  resetTextures();

  cObject& object = newObject();
  object.position[0] = 5.0f;
  object.rotation[1] = 30.0f;
  object.updateFlag = 0;
  ASSERT_TRUE(loadModel(object, "crate"));
  EXPECT_STREQ(object.name, "crate");
  ASSERT_EQ(object.groupCount, 1);
  const cMeshGroup& group = object.groups[0];
  const cSurface& surface = group.surfaces[0];
  EXPECT_EQ(surface.baseTexture, findTexture(e, "stone"));
  EXPECT_GT(surface.baseTexture, 0);
  EXPECT_EQ(surface.lightmapTexture, findTexture(e, "crate_00_lite"));
  EXPECT_GT(surface.lightmapTexture, 0);
  EXPECT_GT(object.cubeMap, 0);
  EXPECT_NE(object.cubeMap, e.envCubeMap);

  // Boxes of whole numbers, placed at the origin without rotation, flagged and uploaded.
  EXPECT_EQ(object.boxLocal[0][0], -2.0f);  // min x, max y, max z
  EXPECT_EQ(object.boxLocal[0][1], 3.0f);
  EXPECT_EQ(object.boxLocal[6][0], 1.0f);   // max x, min y, min z
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(object.position[axis], 0.0f);
    EXPECT_EQ(object.rotation[axis], 0.0f);
  }
  EXPECT_TRUE(std::signbit(object.position[2]));
  EXPECT_TRUE(std::signbit(object.rotation[2]));
  EXPECT_EQ(object.modelMatrix[12], 0.0f);
  EXPECT_EQ(object.boxWorld[0][0], -2.0f);
  EXPECT_EQ(object.updateFlag, 1);
  EXPECT_NE(group.bufPositions, 0u);
  EXPECT_NE(group.bufTexCoords, 0u);
  EXPECT_NE(surface.indexBuffer, 0u);
}

TEST_F(ModelLoadGlTest, UnsafeOrMissingNamesLoadNothing) {
  std::ofstream(file("square.obj")) << kSquareObj;
  std::filesystem::create_directories(file("sub"));
  std::ofstream(file("sub/square.obj")) << kSquareObj;
  for (const char* name : {"", "../square", "sub/square", "sub\\square", "..", "absent"}) {
    cObject& object = newObject();
    EXPECT_FALSE(loadModel(object, name)) << name;
    EXPECT_EQ(object.groupCount, 0) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(file("sub/square.gfx")));
  cObject& object = newObject();
  EXPECT_TRUE(loadModel(object, "square"));
}

TEST_F(ModelLoadGlTest, AnObjOnlyModelGetsItsModelFileAndTheNextLoadReadsIt) {
  std::ofstream(file("square.obj")) << kSquareObj;
  cObject& first = newObject();
  ASSERT_TRUE(loadModel(first, "square"));
  ASSERT_EQ(first.groupCount, 1);
  EXPECT_EQ(first.groups[0].vertexCount, 4);
  // Normals were computed after the import: the square faces +z.
  EXPECT_EQ(first.groups[0].normals[2], 1.0f);
  ASSERT_TRUE(std::filesystem::exists(file("square.gfx")));

  // Without the source, the model file alone gives the same mesh.
  std::filesystem::remove(file("square.obj"));
  cObject& second = newObject();
  ASSERT_TRUE(loadModel(second, "square"));
  EXPECT_STREQ(second.groups[0].name, "unknow");
  EXPECT_EQ(second.groups[0].positions, first.groups[0].positions);
  EXPECT_EQ(second.groups[0].normals, first.groups[0].normals);
  ASSERT_TRUE(writeModelFile(second, file("copy.gfx").c_str(), e));
  EXPECT_EQ(bytesOf(file("copy.gfx")), bytesAsReadBack(first));
}

// The gfx file is a cache of its source: an edited OBJ is imported again and its gfx file
// rewritten, while a gfx file newer than the OBJ beside it is read as it is.
TEST_F(ModelLoadGlTest, AnObjEditedAfterItsModelFileIsImportedAgain) {
  namespace fs = std::filesystem;
  std::ofstream(file("square.obj")) << kSquareObj;
  cObject& first = newObject();
  ASSERT_TRUE(loadModel(first, "square"));
  ASSERT_TRUE(fs::exists(file("square.gfx")));

  std::ofstream(file("square.obj")) << "v 0 0 0\nv 8 0 0\nv 8 8 0\nf 1 2 3\n";
  fs::last_write_time(file("square.obj"), fs::last_write_time(file("square.gfx")) + std::chrono::seconds(1));
  cObject& edited = newObject();
  ASSERT_TRUE(loadModel(edited, "square"));
  EXPECT_EQ(edited.groups[0].vertexCount, 3);
  EXPECT_EQ(edited.groups[0].positions[3], 8.0f);
  // The gfx file was written anew: alone it gives the edited triangle.
  const fs::path kept = file("kept.obj");
  fs::rename(file("square.obj"), kept);
  cObject& fromModelFile = newObject();
  ASSERT_TRUE(loadModel(fromModelFile, "square"));
  EXPECT_EQ(fromModelFile.groups[0].positions, edited.groups[0].positions);

  // A gfx file written after its source (the baker's, say) is not replaced by an import.
  fs::rename(kept, file("square.obj"));
  fs::last_write_time(file("square.obj"), fs::last_write_time(file("square.gfx")) - std::chrono::seconds(5));
  cObject& quad = newObject();
  fillQuad(quad, 0, false);
  ASSERT_TRUE(writeModelFile(quad, file("square.gfx").c_str(), e));
  cObject& cached = newObject();
  ASSERT_TRUE(loadModel(cached, "square"));
  EXPECT_EQ(cached.groups[0].vertexCount, 4);
  EXPECT_EQ(cached.groups[0].positions[0], -2.5f);

  // A newer source that cannot be imported (a directory in its place) leaves the gfx file in use.
  fs::remove(file("square.obj"));
  fs::create_directory(file("square.obj"));
  fs::last_write_time(file("square.obj"), fs::last_write_time(file("square.gfx")) + std::chrono::seconds(1));
  cObject& fallback = newObject();
  ASSERT_TRUE(loadModel(fallback, "square"));
  EXPECT_EQ(fallback.groups[0].positions, cached.groups[0].positions);
}

// The pool's objects drawn by the opaque pass from a camera at the origin looking down -z; the
// colour of the pixel showing each world point.
std::vector<cPixel> drawAndRead(cEngine& e, const std::vector<std::array<float, 3>>& points) {
  float translate[3], rotate[3];
  std::copy(e.viewTranslate, e.viewTranslate + 3, translate);
  std::copy(e.viewRotate, e.viewRotate + 3, rotate);
  std::fill(e.viewTranslate, e.viewTranslate + 3, 0.0f);
  std::fill(e.viewRotate, e.viewRotate + 3, 0.0f);
  glPushAttrib(GL_ALL_ATTRIB_BITS);  // the passes' GL state goes back for later tests
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  setupMonoView(e);
  double modelview[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  drawOpaquePass(e);
  std::vector<cPixel> pixels;
  for (const auto& p : points) {
    double x = 0, y = 0, z = 0;
    gluProject(p[0], p[1], p[2], modelview, projection, viewport, &x, &y, &z);
    pixels.push_back(readBackPixel(int(x), int(y)));
  }
  glPopClientAttrib();
  glPopAttrib();
  std::copy(translate, translate + 3, e.viewTranslate);
  std::copy(rotate, rotate + 3, e.viewRotate);
  return pixels;
}

// One OBJ group under two materials of its library: a red one by colour, a painted one by its
// image. The model file written from the import keeps both surfaces with their colours and
// textures, so the second load, from that file alone, draws the same.
TEST_F(ModelLoadGlTest, ObjMaterialsColourAndTextureTheirSurfaces) {
  writePng(file("paint.png"), 0, 200, 0);
  std::ofstream(file("duo.mtl")) << "newmtl red\nKd 1 0 0\nnewmtl painted\nKd 1 1 1\nmap_Kd textures\\paint.jpg\n";
  std::ofstream(file("duo.obj")) << "mtllib duo.mtl\n"
                                    "v -2 -1 0\nv -0.2 -1 0\nv -0.2 1 0\nv -2 1 0\n"
                                    "v 0.2 -1 0\nv 2 -1 0\nv 2 1 0\nv 0.2 1 0\n"
                                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                    "usemtl red\nf 1/1 2/2 3/3 4/4\nusemtl painted\nf 5/5 6/6 7/7 8/8\n";
  const cPixel red{255, 0, 0, 255}, green{0, 200, 0, 255};
  for (const bool fromModelFile : {false, true}) {
    SCOPED_TRACE(fromModelFile ? "from the gfx file" : "imported");
    const int slot = createObject(e, "duo");
    ASSERT_GE(slot, 0);
    cObject& object = *objectAt(e, slot);
    ASSERT_EQ(object.groupCount, 1);
    ASSERT_EQ(object.groups[0].surfaceCount, 2);
    object.position[2] = -6.0f;
    updateTransform(object);
    object.active = 1;
    const std::vector<cPixel> pixels = drawAndRead(e, {{-1.1f, 0.0f, -6.0f}, {1.1f, 0.0f, -6.0f}, {0.0f, 0.0f, -6.0f}});
    deleteObject(e, slot);
    EXPECT_TRUE(nearPixel(pixels[0], red, 4, false)) << pixels[0];
    EXPECT_TRUE(nearPixel(pixels[1], green, 4, false)) << pixels[1];
    EXPECT_TRUE(nearPixel(pixels[2], cPixel{0, 0, 0, 255}, 4, false)) << pixels[2] << " between the quads";
    std::filesystem::remove(file("duo.obj"));
    std::filesystem::remove(file("duo.mtl"));
  }
}

// Every generated model comes with its light grey material, so it shows lit when first loaded,
// both when imported and when read back from its model file.
TEST_F(ModelLoadGlTest, GeneratedModelsLoadLightGreyNotBlack) {
  const char* const models[] = {"cube", "room",     "block", "floor", "ast1", "sphere",
                                "plane", "cylinder", "cone",  "torus", "grid"};
  const std::filesystem::path generated = std::filesystem::path(KALVERO_BINARY_DIR) / "Data";
  for (const char* name : models) {
    for (const char* ending : {".obj", ".mtl"}) {
      const std::string fileName = std::string(name) + ending;
      std::filesystem::copy_file(generated / fileName, file(fileName));
    }
    for (const bool fromModelFile : {false, true}) {
      SCOPED_TRACE(std::string(name) + (fromModelFile ? " from the gfx file" : " imported"));
      const int slot = createObject(e, name);
      ASSERT_GE(slot, 0);
      const cObject& object = *objectAt(e, slot);
      for (const cMeshGroup& group : object.groups) {
        for (const cSurface& surface : group.surfaces) {
          for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(surface.diffuse[channel], 0.8f, 1e-4f);
        }
      }
      deleteObject(e, slot);
    }
  }
}

// A library that is missing or defines nothing: the surfaces are what they are without one, and
// the log says why in one line.
TEST_F(ModelLoadGlTest, AMissingOrEmptyMaterialLibraryLeavesPlainSurfacesWithOneLogLine) {
  const struct {
    const char* name;
    const char* library;  // nullptr: no file
    const char* line;
  } rows[] = {
      {"gone", nullptr, "material library \"gone.mtl\" not found"},
      {"empty", "# no materials here\nKd 1 0 0\n", "material library \"empty.mtl\" defines no material"},
      {"other", "newmtl blue\nKd 0 0 1\n", "1 materials used but not defined (first: \"red\")"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    if (row.library) std::ofstream(file(name + ".mtl")) << row.library;
    std::ofstream(file(name + ".obj")) << "mtllib " << name << ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
    const std::string log = file(name + ".log");
    ASSERT_TRUE(openLogFile(log.c_str()));
    cObject& object = newObject();
    const bool loaded = loadModel(object, row.name);
    closeLogFile();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(object.groups[0].surfaceCount, 1);
    EXPECT_EQ(object.groups[0].surfaces[0].diffuse[0], 0.0f);
    EXPECT_EQ(object.groups[0].surfaces[0].baseTexture, 0);
    std::ifstream lines(log);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(name + ".obj") != std::string::npos) said.push_back(line);
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(row.line), std::string::npos) << said[0];
  }
}

TEST_F(ModelLoadGlTest, RealObjAnd3dsFilesSurviveTheRoundTripByteForByte) {
  struct Case {
    const char* source;
    const char* as;
  };
  const Case cases[] = {{"OBJ/WusonOBJ.obj", "wuson.obj"}, {"OBJ/box.obj", "box.obj"}, {"3DS/fels.3ds", "fels.3ds"},
                        {"3DS/test1.3ds", "test1.3ds"}};
  int tried = 0;
  for (const Case& c : cases) {
    if (!copyAssimpModel(c.source, c.as)) continue;
    ++tried;
    SCOPED_TRACE(c.source);
    const std::string name = std::filesystem::path(c.as).stem().string();
    cObject& imported = newObject();
    ASSERT_TRUE(loadModel(imported, name.c_str()));
    EXPECT_GT(imported.groupCount, 0);
    ASSERT_TRUE(std::filesystem::exists(file(name + ".gfx")));

    // Loaded from the model file and saved: the bytes of the import, and then a fixed point.
    cObject& loaded = newObject();
    ASSERT_TRUE(loadModel(loaded, name.c_str()));
    ASSERT_TRUE(writeModelFile(loaded, file(name + "_again.gfx").c_str(), e));
    const std::vector<uint8_t> again = bytesOf(file(name + "_again.gfx"));
    EXPECT_EQ(again, bytesAsReadBack(imported));
    cObject& reloaded = newObject();
    ASSERT_TRUE(loadModel(reloaded, (name + "_again").c_str()));
    ASSERT_TRUE(writeModelFile(reloaded, file(name + "_third.gfx").c_str(), e));
    EXPECT_EQ(bytesOf(file(name + "_third.gfx")), again);
  }
  if (tried == 0) GTEST_SKIP() << "assimp test models not installed";
}

TEST_F(ModelLoadGlTest, AModelFileWithItsReservedByteSetFallsBackToTheSource) {
  cObject& other = newObject();
  fillQuad(other, 0, false);
  ASSERT_TRUE(writeModelFile(other, file("square.gfx").c_str(), e));
  std::vector<uint8_t> bytes = bytesOf(file("square.gfx"));
  ASSERT_EQ(bytes[36], 0);
  bytes[36] = 1;
  writeBytes(file("square.gfx"), bytes);
  std::ofstream(file("square.obj")) << kSquareObj;

  cObject& object = newObject();
  ASSERT_TRUE(loadModel(object, "square"));
  // The square of the OBJ file, not the quad, and the model file is replaced by a good one.
  EXPECT_EQ(object.groups[0].positions[3], 4.0f);
  const std::vector<uint8_t> rewritten = bytesOf(file("square.gfx"));
  ASSERT_GT(rewritten.size(), 36u);
  EXPECT_EQ(rewritten[36], 0);
  std::filesystem::remove(file("square.obj"));
  cObject& again = newObject();
  ASSERT_TRUE(loadModel(again, "square"));
  EXPECT_EQ(again.groups[0].positions, object.groups[0].positions);
}

TEST_F(ModelLoadGlTest, AModelFileThatCannotBeWrittenStillLeavesTheImportLoaded) {
  std::ofstream(file("square.obj")) << kSquareObj;
  std::filesystem::create_directories(file("square.gfx"));  // a directory stands in the way
  const std::string log = file("log.txt");
  ASSERT_TRUE(openLogFile(log.c_str()));
  cObject& object = newObject();
  const bool loaded = loadModel(object, "square");
  closeLogFile();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(object.groupCount, 1);
  EXPECT_NE(object.groups[0].bufPositions, 0u);
  std::stringstream lines;
  lines << std::ifstream(log).rdbuf();
  EXPECT_NE(lines.str().find("model " + file("square.obj") + ": cannot write its gfx file"), std::string::npos)
      << lines.str();
  EXPECT_TRUE(std::filesystem::is_directory(file("square.gfx")));
}

}  // namespace
