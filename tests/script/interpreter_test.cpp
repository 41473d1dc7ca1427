/*
 * Runs small scripts through runText against a fresh cRecordingHost and checks what they print,
 * which command records they send, and how each run ends. The recorder is the only observer:
 * printed lines show values, sent records show commands, and the returned cScriptResult shows the
 * outcome, line, message and steps. The cases cover arithmetic and flow control, short-circuit
 * logic, function locals, the mapping of commands to records and which of them wait, run-time
 * errors, exit, sleep, time and stop requests, the step budget, and random's range and
 * repeatability.
 */
#include "script_test_support.h"

namespace {

TEST(ScriptInterpreter, ArithmeticControlFlowFunctionsAndArrays) {
  cRecordingHost r;
  runText(R"(
    function fact(n) { if (n <= 1) { return 1; } return n * fact(n - 1); }
    function swapSign(v) { t = -v; return t; }
    s = 0; for (i = 0; i < 5; i++) { s += i; }
    w = 10; while (w > 3) { w -= 2; }
    a = array(3); a[0] = 4; a[1] = a[0] * 2; a[2] += 1; a[2]++;
    m = 17; m %= 5; d = 9; d /= 2; k = 3; k *= 4; k--;
    print(s, w, fact(5), a[1], a[2], m, d, k, swapSign(2), 7 % 3, 1 / 4);
    print(1 < 2, 2 <= 1, 3 == 3, 3 != 3, !0, !5, 1 && 0, 0 || 2, -(2 + 3) * 2);
    print(int(-2.7), int(2.7), sqrt(16), sin(0), cos(0), "and", a);
  )", r);
  ASSERT_EQ(r.printed.size(), 3u);
  // Traced: s = 0+1+2+3+4 = 10; w goes 10, 8, 6, 4, 2 and stops; a[2] starts at 0, += 1 then ++
  // gives 2; 17 % 5 = 2; 9 / 2 = 4.5 and 1 / 4 = 0.25, so division is not integer division; k = 3
  // * 4 - 1 = 11.
  EXPECT_EQ(r.printed[0], "10 2 120 8 2 2 4.5 11 -2 1 0.25");
  // Comparisons and logic give 1 or 0 and never an operand's value: 0 || 2 prints 1, not 2.
  EXPECT_EQ(r.printed[1], "1 0 1 0 1 0 0 1 -10");
  // int truncates toward zero, so int(-2.7) is -2, and an array prints as array(3), not as its
  // elements.
  EXPECT_EQ(r.printed[2], "-2 2 4 0 1 and array(3)");
}

TEST(ScriptInterpreter, LogicalOperatorsShortCircuit) {
  cRecordingHost r;
  runText(R"(
    function loud(v) { print("called", v); return v; }
    x = 0 && loud(1); y = 1 || loud(2); z = 1 && loud(3);
    print(x, y, z);
  )", r);
  // Only loud(3) runs, because 0 && and 1 || are settled by their left side; z is 1 because
  // loud(3) returns 3 and && yields 1.
  EXPECT_EQ(r.printed, (std::vector<std::string>{"called 3", "0 1 1"}));
}

TEST(ScriptInterpreter, FunctionLocalsDoNotDisturbTheCaller) {
  cRecordingHost r;
  runText(R"(
    function count() { n = 0; for (i = 0; i < 3; i++) { n++; } return n; }
    total = 0;
    for (j = 0; j < 4; j++) { total += count(); }
    print(total);
  )", r);
  // Each call of count starts its own n at 0 and returns 3, so four calls give 12; count's
  // assignments do not reach the caller's total or j.
  EXPECT_EQ(r.printed, (std::vector<std::string>{"12"}));
}

TEST(ScriptInterpreter, CommandsBecomeRecordsAndOnlyUsedValuesWait) {
  cRecordingHost r;
  // Every command answers 7, so each handle the script keeps (o from load, p from new particle) is
  // 7, which is the index seen in later rows.
  r.answer = 7.0f;
  runText(R"(
    scene.fov(70);
    scene.fogcolor(0.2, 0.3, 0.4);
    o = load("ast1");
    p = new particle(-1);
    particle[p].texture(load("smoke"));
    object[o].position(0, 10, -50);
    skybox.sky(3);
    x = status cCamPX(0);
    delete particle(p); delete all; delete radio(); new radio();
    keyfr[1].addkey(1, 2, 3, 4); keyfr[2].object(5);
    bloom.active(1); blur.scale(0.5, 2); glow.color(1, 0.5, 0.25, 0.3);
  )", r);
  // One expected record: a1 and a4 are args[0] and args[3]. waited is true only where the script
  // uses the command's value.
  struct Row { int kind; const char* name; bool targeted; float index; float a1; float a4; bool waited; };
  // load, new particle and status are assigned, so they wait, while new radio() is not used and
  // does not wait. texture gets p = 7 as its index and load("smoke")'s answer 7 as its first
  // value.
  const Row rows[] = {
      {0, "fov", false, 70, 0, 0, false},          {0, "fogcolor", false, 0.2f, 0.3f, 0, false},
      {50, "ast1", false, 0, 0, 0, true},          {52, "cParticle", false, -1, 0, 0, true},
      {50, "smoke", false, 0, 0, 0, true},         {4, "texture", true, 7, 7, 0, false},
      {1, "position", true, 7, 0, 0, false},     {7, "sky", false, 3, 0, 0, false},
      {53, "cCamPX", false, 0, 0, 0, true},        {51, "cParticle", false, 7, 0, 0, false},
      {51, "all", false, 0, 0, 0, false},          {51, "cRadio", false, 0, 0, 0, false},
      {52, "cRad", false, 0, 0, 0, false},         {8, "addkey", true, 1, 1, 4, false},
      {8, "object", true, 2, 5, 0, false},  // a class word after the dot is a command word
      // bloom, blur and glow read A1..A4 only: every value goes there and the index stays 0
      {11, "active", false, 0, 1, 0, false},       {12, "scale", false, 0, 0.5f, 0, false},
      {16, "color", false, 0, 1, 0.3f, false},
  };
  ASSERT_EQ(r.sent.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const cSentCommand& s = r.sent[i];
    EXPECT_EQ(s.kind, rows[i].kind) << i;
    EXPECT_EQ(s.name, rows[i].name) << i;
    EXPECT_EQ(s.targeted, rows[i].targeted) << i;
    EXPECT_FLOAT_EQ(s.index, rows[i].index) << i;
    EXPECT_FLOAT_EQ(s.args[0], rows[i].a1) << i;
    EXPECT_FLOAT_EQ(s.args[3], rows[i].a4) << i;
    EXPECT_EQ(s.waited, rows[i].waited) << i;
  }
  // The position record is r.sent[6]; the table checks only args[0] and args[3], so y and z are
  // checked here.
  EXPECT_FLOAT_EQ(r.sent[6].args[1], 10.0f);  // position's y and z
  EXPECT_FLOAT_EQ(r.sent[6].args[2], -50.0f);
  // r.sent[16] is blur.scale, whose second value goes to args[1].
  EXPECT_FLOAT_EQ(r.sent[16].args[1], 2.0f);  // blur's scale y
}

TEST(ScriptInterpreter, RunTimeErrorsNameTheLineAndEndTheScript) {
  struct Row { const char* text; int line; const char* says; };
  // Each row holds a script, the line on which it should fail, and a piece of the failure message.
  const Row rows[] = {
      {"x = 0;\ny = 1 / x;\nprint(1);", 2, "division by zero"},
      {"x = 0;\ny = 5;\ny %= x;", 3, "modulo by zero"},
      {"a = array(2);\na[2] = 1;", 2, "array index 2 is outside 0..2-1"},
      {"a = array(2);\nx = a[-1];", 2, "outside"},
      {"x = 3;\ny = x[0];", 2, "not an array"},
      {"a = array(2);\nb = a + 1;", 2, "an array is used as a number"},
      {"a = array(-1);", 1, "too large or negative"},
      {"function f(n) { return f(n + 1); }\nx = f(0);", 1, "nested too deeply"},
  };
  // Each row gets a fresh recorder, so the printed check sees only that script's output.
  for (const Row& row : rows) {
    cRecordingHost r;
    cScriptResult result = runText(row.text, r);
    EXPECT_EQ(result.outcome, ScriptOutcome::Failed) << row.text;
    EXPECT_EQ(result.line, row.line) << row.text;
    EXPECT_NE(result.message.find(row.says), std::string::npos) << row.text << " -> " << result.message;
    EXPECT_TRUE(r.printed.empty()) << row.text;
  }
}

TEST(ScriptInterpreter, ExitEndsEverythingEvenInsideAFunction) {
  cRecordingHost r;
  // exit inside f ends the whole script, not just f, so print(2) never runs and the outcome is
  // Exited, not Finished.
  cScriptResult result = runText("function f() { exit; }\nprint(1);\nx = f();\nprint(2);", r);
  EXPECT_EQ(result.outcome, ScriptOutcome::Exited);
  EXPECT_EQ(r.printed, (std::vector<std::string>{"1"}));
}

TEST(ScriptInterpreter, SleepTimeAndStopRequests) {
  cRecordingHost r;
  // The recorder's sleep sets stopped, so the script ends right after sleep(250), before either
  // print.
  r.stopAfterSleep = true;
  cScriptResult result = runText("t = time(); sleep(250); print(time() - t); print(9);", r);
  EXPECT_EQ(result.outcome, ScriptOutcome::Stopped);
  EXPECT_TRUE(r.printed.empty());
  // now starts at 1000 and only sleep moves it: 1000 + 250 = 1250.
  EXPECT_EQ(r.now, 1250u);

  cRecordingHost endless;
  // stopped is already set before the run, so the loop must poll stopRequested as it runs; at most
  // 2048 steps pass before it does.
  endless.stopped = true;  // a loop notices the request within a few thousand steps
  result = runText("while (1) { x = 1; }", endless);
  EXPECT_EQ(result.outcome, ScriptOutcome::Stopped);
  EXPECT_LE(result.steps, 2048u);
}

TEST(ScriptInterpreter, StepBudgetEndsRunawayScripts) {
  cRecordingHost r;
  cScriptLimits limits;
  // With a budget of 500 steps, the endless loop fails with a step-budget message instead of being
  // stopped.
  limits.maxSteps = 500;
  cScriptResult result = runText("while (1) { }", r, limits);
  EXPECT_EQ(result.outcome, ScriptOutcome::Failed);
  EXPECT_NE(result.message.find("step budget"), std::string::npos);
}

TEST(ScriptInterpreter, RandomStaysInRangeAndRepeatsWithTheSeed) {
  // Prints "bad" for any draw outside 0..9 or not whole, so a correct run prints exactly one line,
  // the final print.
  const char* text = "for (i = 0; i < 200; i++) { v = random(10); if (v < 0 || v >= 10 || v != int(v)) { print(\"bad\", v); } }"
                     "print(random(1000), random(0), random(-5));";
  cRecordingHost a, b;
  runText(text, a);
  runText(text, b);
  ASSERT_EQ(a.printed.size(), 1u);
  // Two separate runs print the same numbers, so random starts from the same seed in every run.
  EXPECT_EQ(a.printed, b.printed);
  // random(0) and random(-5) both give 0, which makes the line end in " 0 0".
  EXPECT_EQ(a.printed[0].substr(a.printed[0].size() - 4), " 0 0");
}

}  // namespace
