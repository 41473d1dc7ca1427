// GPU programs on the headless context: the built-in ARB programs compute what the bump and
// normal-map passes expect (read back as pixels), program files load by their text's kind,
// GLSL pairs compile, link and report failures, and oversized files are refused at the limit.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/gl_pixels.h"
#include "core/file_bytes.h"
#include "platform/platform.h"
#include "render/gl_extensions.h"
#include "render/programs.h"
#include "support/test_support.h"

namespace {

constexpr char kRedVertexProgram[] =
    "!!ARBvp1.0\nOPTION ARB_position_invariant;\nMOV result.color, {1, 0, 0, 1};\nEND";
constexpr char kGreenFragmentProgram[] = "!!ARBfp1.0\nMOV result.color, {0, 1, 0, 1};\nEND";
constexpr char kPassVertexShader[] = "void main() { gl_Position = ftransform(); }\n";
constexpr char kGreenFragmentShader[] = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";

constexpr int kViewSide = 8;  // the tests draw into a tiny viewport and read its centre

struct ProgramsGlTest : ::testing::Test {
  cEngine& e = glEngine();
  std::string dir;
  std::string logPath;
  char savedDataPath[kPathSize];
  uint8_t savedFlags[3];

  void SetUp() override {
    std::memcpy(savedDataPath, e.dataPath, kPathSize);
    savedFlags[0] = e.arbPrograms;
    savedFlags[1] = e.normalMaps;
    savedFlags[2] = e.bumpMaps;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = scratchPath("programs_" + test) + "/";
    std::filesystem::create_directories(dir);
    std::snprintf(e.dataPath, kPathSize, "%s", dir.c_str());
    logPath = scratchPath("programs_" + test + ".log");
    ASSERT_TRUE(openLogFile(logPath.c_str()));

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-0.1, 0.1, -0.1, 0.1, 0.1, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, kViewSide, kViewSide);
    glShadeModel(GL_SMOOTH);  // the centre pixel then blends the four corners' colours
    for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_FOG, GL_BLEND, GL_CULL_FACE, GL_TEXTURE_2D, GL_ALPHA_TEST}) {
      glDisable(cap);
    }
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    closeLogFile();
    ext::glUseProgram(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    std::memcpy(e.dataPath, savedDataPath, kPathSize);
    e.arbPrograms = savedFlags[0];
    e.normalMaps = savedFlags[1];
    e.bumpMaps = savedFlags[2];
  }

  std::string file(const std::string& name) const { return dir + name; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
  }
  std::string logText() {
    closeLogFile();
    std::vector<uint8_t> bytes;
    readFileBytes(logPath.c_str(), bytes);
    EXPECT_TRUE(openLogFile(logPath.c_str()));  // later lines go to a fresh log
    return std::string(bytes.begin(), bytes.end());
  }

  // A quad facing the viewer at z = -2 that fills the viewport; the current attributes (colour,
  // normal, texture coordinates, secondary colour) apply to all four corners.
  cPixel drawQuad() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glVertex3f(-0.1f, -0.1f, -2.0f);
    glVertex3f(0.1f, -0.1f, -2.0f);
    glVertex3f(0.1f, 0.1f, -2.0f);
    glVertex3f(-0.1f, 0.1f, -2.0f);
    glEnd();
    return readBackPixel(kViewSide / 2, kViewSide / 2);
  }

  // A program name binds only to the target it was created for.
  static bool bindsAs(GLenum target, int32_t program) {
    while (glGetError() != GL_NO_ERROR) {
    }
    ext::glBindProgramARB(target, GLuint(program));
    const bool bound = glGetError() == GL_NO_ERROR;
    ext::glBindProgramARB(target, 0);
    return bound;
  }

  // Vertex text made exactly `size` bytes long by a comment line before its instructions.
  static std::string paddedVertexProgram(size_t size) {
    const std::string head = "!!ARBvp1.0\n#";
    const std::string tail = "\nOPTION ARB_position_invariant;\nMOV result.color, {1, 0, 0, 1};\nEND";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
  }
  static std::string paddedShader(size_t size) {
    const std::string head = "// ";
    const std::string tail = std::string("\n") + kGreenFragmentShader;
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
  }
};

cPixel colourOf(float r, float g, float b) {
  return cPixel{int(r * 255.0f + 0.5f), int(g * 255.0f + 0.5f), int(b * 255.0f + 0.5f), 0};
}

// ---- built-in programs ----

TEST_F(ProgramsGlTest, BuiltinProgramsCompileAndKeepTheCapabilitiesOn) {
  ASSERT_TRUE(e.arbPrograms && e.normalMaps && e.bumpMaps) << "llvmpipe offers every extension used";
  createBuiltinPrograms(e);
  EXPECT_NE(e.lightVectorProgram, -1);
  EXPECT_NE(e.halfVectorProgram, -1);
  EXPECT_NE(e.bumpOffsetProgram, -1);
  EXPECT_NE(e.lightVectorProgram, e.halfVectorProgram);
  EXPECT_TRUE(e.arbPrograms && e.normalMaps && e.bumpMaps);
  for (int32_t program : {e.lightVectorProgram, e.halfVectorProgram, e.bumpOffsetProgram}) {
    EXPECT_TRUE(bindsAs(GL_VERTEX_PROGRAM_ARB, program)) << program;
  }
  EXPECT_EQ(logText(), "");

  deleteBuiltinPrograms(e);
  EXPECT_EQ(e.lightVectorProgram, -1);
  EXPECT_EQ(e.halfVectorProgram, -1);
  EXPECT_EQ(e.bumpOffsetProgram, -1);

  // Without ARB programs nothing is created; normal maps depend on the light-vector program.
  e.arbPrograms = 0;
  createBuiltinPrograms(e);
  EXPECT_EQ(e.lightVectorProgram, -1);
  EXPECT_EQ(e.bumpOffsetProgram, -1);
  EXPECT_EQ(e.normalMaps, 0);
  EXPECT_EQ(e.bumpMaps, 1);
  e.arbPrograms = 1;
  createBuiltinPrograms(e);  // the engine keeps its programs for the rest of the process
}

// With tangent S (texture coordinate 1), binormal T (secondary colour) and normal N, the
// light-vector program outputs the normalised vector to light 0 in (S, T, N) as 0.5 + 0.5 * L;
// the half-vector program does the same with the half vector of L and the view direction.
TEST_F(ProgramsGlTest, NormalMapProgramsOutputTangentSpaceVectorsAsColours) {
  createBuiltinPrograms(e);
  ASSERT_NE(ext::glSecondaryColor3fv, nullptr);
  const float kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0};
  const float h = 0.5f + 0.5f * 0.70710678f;
  struct Row {
    const float* tangent;
    const float* binormal;
    float light[4];  // eye space
    cPixel lightVector;
    cPixel halfVector;
  };
  const Row rows[] = {
      {kX, kY, {0, 0, 1000, 1}, colourOf(0.5f, 0.5f, 1), colourOf(0.5f, 0.5f, 1)},
      {kX, kY, {1000, 0, -2, 1}, colourOf(1, 0.5f, 0.5f), colourOf(h, 0.5f, h)},
      {kX, kY, {0, 1000, -2, 1}, colourOf(0.5f, 1, 0.5f), colourOf(0.5f, h, h)},
      {kX, kY, {-1000, 0, -2, 1}, colourOf(0, 0.5f, 0.5f), colourOf(1 - h, 0.5f, h)},
      {kY, kX, {1000, 0, -2, 1}, colourOf(0.5f, 1, 0.5f), colourOf(0.5f, h, h)},  // S and T swapped
  };
  glNormal3f(0, 0, 1);
  glEnable(GL_VERTEX_PROGRAM_ARB);
  for (const Row& row : rows) {
    glLightfv(GL_LIGHT0, GL_POSITION, row.light);  // identity modelview: stored as given
    ext::glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, row.tangent);
    ext::glSecondaryColor3fv(row.binormal);
    ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(e.lightVectorProgram));
    const cPixel lightVector = drawQuad();
    EXPECT_TRUE(nearPixel(lightVector, row.lightVector, 3, false))
        << "light (" << row.light[0] << ", " << row.light[1] << ", " << row.light[2] << "): " << lightVector;
    ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(e.halfVectorProgram));
    const cPixel halfVector = drawQuad();
    EXPECT_TRUE(nearPixel(halfVector, row.halfVector, 3, false))
        << "light (" << row.light[0] << ", " << row.light[1] << ", " << row.light[2] << "): " << halfVector;
  }
}

// The bump-offset program moves texture coordinate 1 from coordinate 0 towards the light
// (program.local[0].xyz, object space) by local[0].w. A 2x1 texture on unit 1 (red left, green
// right) shows where it landed.
TEST_F(ProgramsGlTest, BumpOffsetShiftsTheSecondCoordinateTowardsTheLight) {
  createBuiltinPrograms(e);
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  ext::glActiveTextureARB(GL_TEXTURE1_ARB);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  ext::glActiveTextureARB(GL_TEXTURE0_ARB);
  ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0.25f, 0.5f);

  const cPixel red{255, 0, 0, 0}, green{0, 255, 0, 0};
  struct Row { float light[3]; float scale; cPixel expect; };
  const Row rows[] = {
      {{1000, 0, -2}, 0.0f, red},     // no offset: s stays 0.25
      {{1000, 0, -2}, 0.5f, green},   // s = 0.75
      {{-1000, 0, -2}, 0.5f, red},    // s = -0.25, clamped
      {{1000, 0, -2}, -0.5f, red},    // a negative scale pushes away from the light
      {{0, 1000, -2}, 0.5f, red},     // the shift is along t only
  };
  for (const Row& row : rows) {
    enableArbProgram(true, e.bumpOffsetProgram, row.light[0], row.light[1], row.light[2], row.scale);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    const cPixel seen = drawQuad();
    EXPECT_TRUE(nearPixel(seen, row.expect, 2, false)) << row.light[0] << " " << row.light[1] << " w " << row.scale
                                                       << ": " << seen;
  }
  ext::glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  ext::glActiveTextureARB(GL_TEXTURE0_ARB);
  glDeleteTextures(1, &texture);

  // No program: nothing is enabled.
  glDisable(GL_VERTEX_PROGRAM_ARB);
  enableArbProgram(true, -1, 0, 0, 0, 0);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
}

// ---- ARB program files ----

TEST_F(ProgramsGlTest, ArbFilesLoadAsTheKindTheirTextNames) {
  struct Row {
    const char* name;
    const char* vp;  // null: no such file
    const char* fp;
    int expect;      // 0 none, 1 vertex, 2 fragment
  };
  const Row rows[] = {
      {"vp_in_fp", nullptr, kRedVertexProgram, 1},
      {"vp_in_vp", kRedVertexProgram, nullptr, 1},
      {"fp_in_fp", nullptr, kGreenFragmentProgram, 2},
      {"fp_in_vp", kGreenFragmentProgram, nullptr, 2},
      {"vp_first", kRedVertexProgram, kGreenFragmentProgram, 1},
      {"no_marker", nullptr, "MOV result.color, {1, 0, 0, 1};\nEND", 0},
      {"nothing", nullptr, nullptr, 0},
  };
  for (const Row& row : rows) {
    if (row.vp) write(std::string(row.name) + ".vp", row.vp);
    if (row.fp) write(std::string(row.name) + ".fp", row.fp);
    const int32_t program = loadArbProgram(e, row.name);
    if (row.expect == 0) {
      EXPECT_EQ(program, -1) << row.name;
      continue;
    }
    ASSERT_GE(program, 0) << row.name;
    EXPECT_EQ(bindsAs(GL_VERTEX_PROGRAM_ARB, program), row.expect == 1) << row.name;
    EXPECT_EQ(bindsAs(GL_FRAGMENT_PROGRAM_ARB, program), row.expect == 2) << row.name;
  }
  EXPECT_EQ(logText(), "");  // missing files and markerless text are silent

  // The vertex program from the ".fp" file draws.
  glEnable(GL_VERTEX_PROGRAM_ARB);
  ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(loadArbProgram(e, "vp_in_fp")));
  EXPECT_TRUE(nearPixel(drawQuad(), cPixel{255, 0, 0, 0}, 1, false));
}

TEST_F(ProgramsGlTest, ArbLoaderRefusesWhatItMustNotLoad) {
  write("late.fp", std::string("\0", 1) + kRedVertexProgram);  // the text ends at its first NUL
  std::filesystem::create_directories(dir + "sub");
  write("sub/inner.vp", kRedVertexProgram);
  write("outer.vp", kRedVertexProgram);
  EXPECT_EQ(loadArbProgram(e, "late"), -1);
  EXPECT_EQ(loadArbProgram(e, "sub/inner"), -1);
  EXPECT_EQ(loadArbProgram(e, "sub/../outer"), -1);
  EXPECT_EQ(loadArbProgram(e, ""), -1);
  EXPECT_EQ(loadArbProgram(e, nullptr), -1);
  EXPECT_GE(loadArbProgram(e, "outer"), 0);

  e.arbPrograms = 0;
  EXPECT_EQ(loadArbProgram(e, "outer"), -1);
}

TEST_F(ProgramsGlTest, RejectedArbProgramIsReturnedWithBothTargetsDisabled) {
  write("broken.vp", "!!ARBvp1.0\nBOGUS result.color;\nEND");
  glEnable(GL_VERTEX_PROGRAM_ARB);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  EXPECT_GE(loadArbProgram(e, "broken"), 0);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
  EXPECT_EQ(glGetError(), GL_NO_ERROR);  // the loader took the error it caused
  const std::string log = logText();
  EXPECT_NE(log.find("broken.vp refused"), std::string::npos) << log;
}

TEST_F(ProgramsGlTest, ProgramFilesAreReadUpToTheLimitAndRefusedBeyondIt) {
  write("at_limit.vp", paddedVertexProgram(kMaxProgramFileBytes));
  write("over_limit.vp", paddedVertexProgram(kMaxProgramFileBytes + 1));
  write("huge.vp", paddedVertexProgram(8u << 20));
  const int32_t atLimit = loadArbProgram(e, "at_limit");
  ASSERT_GE(atLimit, 0);
  EXPECT_TRUE(bindsAs(GL_VERTEX_PROGRAM_ARB, atLimit));
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(loadArbProgram(e, "over_limit"), -1);
  EXPECT_EQ(loadArbProgram(e, "huge"), -1);
  const std::string log = logText();
  EXPECT_NE(log.find("over_limit.vp cannot be read or is larger than 400000 bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("huge.vp"), std::string::npos) << log;

  // The same limit holds for shader files, and a file of exactly the limit compiles whole.
  write("at_limit.frag", paddedShader(kMaxProgramFileBytes));
  write("over_limit.frag", paddedShader(kMaxProgramFileBytes + 1));
  const GLuint whole = compileShaderObject(file("at_limit.frag").c_str(), GL_FRAGMENT_SHADER);
  ASSERT_NE(whole, 0u);
  GLint compiled = 0;
  ext::glGetObjectParameterivARB(whole, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
  EXPECT_TRUE(compiled);
  EXPECT_EQ(compileShaderObject(file("over_limit.frag").c_str(), GL_FRAGMENT_SHADER), 0u);
  write("at_limit.vert", kPassVertexShader);
  write("over_limit.vert", kPassVertexShader);
  EXPECT_GT(loadGlslProgram(e, "at_limit"), 0);
  EXPECT_EQ(loadGlslProgram(e, "over_limit"), -1);
}

// Local parameter 0 reaches the program of the chosen target; the target is left disabled.
TEST_F(ProgramsGlTest, ParametersReachTheProgramOfTheirTarget) {
  write("tint.fp", "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND");
  write("tint_v.vp", "!!ARBvp1.0\nOPTION ARB_position_invariant;\nMOV result.color, program.local[0];\nEND");
  const int32_t fragment = loadArbProgram(e, "tint");
  const int32_t vertex = loadArbProgram(e, "tint_v");
  ASSERT_GE(fragment, 0);
  ASSERT_GE(vertex, 0);

  setArbProgramParameter(e, false, fragment, 0.0f, 1.0f, 0.0f, 1.0f);
  setArbProgramParameter(e, true, vertex, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  EXPECT_EQ(glGetError(), GL_NO_ERROR);

  glEnable(GL_VERTEX_PROGRAM_ARB);
  EXPECT_TRUE(nearPixel(drawQuad(), cPixel{0, 0, 255, 0}, 1, false));
  glEnable(GL_FRAGMENT_PROGRAM_ARB);  // the fragment program's colour replaces the vertex colour
  EXPECT_TRUE(nearPixel(drawQuad(), cPixel{0, 255, 0, 0}, 1, false));

  // Without ARB programs or without a program the parameter stays.
  e.arbPrograms = 0;
  setArbProgramParameter(e, false, fragment, 1.0f, 0.0f, 0.0f, 1.0f);
  e.arbPrograms = 1;
  setArbProgramParameter(e, false, -1, 1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(nearPixel(drawQuad(), cPixel{0, 255, 0, 0}, 1, false));
}

// ---- GLSL pairs ----

TEST_F(ProgramsGlTest, GlslPairLinksAndBecomesCurrent) {
  write("green.vert", kPassVertexShader);
  write("green.frag", kGreenFragmentShader);
  const int32_t program = loadGlslProgram(e, "green");
  ASSERT_GT(program, 0);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, program);
  EXPECT_TRUE(nearPixel(drawQuad(), cPixel{0, 255, 0, 0}, 1, false));

  const int32_t again = loadGlslProgram(e, "green");
  EXPECT_GT(again, 0);
  EXPECT_NE(again, program);  // every load makes new objects
  EXPECT_EQ(logText(), "");

  struct Row { int32_t use; int32_t current; };
  const Row rows[] = {{program, program}, {0, 0}, {again, again}, {-1, 0}};  // -1: a failed load
  for (const Row& row : rows) {
    useGlslProgram(e, row.use);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, row.current) << row.use;
  }
  e.arbPrograms = 0;
  useGlslProgram(e, program);
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
}

TEST_F(ProgramsGlTest, GlslPairWithOneShaderUsesWhatExists) {
  write("vonly.vert", kPassVertexShader);
  write("fonly.frag", kGreenFragmentShader);
  EXPECT_GT(loadGlslProgram(e, "fonly"), 0);
  EXPECT_EQ(logText(), "");  // a missing vertex shader is not reported ...
  EXPECT_GT(loadGlslProgram(e, "vonly"), 0);
  EXPECT_EQ(logText(), "shader " + file("vonly.frag") + " doesnt exists!!\n");  // ... a fragment one is
  EXPECT_EQ(loadGlslProgram(e, "neither"), -1);  // nothing to link
  EXPECT_EQ(logText(), "shader " + file("neither.frag") + " doesnt exists!!\n");
}

TEST_F(ProgramsGlTest, GlslFailuresAreLoggedAndGiveNoProgram) {
  write("bad.vert", kPassVertexShader);
  write("bad.frag", "void main() { gl_FragColor = undefinedThing; }\n");
  write("nomain.vert", "void helper() {}\n");
  write("nomain.frag", kGreenFragmentShader);
  write("../escape.vert", kPassVertexShader);
  write("../escape.frag", kGreenFragmentShader);
  struct Row { const char* name; std::string firstLine; };
  const Row rows[] = {
      {"bad", "Shader '" + file("bad.frag") + "' failed compilation\n"},
      {"nomain", "Program 'nomain' failed to link\n"},
      {"../escape", "shader ../escape doesnt exists!!\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(loadGlslProgram(e, row.name), -1) << row.name;
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << row.name;  // the fixed-function state stays current
    const std::string log = logText();
    EXPECT_EQ(log.substr(0, row.firstLine.size()), row.firstLine) << log;
  }

  e.arbPrograms = 0;
  EXPECT_EQ(loadGlslProgram(e, "green"), -1);
}

// ---- the light-scattering program ----

TEST_F(ProgramsGlTest, ShaderObjectsComeFromBuiltinTextsOrFiles) {
  GLint status = 0;
  for (const char* name : {"lightscatter.vert", "lightscatter.frag"}) {
    const bool vertex = std::strstr(name, "vert") != nullptr;
    const GLuint object = compileShaderObject(file(name).c_str(), vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    ASSERT_NE(object, 0u) << name;  // no such file: the built-in text is used
    ext::glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    EXPECT_TRUE(status) << name;
  }
  EXPECT_EQ(logText(), "");

  write("broken.frag", "void main() { gl_FragColor = nothing; }\n");
  const GLuint broken = compileShaderObject(file("broken.frag").c_str(), GL_FRAGMENT_SHADER);
  EXPECT_NE(broken, 0u);  // still returned
  std::string log = logText();
  EXPECT_EQ(log.rfind("Shader '" + file("broken.frag") + "' failed compilation\n", 0), 0u) << log;
  EXPECT_GT(log.find("nothing"), 0u) << log;  // the driver's info log names the culprit

  EXPECT_EQ(compileShaderObject(file("absent.frag").c_str(), GL_FRAGMENT_SHADER), 0u);
  EXPECT_EQ(logText(), "Sorry, can't open file: '" + file("absent.frag") + "'\n");
}

TEST_F(ProgramsGlTest, LightScatterProgramLinksWithItsUniforms) {
  const GLuint program = buildLightScatterProgram(e);
  ASSERT_NE(program, 0u);
  GLint linked = 0;
  ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
  EXPECT_TRUE(linked);
  for (const char* uniform : {"firstPass", "exposure", "decay", "density", "weight", "lightPositionOnScreen",
                              "myTexture"}) {
    EXPECT_GE(ext::glGetUniformLocationARB(program, uniform), 0) << uniform;
  }
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);  // not made current
  EXPECT_EQ(logText(), "");

  e.arbPrograms = 0;
  EXPECT_EQ(buildLightScatterProgram(e), 0u);
}

}  // namespace
