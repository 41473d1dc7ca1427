// Text on the headless context with the generated font: what drawText hands to GL (captured in
// feedback mode: quad corners, texture coordinates, kerning), what it adds to primitiveCount,
// and loading the font from a data directory whose files are good, missing or damaged.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "app/font_fixture.h"
#include "render/text.h"

namespace {

struct FeedbackVertex {
  float x, y, s, t;
};

// Runs `draw` in feedback mode under a projection that maps object coordinates straight to
// window coordinates, and returns every polygon vertex GL produced (a quad may come back as two
// triangles, so the vertices are searched, not matched in order).
template <typename Draw>
std::vector<FeedbackVertex> captureVertices(const cEngine& e, Draw draw) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, e.viewWidth, 0, e.viewHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  std::vector<GLfloat> buffer(1 << 16);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  // Culled polygons never reach the feedback buffer: the overlays draw text with culling off.
  glDisable(GL_CULL_FACE);
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint used = glRenderMode(GL_RENDER);
  glEnable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();

  // Each vertex: x y z, r g b a, s t r q.
  std::vector<FeedbackVertex> vertices;
  for (GLint i = 0; i < used;) {
    const GLint token = GLint(buffer[size_t(i++)]);
    if (token != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
    const GLint count = GLint(buffer[size_t(i++)]);
    for (GLint v = 0; v < count; ++v, i += 11) {
      const GLfloat* p = &buffer[size_t(i)];
      vertices.push_back({p[0], p[1], p[7], p[8]});
    }
  }
  return vertices;
}

bool hasVertex(const std::vector<FeedbackVertex>& vertices, float x, float y, float s, float t) {
  for (const FeedbackVertex& v : vertices) {
    if (std::fabs(v.x - x) < 0.01f && std::fabs(v.y - y) < 0.01f && std::fabs(v.s - s) < 1e-4f &&
        std::fabs(v.t - t) < 1e-4f) {
      return true;
    }
  }
  return false;
}

struct TextGlTest : ::testing::Test {
  cEngine& e = glEngine();

  void SetUp() override { glDisable(GL_LIGHTING); }
  void TearDown() override { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

  // Primitives drawText adds for a string.
  int primitivesOf(const char* text) {
    const int before = e.primitiveCount;
    drawText(e, 0, 0, 0, 1, 1, text, 1, 1, 1, 1);
    return e.primitiveCount - before;
  }
};

TEST_F(TextGlTest, GlyphQuadsSitAtThePenWithTheirImageRectangle) {
  FontFixture font(e, "text-quads");
  ASSERT_TRUE(font.loadGeneratedFont());
  const cTexture& image = e.textures[e.fontTexture];
  ASSERT_GT(image.width, 0);
  const float w = float(image.width), h = float(image.height);
  const cGlyph& a = *findGlyphs(e, 'A').first;
  const cGlyph& v = *findGlyphs(e, 'V').first;
  const int kern = kerningBetween(e, 'A', 'V');
  ASSERT_NE(kern, 0);

  const float x = 100, y = 200;
  const auto vertices = captureVertices(e, [&] { drawText(e, x, y, 0, 1, 1, "AV", 1, 1, 1, 1); });
  struct Corner {
    int dx, dy;  // 0 or 1: left/right, top/bottom of the glyph
  };
  const Corner corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Placed {
    const cGlyph& glyph;
    int pen;
  };
  for (const Placed& p : {Placed{a, 0}, Placed{v, a.xadvance + kern}}) {
    for (const Corner& c : corners) {
      const float cx = x + float(p.pen + p.glyph.xoffset + c.dx * p.glyph.width);
      const float cy = y + float(p.glyph.yoffset + c.dy * p.glyph.height);
      // Image rows are stored bottom first: the glyph's top row is at t = (H - y) / H.
      const float s = float(p.glyph.x + c.dx * p.glyph.width) / w;
      const float t = (h - float(p.glyph.y) - float(c.dy * p.glyph.height)) / h;
      EXPECT_TRUE(hasVertex(vertices, cx, cy, s, t))
          << char(p.glyph.id) << " corner " << c.dx << "," << c.dy << " at " << cx << "," << cy;
    }
  }
}

TEST_F(TextGlTest, PrimitiveCountGrowsByTwoPerDrawnGlyph) {
  FontFixture font(e, "text-count");
  ASSERT_TRUE(font.loadGeneratedFont());
  struct Case {
    const char* text;
    int primitives;
  };
  const Case cases[] = {
      {"", 0},
      {"\x01\x02\x7f", 0},      // no glyphs: nothing drawn, nothing counted
      {"\xe9\xff", 0},          // codes above 127
      {"12 @60", 12},           // the space is a glyph too (an empty quad that moves the pen)
      {"A\x01V", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(primitivesOf(c.text), c.primitives) << c.text;

  // A character without a glyph does not move the pen, and A and V are then no longer adjacent:
  // V lands right after A's advance, without the pair's kerning.
  const float w = float(e.textures[e.fontTexture].width);
  const cGlyph& a = *findGlyphs(e, 'A').first;
  const cGlyph& v = *findGlyphs(e, 'V').first;
  const int kern = kerningBetween(e, 'A', 'V');
  auto leftEdgeOfV = [&](const char* text) {
    float left = 1e9f;
    const auto vertices = captureVertices(e, [&] { drawText(e, 0, 0, 0, 1, 1, text, 1, 1, 1, 1); });
    for (const FeedbackVertex& p : vertices) {
      // V's vertices are the ones that sample V's rectangle of the image.
      if (p.s >= float(v.x) / w - 1e-5f && p.s <= float(v.x + v.width) / w + 1e-5f) left = std::fmin(left, p.x);
    }
    return left;
  };
  EXPECT_NEAR(leftEdgeOfV("A\x01V"), float(a.xadvance + v.xoffset), 0.01f);
  EXPECT_NEAR(leftEdgeOfV("AV"), float(a.xadvance + kern + v.xoffset), 0.01f);
}

TEST_F(TextGlTest, LoadingKeepsNoTablesFromMissingOrDamagedFiles) {
  FontFixture font(e, "text-load");
  ASSERT_TRUE(font.copyData("font.png"));
  std::vector<char> good;
  {
    std::ifstream in(std::string(KALVERO_BINARY_DIR) + "/Data/font.fnt", std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(good.size(), 100u);
  auto writeDescription = [&](size_t bytes) {
    std::ofstream out(font.dir + "font.fnt", std::ios::binary | std::ios::trunc);
    out.write(good.data(), std::streamsize(bytes));
  };
  auto fontEntries = [&] {
    int n = 0;
    for (const cTexture& t : e.textures) n += t.used && std::strcmp(t.name, "font") == 0;
    return n;
  };

  struct Step {
    const char* what;
    long bytes;  // -1: no description file
    int loaded;
  };
  const Step steps[] = {
      {"good", long(good.size()), 1},
      {"cut in a glyph record", 200, 0},  // a good font before it leaves nothing behind either
      {"good again", long(good.size()), 1},
      {"no description", -1, 0},
      {"cut in the last record", long(good.size()) - 1, 0},
      {"good once more", long(good.size()), 1},
  };
  for (const Step& step : steps) {
    std::filesystem::remove(font.dir + "font.fnt");
    if (step.bytes >= 0) writeDescription(size_t(step.bytes));
    EXPECT_EQ(loadFont(e), step.loaded) << step.what;
    EXPECT_EQ(fontEntries(), 1) << step.what << ": the image is reloaded in place, never twice";
    EXPECT_EQ(e.textures[e.fontTexture].used, 1) << step.what;
    if (step.loaded) {
      EXPECT_EQ(e.glyphCount, 95) << step.what;
      EXPECT_NE(e.fontKerning, nullptr) << step.what;
      EXPECT_EQ(primitivesOf("Hi"), 4) << step.what;
    } else {
      EXPECT_EQ(e.fontGlyphs, nullptr) << step.what;
      EXPECT_EQ(e.fontKerning, nullptr) << step.what;
      EXPECT_EQ(e.glyphCount, 0) << step.what;
      EXPECT_EQ(e.kerningCount, 0) << step.what;
      EXPECT_EQ(primitivesOf("Hi"), 0) << step.what;
    }
  }

  // Without the image the tables alone draw nothing: there is nothing to texture them with.
  std::filesystem::remove(font.dir + "font.png");
  EXPECT_EQ(loadFont(e), 1);
  EXPECT_EQ(fontEntries(), 0);
  EXPECT_EQ(primitivesOf("Hi"), 0);
}

}  // namespace
