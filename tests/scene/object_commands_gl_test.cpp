// The object command "active" with a real context: any nonzero argument re-uploads the vertex
// buffers, so vertex edits made by command reach the GPU, even when the integer of the argument
// leaves the object inactive.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "commands/dispatcher.h"
#include "commands/script_runner.h"
#include "render/gl_extensions.h"
#include "scene/object.h"
#include "scene/object_commands.h"
#include "support/test_support.h"

namespace {

using GetBufferSubData = void(APIENTRY*)(GLenum, GLintptrARB, GLsizeiptrARB, void*);

struct ObjectCommandsGlTest : ::testing::Test {
  cEngine& e = glEngine();
  cObject object;
  GetBufferSubData getBufferSubData = nullptr;

  void SetUp() override {
    getBufferSubData = reinterpret_cast<GetBufferSubData>(SDL_GL_GetProcAddress("glGetBufferSubDataARB"));
    object.engine = &e;
    setGroupCount(object, 1);
    cMeshGroup& group = object.groups[0];
    setVertexCount(group, 3);
    for (int v = 0; v < 3; ++v) group.positions[size_t(v) * 3] = float(v);
    setTexCoordCount(group, 3);
    setSurfaceCount(group, 1);
    setTriangleCount(group.surfaces[0], 1);
    group.surfaces[0].indices = {0, 1, 2};
    createBuffers(object);
  }
  void TearDown() override { destroyObject(object); }

  void send(const char* name, float a1, float a2 = 0.0f) {
    cCommandTarget target;
    target.engine = &e;
    target.entity = &object;
    cCommandValues values;
    values.args[0] = a1;
    values.args[1] = a2;
    int32_t result = 99;
    ASSERT_EQ(objectCommands(target, name, values, result), 0) << name;
    EXPECT_EQ(result, 0);
  }

  // x of vertex 1 as the GPU holds it.
  float uploadedX() {
    float xyz[3] = {};
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, object.groups[0].bufPositions);
    getBufferSubData(GL_ARRAY_BUFFER_ARB, 12, 12, xyz);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return xyz[0];
  }
};

TEST_F(ObjectCommandsGlTest, ActiveReuploadsForAnyNonzeroArgument) {
  ASSERT_NE(getBufferSubData, nullptr);
  ASSERT_NE(object.groups[0].bufPositions, 0u);
  ASSERT_EQ(uploadedX(), 1.0f);
  const struct {
    float active;
    float expectedX;   // on the GPU after the command
    uint8_t expectedActive;
  } rows[] = {{0.0f, 1.0f, 0}, {0.5f, 10.0f, 0}, {-0.5f, 10.0f, 0}, {1.0f, 10.0f, 1}};
  for (const auto& row : rows) {
    // A fresh edit before each row: only a re-upload makes it visible.
    object.groups[0].positions[3] = 1.0f;
    send("active", 1.0f);
    send("x_value", 1.0f, 10.0f);
    EXPECT_EQ(uploadedX(), 1.0f) << "edits stay in memory until re-uploaded";
    send("active", row.active);
    EXPECT_EQ(uploadedX(), row.expectedX) << row.active;
    EXPECT_EQ(object.active, row.expectedActive) << row.active;
  }
}

}  // namespace
