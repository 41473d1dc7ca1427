// Keyframers without drawing: the kind-8 commands and the new/delete/status rows, the path's
// interpolation against hand-computed Hermite values, playback on the engine clock at different
// pass rates, looping and stopping, the pose handed to the camera and to objects (read back with
// status words), and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_passes.h"
#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/lifecycle_commands.h"
#include "commands/script_runner.h"
#include "core/pools.h"
#include "entities/deform.h"
#include "entities/keyframer.h"
#include "scene/object.h"

namespace {

using Floats = std::vector<float>;

struct KeyframerTest : ::testing::Test {
  std::unique_ptr<cEngine> engine = makeBareEngine();

  void TearDown() override {
    deleteAllFramers(*engine);
    for (int p = 0; p < engine->objectCount; ++p) deleteObject(*engine, p);
  }

  int32_t lifecycleCall(LifecycleTable table, const char* name, float x) {
    return lifecycleResult(*engine, table, name, x);
  }
  int32_t newFramer(float target) { return lifecycleCall(newCommands, "cFramer", target); }
  int32_t status(const char* query, float x = 0.0f) { return lifecycleCall(statusCommands, query, x); }

  // A kind-8 record to framer `position`; returns the table's status (0 = a word matched).
  int command(int position, const char* name, const Floats& args = {}) {
    int32_t result = 0;
    void* entity = framerAt(*engine, position);
    const int handled = kindCommand(*engine, framerCommands, entity, position, name, args.data(), args.size(), result);
    EXPECT_EQ(result, 0) << name;
    return handled;
  }

  // An active object with no mesh in the object pool.
  int addObject() {
    const int position = firstFreePosition(*engine, PoolKind::Object);
    cObject* object = new cObject;
    object->engine = engine.get();
    object->active = 1;
    occupyPosition(*engine, PoolKind::Object, position, object);
    return position;
  }

  // Keys at frames 0, 10, 20 (three "addkey" 10) with the given positions and rotations.
  int threeKeyPath(float target, const float positions[3][3], const float rotations[3][3]) {
    const int f = newFramer(target);
    for (int k = 0; k < 3; ++k) command(f, "addkey", {10});
    for (int k = 0; k < 3; ++k) {
      command(f, "position", {float(k), positions[k][0], positions[k][1], positions[k][2]});
      command(f, "rotation", {float(k), rotations[k][0], rotations[k][1], rotations[k][2]});
    }
    return f;
  }

  void passAt(uint32_t tick) {
    engine->nowTick = tick;
    updateEntities(*engine);
  }
};

constexpr float kPositions[3][3] = {{10, 0, 0}, {20, 10, 0}, {40, 0, -20}};
constexpr float kRotations[3][3] = {{0, 0, 0}, {0, 90, 0}, {0, 180, 30}};

Floats three(const float* v) { return Floats(v, v + 3); }

TEST_F(KeyframerTest, NewDeleteAndStatusRows) {
  engine->nowTick = 7000;
  EXPECT_EQ(newFramer(-1.0f), 0);
  EXPECT_EQ(newFramer(4.7f), 1);
  EXPECT_EQ(engine->framerCount, 2);
  const cFramer& camera = *framerAt(*engine, 0);
  EXPECT_EQ(camera.target, -1);
  EXPECT_EQ(framerAt(*engine, 1)->target, 4);
  EXPECT_EQ(camera.active, 0);
  EXPECT_EQ(camera.loop, 0);
  EXPECT_EQ(camera.interval, 10);
  EXPECT_EQ(camera.nextTick, 7000u);
  EXPECT_EQ(camera.keyCount, 0);
  EXPECT_FLOAT_EQ(camera.posTension, 0.7f);
  EXPECT_FLOAT_EQ(camera.angleTension, 0.7f);
  EXPECT_EQ(status("cFramer", 0), 0);
  command(0, "active", {1});
  EXPECT_EQ(status("cFramer", 0), 1);
  for (float x : {2.0f, -1.0f, 999.0f, 1e30f}) EXPECT_EQ(status("cFramer", x), 0) << x;

  for (float x : {0.0f, 0.0f, -3.0f, 999.0f, NAN}) EXPECT_EQ(lifecycleCall(deleteCommands, "cFramer", x), 1);
  EXPECT_EQ(framerAt(*engine, 0), nullptr);
  EXPECT_EQ(engine->framerCount, 2);
  EXPECT_EQ(newFramer(-1.0f), 0);  // the hole is reused
  for (int i = 2; i < 999; ++i) ASSERT_EQ(createFramer(*engine), i);
  EXPECT_EQ(newFramer(3.0f), -1);
}

// Records of kinds 8 and 9 reach the framer or deform at their position, through the dispatcher.
TEST_F(KeyframerTest, KindEightAndNineRecordsReachTheirEntities) {
  cScriptRunner runner;
  runner.engine = engine.get();
  ASSERT_EQ(newFramer(-1.0f), 0);
  ASSERT_EQ(lifecycleCall(newCommands, "cDeform", 0.0f), 0);
  auto dispatch = [&](int kind, const char* name, float index, float a1) {
    cCommandValues values;
    values.index = index;
    values.args[0] = a1;
    int32_t result = -99;
    const int handled = dispatchCommand(runner, kind, name, values, result);
    EXPECT_EQ(result, 0) << name;
    return handled;
  };
  EXPECT_EQ(dispatch(8, "addkey", 0.0f, 5), 0);
  EXPECT_EQ(dispatch(8, "addkey", 1.0f, 5), 0);  // empty slot: ignored
  EXPECT_EQ(dispatch(8, "object", 0.0f, 7), 0);
  EXPECT_EQ(framerAt(*engine, 0)->keyCount, 1);
  EXPECT_EQ(framerAt(*engine, 0)->target, 7);
  EXPECT_NE(dispatch(8, "wobble", 0.0f, 0), 0);
  EXPECT_EQ(dispatch(9, "speed", 0.0f, 40), 0);
  EXPECT_EQ(deformAt(*engine, 0)->interval, 40);
  EXPECT_NE(dispatch(9, "wobble", 0.0f, 0), 0);
  deleteAllDeforms(*engine);
}

TEST_F(KeyframerTest, KeysFramesAndTangentsOfPreparation) {
  const int f = newFramer(-1.0f);
  cFramer& framer = *framerAt(*engine, f);
  EXPECT_EQ(command(f, "addkey", {25}), 0);  // the first key is at frame 0 whatever its step
  EXPECT_EQ(command(f, "totalkeys", {2, 10}), 0);  // caught by "total", same effect
  ASSERT_EQ(framer.keyCount, 3);
  EXPECT_EQ(framer.keys[0].keyFrame, 0);
  EXPECT_EQ(framer.keys[1].keyFrame, 10);
  EXPECT_EQ(framer.keys[2].keyFrame, 20);
  for (int k = 0; k < 3; ++k) command(f, "position", {float(k), kPositions[k][0], kPositions[k][1], kPositions[k][2]});
  command(f, "trimpos", {0.5f});
  command(f, "start");
  ASSERT_EQ(framer.keyCount, 4);
  EXPECT_EQ(framer.keys[3].keyFrame, 21);
  EXPECT_EQ(framer.totalFrames, 21);
  EXPECT_EQ(framer.active, 1);
  EXPECT_EQ(three(framer.keys[3].keyPos), three(kPositions[2])) << "closing copy of the last key";
  EXPECT_EQ(three(framer.keys[0].posTangent), three(kPositions[0]));
  EXPECT_EQ(three(framer.keys[1].posTangent), (Floats{15, 0, -10})) << "0.5 x (key 2 - key 0)";
  EXPECT_EQ(three(framer.keys[2].posTangent), (Floats{0, 0, 0}));
  EXPECT_EQ(three(framer.keys[3].posTangent), three(kPositions[2]));
  // A second start keeps the one closing key.
  command(f, "start");
  EXPECT_EQ(framer.keyCount, 4);
  EXPECT_EQ(framer.totalFrames, 21);

  // Two keys: the copy lands at frame 11, the second key keeps a zero tangent.
  const int g = newFramer(-1.0f);
  command(g, "total", {2, 10});
  command(g, "position", {1, 3, 4, 5});
  command(g, "start");
  const cFramer& two = *framerAt(*engine, g);
  ASSERT_EQ(two.keyCount, 3);
  EXPECT_EQ(two.keys[2].keyFrame, 11);
  EXPECT_EQ(three(two.keys[1].posTangent), (Floats{0, 0, 0}));
  EXPECT_EQ(three(two.keys[2].posTangent), (Floats{3, 4, 5}));

  // Fewer than two keys: start does nothing.
  const int h = newFramer(-1.0f);
  command(h, "addkey", {10});
  command(h, "start");
  EXPECT_EQ(framerAt(*engine, h)->active, 0);
  EXPECT_EQ(framerAt(*engine, h)->keyCount, 1);
}

// Hermite weights at s: h00 = 1 - 3s^2 + 2s^3, h01 = 3s^2 - 2s^3, h10 = s - 2s^2 + s^3, h11 = s^3 - s^2.
// s = 0.3: 0.784, 0.216, 0.147, -0.063; s = 0.5: 0.5, 0.5, 0.125, -0.125; s = 0.2: 0.896, 0.104,
// 0.128, -0.032. Position tangents (trimpos 0.5): (10, 0, 0), (15, 0, -10), 0, (40, 0, -20); angle
// tangents (default 0.7): 0, (0, 126, 21), 0, (0, 180, 30).
TEST_F(KeyframerTest, InterpolatedPosesMatchTheHermiteFormulas) {
  const int f = threeKeyPath(-1.0f, kPositions, kRotations);
  command(f, "trimpos", {0.5f});
  engine->nowTick = 10000;
  command(f, "start");
  struct Case {
    int frame;
    Floats position, rotation;
  };
  const Case cases[] = {
      {0, {10, 0, 0}, {0, 0, 0}},                        // key 0, exact
      {3, {12.685f, 2.16f, 0.63f}, {0, 11.502f, -1.323f}},  // first segment
      {5, {14.375f, 5, 1.25f}, {0, 29.25f, -2.625f}},
      {10, {20, 10, 0}, {0, 90, 0}},                     // key 1, exact
      {12, {24, 8.96f, -3.36f}, {0, 115.488f, 5.808f}},  // last segment
      {15, {31.875f, 5, -11.25f}, {0, 150.75f, 17.625f}},
      {20, {40, 0, -20}, {0, 180, 30}},                  // key 2, exact: the last frame played
  };
  cFramer& framer = *framerAt(*engine, f);
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    engine->nowTick = 10000 + uint32_t(c.frame) * 10;
    float position[3] = {}, rotation[3] = {};
    ASSERT_EQ(stepFramer(framer, position, rotation), 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(position[k], c.position[size_t(k)], 1e-4f) << k;
      EXPECT_NEAR(rotation[k], c.rotation[size_t(k)], 1e-4f) << k;
    }
    if (c.frame % 10 == 0) {
      EXPECT_EQ(three(position), c.position) << "exact at a key";
      EXPECT_EQ(three(rotation), c.rotation) << "exact at a key";
    }
  }
}

TEST_F(KeyframerTest, PlaybackFollowsTheEngineClockAtAnyPassRate) {
  const float positions[3][3] = {{0, 0, 0}, {100, 50, -30}, {-60, 20, 80}};
  const float rotations[3][3] = {{0, 0, 0}, {10, 45, 0}, {-5, 90, 20}};
  struct Run {
    Floats place[12];  // viewTranslate every 50 ms of engine time
  };
  auto play = [&](uint32_t passEvery) {
    Run run;
    const int f = threeKeyPath(-1.0f, positions, rotations);
    command(f, "speed", {30});  // 21 frames: 630 ms, longer than the samples
    engine->nowTick = 20000;
    command(f, "start");
    int sample = 0;
    for (uint32_t t = 20000; t <= 20000 + 550; ++t) {
      if ((t - 20000) % passEvery == 0) passAt(t);
      if ((t - 20000) % 50 == 0 && (t - 20000) % passEvery == 0) run.place[sample++] = three(engine->viewTranslate);
    }
    deleteAllFramers(*engine);
    return run;
  };
  // Passes every 10 ms and every 50 ms: compared at each 50 ms mark, where both have a pass.
  const Run fast = play(10);
  const Run slow = play(50);
  for (int s = 0; s < 12; ++s) {
    ASSERT_EQ(fast.place[s].size(), 3u);
    EXPECT_EQ(fast.place[s], slow.place[s]) << "at " << s * 50 << " ms";
  }
  // At 30 frames a second the camera is where the 100 fps run has it at the same time, within one
  // frame's motion of the path.
  const int f = threeKeyPath(-1.0f, positions, rotations);
  command(f, "speed", {7});
  engine->nowTick = 20000;
  command(f, "start");
  for (uint32_t t = 20000; t <= 20150; t += 33) passAt(t);
  const Floats at30 = three(engine->viewTranslate);  // at 20132 ms: frame 18
  deleteAllFramers(*engine);
  const int g = threeKeyPath(-1.0f, positions, rotations);
  command(g, "speed", {7});
  engine->nowTick = 20000;
  command(g, "start");
  for (uint32_t t = 20000; t <= 20132; t += 10) passAt(t);
  passAt(20132);
  EXPECT_EQ(at30, three(engine->viewTranslate));
}

TEST_F(KeyframerTest, LoopingWrapsAndStoppingHoldsTheLastKey) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "stop");
    const int f = threeKeyPath(-1.0f, kPositions, kRotations);
    command(f, "loop", {loop ? 1.0f : 0.0f});
    engine->nowTick = 1000;
    command(f, "start");
    passAt(1000 + 200);  // frame 20, the last key
    EXPECT_EQ(three(engine->viewTranslate), (Floats{-40, 0, -20}));
    EXPECT_EQ(status("cFramer", float(f)), 1);
    passAt(1000 + 210);  // the clock reaches frame 21: a stop here, frame 0 of the next lap there
    if (loop) {
      EXPECT_EQ(three(engine->viewTranslate), (Floats{-10, 0, 0}));
      EXPECT_EQ(status("cFramer", float(f)), 1);
      passAt(1000 + 210 + 100 + 2);  // frame 10 of the second lap
      EXPECT_EQ(three(engine->viewTranslate), (Floats{-20, -10, 0}));
      passAt(1000 + 21 * 10 * 5 + 50);  // laps later, frame 5: still the same path
      float expected[3] = {};
      float unused[3] = {};
      const int h = threeKeyPath(-1.0f, kPositions, kRotations);
      engine->nowTick = 0;
      command(h, "start");
      engine->nowTick = 50;
      stepFramer(*framerAt(*engine, h), expected, unused);
      EXPECT_EQ(three(engine->viewTranslate), (Floats{-expected[0], -expected[1], expected[2]}));
    } else {
      EXPECT_EQ(three(engine->viewTranslate), (Floats{-40, 0, -20})) << "stays at the last key";
      EXPECT_EQ(status("cFramer", float(f)), 0);
      passAt(5000);
      EXPECT_EQ(three(engine->viewTranslate), (Floats{-40, 0, -20}));
    }
    deleteAllFramers(*engine);
  }
}

TEST_F(KeyframerTest, ObjectAndCameraFollowTheirOwnPathsReadBackByStatus) {
  const int object = addObject();
  const float objectPath[3][3] = {{0, 0, 0}, {10, 20, 30}, {20, 40, 60}};
  const float cameraPath[3][3] = {{0, 5, -100}, {50, 5, -100}, {100, 5, -100}};
  const float turns[3][3] = {{0, 0, 0}, {30, 60, 90}, {60, 120, 180}};
  const int mover = threeKeyPath(float(object), objectPath, turns);
  const int camera = threeKeyPath(-1.0f, cameraPath, turns);
  engine->nowTick = 3000;
  command(mover, "start");
  command(camera, "start");
  command(camera, "freeangle", {1});
  engine->viewRotate[1] = 17;
  passAt(3000 + 100);  // frame 10: key 1 of both paths
  EXPECT_EQ(status("cObjPX", float(object)), 10);
  EXPECT_EQ(status("cObjPY", float(object)), 20);
  EXPECT_EQ(status("cObjPZ", float(object)), -30) << "object z stored negated";
  EXPECT_EQ(status("cObjRX", float(object)), 30);
  EXPECT_EQ(status("cObjRY", float(object)), 60);
  EXPECT_EQ(status("cObjRZ", float(object)), -90);
  EXPECT_EQ(status("cCamPX"), -50) << "camera x and y stored negated";
  EXPECT_EQ(status("cCamPY"), -5);
  EXPECT_EQ(status("cCamPZ"), -100);
  EXPECT_EQ(status("cCamRY"), 17) << "freeangle leaves the camera's rotation alone";
  EXPECT_EQ(objectAt(*engine, object)->modelMatrix[12], 10.0f) << "transform rebuilt";
  passAt(3000 + 200);
  EXPECT_EQ(status("cObjPX", float(object)), 20);
  EXPECT_EQ(status("cCamPX"), -100);

  // The camera's rotation is driven as (-x, y, z) when angles are on.
  command(camera, "freeangle", {0});
  engine->nowTick = 4000;
  command(camera, "start");
  passAt(4000 + 100);
  EXPECT_EQ(status("cCamRX"), -30);
  EXPECT_EQ(status("cCamRY"), 60);
  EXPECT_EQ(status("cCamRZ"), 90);
}

TEST_F(KeyframerTest, MissingTargetsAndBadValuesAreRefusedWithoutHarm) {
  const int object = addObject();
  const int f = threeKeyPath(float(object), kPositions, kRotations);
  cFramer& framer = *framerAt(*engine, f);
  engine->nowTick = 100;
  command(f, "start");
  passAt(150);
  EXPECT_GT(objectAt(*engine, object)->position[0], 10.0f) << "moving along the path";
  deleteObject(*engine, object);  // deleted while driven: poses are dropped
  passAt(160);
  passAt(170);
  EXPECT_EQ(framer.active, 1);
  EXPECT_EQ(framer.reported, 1);
  const int again = addObject();  // a new object in the same slot is not the framer's
  ASSERT_EQ(again, object);
  passAt(200);
  EXPECT_EQ(objectAt(*engine, again)->position[0], 0.0f);
  EXPECT_EQ(framer.reported, 1);
  command(f, "object", {float(again)});  // named: now it is driven
  passAt(210);
  EXPECT_GT(objectAt(*engine, again)->position[0], 20.0f);
  EXPECT_EQ(framer.reported, 0);
  command(f, "object", {998});
  passAt(220);
  EXPECT_EQ(framer.reported, 1);

  // A framer named for a position that is still empty takes up the first object made there.
  const int early = threeKeyPath(float(again + 1), kPositions, kRotations);
  command(early, "start");
  passAt(230);
  EXPECT_EQ(framerAt(*engine, early)->reported, 1);
  ASSERT_EQ(addObject(), again + 1);
  passAt(250);
  EXPECT_GT(objectAt(*engine, again + 1)->position[0], 10.0f);

  // Key indices past the list, non-finite values and intervals below 1 change nothing.
  const cFramerKey before = framer.keys[1];
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Bad {
    const char* word;
    Floats args;
  };
  const Bad bad[] = {
      {"position", {4, 1, 1, 1}},  {"position", {-1, 1, 1, 1}}, {"rotation", {1e9f, 1, 1, 1}},
      {"frames", {7, 3}},          {"position", {1, nan, 0, 0}}, {"rotation", {1, 0, inf, 0}},
      {"position", {nan, 0, 0, 0}}, {"trimpos", {nan}},          {"trimangle", {-inf}},
      {"speed", {0}},              {"speed", {-5}},              {"speed", {nan}},
      {"frames", {1, nan}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.word);
    EXPECT_EQ(command(f, b.word, b.args), 0);
  }
  EXPECT_EQ(three(framer.keys[1].keyPos), three(before.keyPos));
  EXPECT_EQ(three(framer.keys[1].keyRot), three(before.keyRot));
  EXPECT_EQ(framer.keys[1].keyFrame, before.keyFrame);
  EXPECT_EQ(framer.posTension, 0.7f);
  EXPECT_EQ(framer.angleTension, 0.7f);
  EXPECT_EQ(framer.interval, 10);
  EXPECT_EQ(command(f, "wobble"), 1) << "no word: not handled";

  // Keys with equal frames and keys moved out of order still give finite poses inside the list.
  const int g = threeKeyPath(-1.0f, kPositions, kRotations);
  command(g, "frames", {1, 0});
  command(g, "frames", {2, -40});
  engine->nowTick = 0;
  command(g, "start");
  for (uint32_t t = 0; t <= 300; t += 10) {
    passAt(t);
    for (float v : engine->viewTranslate) ASSERT_TRUE(std::isfinite(v)) << t;
  }

  // Finite keys whose curve overflows: the pose is dropped, the camera keeps a finite place.
  const float huge[3][3] = {{3.4e38f, 0, 0}, {3.4e38f, 0, 0}, {3.4e38f, 0, 0}};
  const int big = threeKeyPath(-1.0f, huge, kRotations);
  engine->nowTick = 1000;
  command(big, "start");
  for (uint32_t t = 1000; t <= 1050; t += 10) {  // frames 1 to 5 overflow
    passAt(t);
    for (float v : engine->viewTranslate) ASSERT_TRUE(std::isfinite(v)) << t;
  }
  EXPECT_EQ(framerAt(*engine, big)->reported, 1);
  EXPECT_EQ(engine->viewTranslate[0], -3.4e38f) << "the last pose that landed: key 0";
  passAt(1150);  // frame 15, between two equal keys with no slope: finite again
  EXPECT_EQ(framerAt(*engine, big)->reported, 0);

  // A huge key count is cut to what the list holds, with the same step.
  const int h = newFramer(-1.0f);
  command(h, "total", {1e9f, 1});
  EXPECT_EQ(framerAt(*engine, h)->keyCount, kFramerKeyLimit);
  EXPECT_EQ(framerAt(*engine, h)->totalFrames, kFramerKeyLimit - 1);
  EXPECT_EQ(command(h, "addkey", {1}), 0);
  EXPECT_EQ(framerAt(*engine, h)->keyCount, kFramerKeyLimit);
  command(h, "start");  // room for the closing key was kept
  EXPECT_EQ(framerAt(*engine, h)->keyCount, kFramerKeyLimit + 1);

  // One key made active by hand, looping: nothing to play, it stops.
  const int one = newFramer(-1.0f);
  command(one, "addkey", {5});
  command(one, "loop", {1});
  command(one, "active", {1});
  passAt(engine->nowTick + 10);
  EXPECT_EQ(status("cFramer", float(one)), 0);
}

}  // namespace
