// Lens flares without GL: the flare pool and its counter, a new flare's defaults, the kind-5
// command table (argument conversions, refusals, word order) and the new/delete/status rows
// reached through the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/script_runner.h"
#include "core/pools.h"
#include "entities/flares.h"

namespace {

using Floats = std::vector<float>;

struct FlaresTest : ::testing::Test {
  std::unique_ptr<cEngine> engine = makeBareEngine();

  void TearDown() override { deleteAllFlares(*engine); }

  cFlare& newFlare() {
    const int position = createFlare(*engine);
    EXPECT_GE(position, 0);
    return *flareAt(*engine, position);
  }

  // Runs one command on `flare`; returns whether a word matched.
  bool command(cFlare* flare, const char* name, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0) {
    cCommandTarget target{engine.get(), flare};
    cCommandValues values;
    values.args[0] = a1;
    values.args[1] = a2;
    values.args[2] = a3;
    values.args[3] = a4;
    int32_t result = -7;
    const int status = flareCommands(target, name, values, result);
    EXPECT_EQ(result, 0) << name;
    return status == 0;
  }
};

TEST_F(FlaresTest, PoolReusesTheFirstFreePositionAndKeepsTheCounter) {
  EXPECT_EQ(createFlare(*engine), 0);
  EXPECT_EQ(createFlare(*engine), 1);
  EXPECT_EQ(createFlare(*engine), 2);
  EXPECT_EQ(engine->flareCount, 3);
  // Deleting the middle position leaves the counter at 3, because position 2 above it is still
  // occupied. Deleting position 2 later drops it to 2.
  EXPECT_EQ(deleteFlare(*engine, 1), 1);
  EXPECT_EQ(flareAt(*engine, 1), nullptr);
  EXPECT_EQ(engine->flareCount, 3);
  EXPECT_EQ(createFlare(*engine), 1);
  EXPECT_EQ(engine->flareCount, 3);
  deleteFlare(*engine, 2);
  EXPECT_EQ(engine->flareCount, 2);
  EXPECT_EQ(deleteFlare(*engine, 500), 1);  // an empty position only recomputes the counter
  EXPECT_EQ(engine->flareCount, 2);

  for (int i = 2; i < 999; ++i) ASSERT_EQ(createFlare(*engine), i);
  // Positions 0 to 998 are all taken, so create answers -1 and the counter stays 999.
  EXPECT_EQ(createFlare(*engine), -1);
  EXPECT_EQ(engine->flareCount, 999);
  deleteAllFlares(*engine);
  EXPECT_EQ(engine->flareCount, 0);
  for (int i = 0; i < 999; ++i) ASSERT_EQ(flareAt(*engine, i), nullptr);
}

TEST_F(FlaresTest, NewFlareStartsItsClocksTenMillisecondsOnAndReadsDepthWhenAllowed) {
  engine->nowTick = 0xfffffffa;  // the clocks wrap with the tick
  const cFlare& flare = newFlare();
  EXPECT_EQ(flare.engine, engine.get());
  // 0xfffffffa + 10 wraps past 2^32 to 4, and both clocks start there.
  EXPECT_EQ(flare.nextFrameTick, 4u);
  EXPECT_EQ(flare.nextFadeTick, 4u);
  EXPECT_EQ(flare.occlusion, 2);
  EXPECT_EQ(flare.object, -1);
  // The default step of 25 is 255 / 10 with the fraction dropped.
  EXPECT_EQ(flare.fadeStep, 25);
  EXPECT_EQ(flare.segments, 6);
  EXPECT_EQ(flare.active, 0);

  engine->flareDepthRead = 0;
  // With the engine's depth-read setting off, a new flare starts at mode 1 instead of 2.
  EXPECT_EQ(newFlare().occlusion, 1);
}

// Each row: a command and what it leaves in a fresh flare.
TEST_F(FlaresTest, CommandsConvertTheirArguments) {
  struct Row {
    const char* name;
    float a1, a2, a3, a4;
    std::function<void(const cFlare&)> check;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Fractions are truncated toward zero ("test" 1.9 gives 1, "texture" 7.9 gives 7). Values beyond
  // 16 bits saturate (1e9 gives 32767, -1e9 gives -32768). "speed" 300 leaves a step of 255 / 300
  // = 0, and "position" stores Z negated.
  const Row rows[] = {
      {"active", 2, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.active, 1); }},
      {"active", 0.5f, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.active, 0); }},  // the integer of 0.5 is 0
      {"test", 0, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.occlusion, 0); }},
      {"test", 1.9f, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.occlusion, 1); }},
      {"test", 3, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.occlusion, 2); }},  // not a mode: unchanged
      {"test", -1, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.occlusion, 2); }},
      {"speed", 10, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.fadeInterval, 10); EXPECT_EQ(f.fadeStep, 25); }},
      {"speed", 1, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.fadeStep, 255); }},
      {"speed", 300, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.fadeInterval, 300); EXPECT_EQ(f.fadeStep, 0); }},
      {"speed", 1e9f, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.fadeInterval, 32767); EXPECT_EQ(f.fadeStep, 0); }},
      {"color", 1, 0, 0, 0.2f, [](const cFlare& f) { EXPECT_EQ(Floats(f.colour, f.colour + 4), (Floats{1, 0, 0, 0.2f})); }},
      {"size", 2.5f, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.size, 2.5f); }},
      {"texture", 7.9f, 0, 0, 0, [](const cFlare& f) {
         // The texture number becomes entry 0 of the frame list, and the count becomes 1.
         EXPECT_EQ(f.textures[0], 7);
         EXPECT_EQ(f.textureCount, 1);
       }},
      {"change", 40, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.frameInterval, 40); }},
      {"change", -1e9f, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.frameInterval, -32768); }},
      {"position", 1, 2, 3, 0, [](const cFlare& f) { EXPECT_EQ(Floats(f.position, f.position + 3), (Floats{1, 2, -3})); }},
      {"add", 4, 1, 17, 0, [](const cFlare& f) {
         // "add" moves the flare onto object 4 and appends an emit point for group 1, vertex 17.
         EXPECT_EQ(f.object, 4);
         EXPECT_EQ(f.emitCount, 1);
         EXPECT_EQ(f.emitPoints[0].group, 1);
         EXPECT_EQ(f.emitPoints[0].vertex, 17);
       }},
      {"offset", 998, 1.7f, -2.9f, 1e9f, [](const cFlare& f) {
         // Entry 998 is the last one the list holds. 1.7 and -2.9 truncate to 1 and -2, and 1e9
         // saturates to 32767.
         EXPECT_EQ(Floats(f.emitOffsets[998], f.emitOffsets[998] + 3), (Floats{1, -2, 32767}));
       }},
      {"lens", 0.5f, 0.8f, 12, 0.5f, [](const cFlare& f) {
         EXPECT_EQ(f.lens, 0.5f);
         EXPECT_EQ(f.glare, 0.8f);
         EXPECT_EQ(f.segments, 12);
         EXPECT_EQ(f.ringFlag, 1);  // any non-zero number, unlike "active"
       }},
      {"lens", 1, 1, nan, 0, [](const cFlare& f) { EXPECT_EQ(f.segments, 0); EXPECT_EQ(f.ringFlag, 0); }},
      {"set", 3, 0, 0, 0, [](const cFlare& f) { EXPECT_EQ(f.lensType, 3); }},
  };
  // All flares are deleted after each row, so every row starts from a fresh flare with the
  // defaults checked above.
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << " " << row.a1);
    cFlare& flare = newFlare();
    EXPECT_TRUE(command(&flare, row.name, row.a1, row.a2, row.a3, row.a4));
    row.check(flare);
    deleteAllFlares(*engine);
  }
}

// "speed" 0 would divide by zero and a negative interval would run fades backwards: refused.
TEST_F(FlaresTest, SpeedBelowOneChangesNothing) {
  cFlare& flare = newFlare();
  ASSERT_TRUE(command(&flare, "speed", 20));
  // 0.9 truncates to 0 and is refused like 0 itself. Each refused value still counts as a matched
  // word, and the 20 ms interval with its step of 12 (255 / 20 = 12.75) stays.
  for (float refused : {0.0f, 0.9f, -5.0f, -1e9f}) {
    EXPECT_TRUE(command(&flare, "speed", refused)) << refused;
    EXPECT_EQ(flare.fadeInterval, 20) << refused;
    EXPECT_EQ(flare.fadeStep, 12) << refused;
  }
}

TEST_F(FlaresTest, DepthReadModeNeedsTheEngineSetting) {
  cFlare& flare = newFlare();
  engine->flareDepthRead = 0;
  // With the setting off, a request for mode 2 is stored as 1.
  command(&flare, "test", 2);
  EXPECT_EQ(flare.occlusion, 1);
  // A mode outside 0..2 changes nothing, but the setting still caps what is there.
  flare.occlusion = 2;
  // Mode 7 is refused, but the setting still lowers the stored 2 to 1.
  command(&flare, "test", 7);
  EXPECT_EQ(flare.occlusion, 1);
  command(&flare, "test", 0);
  EXPECT_EQ(flare.occlusion, 0);
}

TEST_F(FlaresTest, ListsStopAtTheirCapacity) {
  cFlare& flare = newFlare();
  // 999 "texture" commands fill the list to capacity, so the 1000th below is refused.
  for (int i = 0; i < 999; ++i) command(&flare, "texture", float(i % 5));
  EXPECT_EQ(flare.textureCount, 999);
  flare.currentFrame = 4;
  command(&flare, "texture", 9);
  EXPECT_EQ(flare.textureCount, 999);
  EXPECT_EQ(flare.currentFrame, 4) << "a refused texture does not restart the animation";

  for (int i = 0; i < 999; ++i) command(&flare, "add", 2, 0, float(i));
  EXPECT_EQ(flare.emitCount, 999);
  // The 1000th point is refused and leaves the flare on object 2.
  command(&flare, "add", 5, 0, 0);
  EXPECT_EQ(flare.emitCount, 999);
  EXPECT_EQ(flare.object, 2) << "a refused point does not move the flare to another object";

  // "add" clears the offset its entry may have had; "offset" reaches entries not added yet.
  cFlare& other = newFlare();
  command(&other, "offset", 0, 5, 5, 5);
  // The offset of 5, 5, 5 written to entry 0 before any point exists is cleared when "add" fills
  // that entry.
  command(&other, "add", 1, 0, 3);
  EXPECT_EQ(Floats(other.emitOffsets[0], other.emitOffsets[0] + 3), (Floats{0, 0, 0}));
  // -1, 999 and 1e9 fall outside entries 0 to 998, and the loop after this one checks that none of
  // them wrote anywhere.
  for (float entry : {-1.0f, 999.0f, 1e9f}) {
    command(&other, "offset", entry, 9, 9, 9);
  }
  for (int i = 0; i < 999; ++i) ASSERT_EQ(other.emitOffsets[i][0], 0.0f) << i;
}

// The first word of the table that the name contains wins; "offset" comes before "set", which
// it contains.
TEST_F(FlaresTest, CommandWordsAreTestedInTableOrder) {
  cFlare& flare = newFlare();
  EXPECT_TRUE(command(&flare, "offset", 0, 3, 0, 0));
  EXPECT_EQ(flare.emitOffsets[0][0], 3.0f);
  EXPECT_EQ(flare.lensType, 0) << "\"offset\" is not \"set\"";
  EXPECT_TRUE(command(&flare, "setsize", 6));
  EXPECT_EQ(flare.size, 6.0f);
  EXPECT_EQ(flare.lensType, 0);
  // "speedtest" contains both words. "test" matches first, so the occlusion becomes 1 and the fade
  // interval keeps its default of 10.
  EXPECT_TRUE(command(&flare, "speedtest", 1));  // "test" is listed before "speed"
  EXPECT_EQ(flare.occlusion, 1);
  EXPECT_EQ(flare.fadeInterval, 10);
  EXPECT_TRUE(command(&flare, "lensset", 4));  // "lens" before "set"
  EXPECT_EQ(flare.lens, 4.0f);
  EXPECT_EQ(flare.lensType, 0);
  // "color" is listed before "change", so the four values set the colour and the frame interval
  // stays 10.
  EXPECT_TRUE(command(&flare, "colorchange", 0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(flare.frameInterval, 10);
  EXPECT_EQ(flare.colour[0], 0.5f);

  // Matching is case-sensitive: "Active" does not contain "active", so nothing matches and the
  // flare stays inactive.
  EXPECT_FALSE(command(&flare, "glow", 1));
  EXPECT_FALSE(command(&flare, "Active", 1));
  EXPECT_EQ(flare.active, 0);
  // A recognised word without a target does nothing and still counts as handled.
  EXPECT_TRUE(command(nullptr, "active", 1));
}

TEST_F(FlaresTest, NewDeleteAndStatusThroughTheDispatcher) {
  cScriptRunner runner;
  runner.engine = engine.get();
  // Kind 52 is the new row, 51 delete, 53 status and 5 the flare commands. The index picks the
  // position, or the object number for new. Result is preset to 12345 so each row's own answer is
  // visible.
  auto dispatch = [&](int kind, const char* name, float index, float a1 = 0) {
    cCommandValues values;
    values.index = index;
    values.args[0] = a1;
    int32_t result = 12345;
    EXPECT_EQ(dispatchCommand(runner, kind, name, values, result), 0) << kind << " " << name;
    return result;
  };
  // The object number 3.7 is truncated to 3, and the new flare takes position 0.
  EXPECT_EQ(dispatch(52, "cFlare", 3.7f), 0);
  EXPECT_EQ(flareAt(*engine, 0)->object, 3);
  EXPECT_EQ(dispatch(52, "cFlare", -1), 1);
  EXPECT_EQ(flareAt(*engine, 1)->object, -1);
  // Position 1 exists but is inactive, so status is 0 until "active" is sent to index 1.
  EXPECT_EQ(dispatch(53, "cFlare", 1), 0);
  EXPECT_EQ(dispatch(5, "active", 1, 1), 0);
  EXPECT_EQ(dispatch(53, "cFlare", 1), 1);
  EXPECT_EQ(dispatch(53, "cFlare", 0), 0);
  // 999 is outside the pool, so its status row reads 0.
  EXPECT_EQ(dispatch(53, "cFlare", 999), 0);
  EXPECT_EQ(dispatch(5, "size", 0, 8), 0);
  EXPECT_EQ(flareAt(*engine, 0)->size, 8.0f);

  EXPECT_EQ(dispatch(51, "cFlare", 1), 1);
  EXPECT_EQ(flareAt(*engine, 1), nullptr);
  EXPECT_EQ(dispatch(53, "cFlare", 1), 0);
  EXPECT_EQ(dispatch(5, "active", 1, 1), 0) << "an empty slot ignores its commands";
  // The counter stays at 1 because position 0 is still occupied.
  EXPECT_EQ(engine->flareCount, 1);
  // Deletes outside the pool answer 1 and leave the counter unchanged.
  for (float outside : {-1.0f, 999.0f, 1e30f}) EXPECT_EQ(dispatch(51, "cFlare", outside), 1);
  EXPECT_EQ(engine->flareCount, 1);

  for (int i = 1; i < 999; ++i) ASSERT_EQ(createFlare(*engine), i);
  // With positions 0 to 998 filled, the new row answers -1 and creates nothing.
  EXPECT_EQ(dispatch(52, "cFlare", 5), -1);  // full: nothing is applied
}

}  // namespace
