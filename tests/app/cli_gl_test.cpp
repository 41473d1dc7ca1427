// The program as a user runs it: exit codes, the one-line errors and the screenshot it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "core/file_bytes.h"
#include "render/image_decode.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace {

using cli::readPng;
using cli::readText;
using cli::run;

// Without the demo nothing is drawn but the clear, so every channel byte of the 320x200 screenshot
// must be 0.
TEST(CliGl, HeadlessRunWritesTheClearedFrameAtTheClientSize) {
  std::string shot = scratchPath("cli_headless.png");
  // ASSERT rather than EXPECT: readPng below needs the file this run writes.
  ASSERT_EQ(run("--headless --no-demo --frames 60 --size 320x200 --screenshot " + shot), 0);
  cImage image = readPng(shot);
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  for (uint8_t channel : image.pixels) ASSERT_EQ(channel, 0);  // cleared to black
}

// Takes a 64x48 reference, then compares a run of the same size against it: exit 0 and the match
// line on stdout. A 64x40 run against it must exit 1 and name the other size on stderr.
TEST(CliGl, TheFrameMatchesItselfAndNotAnotherSize) {
  std::string shot = scratchPath("cli_reference.png");
  ASSERT_EQ(run("--headless --no-demo --frames 5 --size 64x48 --screenshot " + shot), 0);
  const std::string out = scratchPath("cli_compare_out.txt");
  EXPECT_EQ(run("--headless --no-demo --frames 5 --size 64x48 --compare " + shot + " >" + out), 0);
  // No --tolerance was given, and the line reports it as 0.
  EXPECT_EQ(readText(out), "kalvero: the frame matches " + shot + " (tolerance 0)\n");
  std::string log = scratchPath("cli_compare.txt");
  EXPECT_EQ(run("--headless --no-demo --frames 5 --size 64x40 --compare " + shot + " 2>" + log), 1);
  EXPECT_NE(readText(log).find("another size"), std::string::npos);
}

// Nothing was compared: its own code and message, never the code of a real difference.
TEST(CliGl, AReferenceThatCannotBeReadIsNotADifference) {
  // The file holds the four bytes "text", so it exists but fails as a PNG. It gets the second
  // message rather than the no-reference one.
  const std::string notPng = scratchPath("cli_not_a.png");
  std::ofstream(notPng) << "text";
  const struct {
    std::string reference;
    std::string says;
  } rows[] = {
      {"/nonexistent/ref.png", "kalvero: --compare: no reference image /nonexistent/ref.png\n"},
      {notPng, "kalvero: --compare: cannot read the PNG image " + notPng + "\n"},
  };
  for (const auto& row : rows) {
    const std::string err = scratchPath("cli_no_reference.txt");
    // Both rows exit 5, a code apart from the 1 that a real difference gives.
    EXPECT_EQ(run("--headless --no-demo --frames 2 --size 32x24 --compare " + row.reference + " 2>" + err), 5);
    EXPECT_EQ(readText(err), row.says);
  }
}

TEST(CliGl, StartUpFailuresPrintOneLineAndExitNonZero) {
  struct Row { const char* arguments; const char* prefix; const char* says; };
  // The third row unsets both display variables through the command prefix, so a windowed run has
  // nothing to open and must report "no display".
  const Row rows[] = {
      {"--bogus", "", "unknown option --bogus"},
      {"--frames", "", "--frames needs a value"},
      {"--frames 3", "env -u DISPLAY -u WAYLAND_DISPLAY ", "no display"},
  };
  for (const Row& row : rows) {
    std::string err = scratchPath("cli_error.txt");
    EXPECT_NE(run(std::string(row.arguments) + " 2>" + err, row.prefix), 0) << row.arguments;
    std::string text = readText(err);
    EXPECT_NE(text.find(row.says), std::string::npos) << text;
    // find('\n') equals size() - 1 only when the first line feed is the last byte. For "abc\n"
    // both are 3; for "a\nb\n" find gives 1 against 3.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // exactly one line
  }
}

TEST(CliGl, UnderAnXServerTheScreenshotShowsThePresentedFrame) {
  // Skipped, not failed, when xvfb-run is absent. With -a, xvfb-run picks a free server number,
  // and its 640x480 screen is larger than the 320x200 client asked for.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  std::string shot = scratchPath("cli_xvfb.png");
  ASSERT_EQ(run("--no-demo --frames 60 --size 320x200 --screenshot " + shot,
                "xvfb-run -a -s '-screen 0 640x480x24' "),
            0);
  cImage image = readPng(shot);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
}

TEST(CliGl, HelpAndVersionSucceed) {
  std::string out = scratchPath("cli_help.txt");
  EXPECT_EQ(run("--help >" + out), 0);
  EXPECT_NE(readText(out).find("--headless"), std::string::npos);
  EXPECT_EQ(run("--version >" + out), 0);
  // rfind from position 0 can only match at the start, so this checks that the version output
  // begins with "kalvero ".
  EXPECT_EQ(readText(out).rfind("kalvero ", 0), 0u);
}

}  // namespace

namespace {

// Mode "w" replaces any earlier file of the same scratch name; the returned path is what --script
// takes.
std::string writeScript(const std::string& name, const std::string& text) {
  std::string path = scratchPath(name);
  std::FILE* file = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), file);
  std::fclose(file);
  return path;
}

TEST(CliGl, ScriptsRunAndStopTheProgram) {
  // The script prints, clears to (0, 0.5, 1), sleeps 50 ms and stops the program. The 100000-frame
  // bound means a run that ignored scene.stop would go on far longer.
  std::string script = writeScript("cli_stop.ks", "print(\"hello\", 1 + 2);\nscene.color(0, 0.5, 1);\nsleep(50);\nscene.stop();\n");
  std::string out = scratchPath("cli_stop.txt");
  std::string shot = scratchPath("cli_stop.png");
  ASSERT_EQ(run("--headless --no-demo --size 64x48 --frames 100000 --script " + script + " --screenshot " + shot + " >" + out), 0);
  // print puts a space between its values: "hello" and 1 + 2 give "hello 3".
  EXPECT_EQ(readText(out), "hello 3\n");
  cImage image = readPng(shot);
  ASSERT_EQ(image.width, 64);
  // pixels[2] and pixels[1] are the blue and green bytes of the first pixel. 1.0 gives 255, and
  // 0.5 gives 127.5, which the tolerance of 1 accepts as 128.
  EXPECT_NEAR(image.pixels[2], 255, 1);  // the last frame was cleared to the script's colour
  EXPECT_NEAR(image.pixels[1], 128, 1);
}

TEST(CliGl, ScriptErrorsStopBeforeStartUp) {
  std::string script = writeScript("cli_error.ks", "x = 1;\nscene.fov(;\n");
  std::string err = scratchPath("cli_script_error.txt");
  EXPECT_EQ(run("--headless --no-demo --frames 1 --script " + script + " 2>" + err), 2);
  EXPECT_EQ(readText(err), script + ":2:11: expected a value but found ';'\n");
  EXPECT_EQ(run("--headless --no-demo --frames 1 --script /nonexistent.ks 2>" + err), 2);
  EXPECT_NE(readText(err).find("cannot read the script"), std::string::npos);
}

}  // namespace

namespace {

// The built-in scene's first frame is fixed by the seed alone (one physics sub-step, the first
// particle births), so a user can check a build against a reference frame of their own.
TEST(CliGl, TheSeededDemoMatchesItsOwnFirstFrameAndNotAnotherSeed) {
  const std::string shot = scratchPath("cli_demo_seed3.png");
  const std::string demo = "--headless --size 320x200 --frames 1 ";
  ASSERT_EQ(run(demo + "--seed 3 --screenshot " + shot), 0);
  // --tolerance 2 lets each channel differ by up to 2. The same seed must pass, while seed 4 must
  // differ by more and exit 1.
  EXPECT_EQ(run(demo + "--seed 3 --tolerance 2 --compare " + shot), 0);
  const std::string log = scratchPath("cli_demo_compare.txt");
  EXPECT_EQ(run(demo + "--seed 4 --tolerance 2 --compare " + shot + " 2>" + log), 1);
}

}  // namespace

namespace {

// A script that breaks while it runs: one line on the terminal, the script's own file and line with
// what went wrong (for a load, what was looked for where), and an exit code a CI job can catch.
// The runner's own "script error" lines go to the --log file only.
TEST(CliGl, RunTimeScriptErrorsNameTheFileAndLineAndFailTheRun) {
  struct Row { const char* body; const char* starts; const char* ends; const char* logged; };
  // The load row's "ends" lists the extensions tried, and its "logged" text is the runner's own
  // lines, which the terminal must not show.
  const Row rows[] = {
      {"z = 1 % (y - 2);\n", ":7: modulo by zero\n", "", ""},
      {"o = load(\"ast9\");\n", ":7: no file named ast9 in ",
       " (tried .gfx, .3ds, .obj, .png, .jpg, .vp, .fp, .vert, .frag)\n", "script error\nunrecognized command: <ast9>\n"},
  };
  for (const Row& row : rows) {
    const std::string script =
        writeScript("cli_runtime.ks", std::string("x = 1;\n\n// six lines first\n\n\ny = 2;\n") + row.body + "sleep(100);\n");
    const std::string err = scratchPath("cli_runtime.txt");
    const std::string log = scratchPath("cli_runtime.log");
    // The runner stops at the error, so the run ends by its frame count.
    EXPECT_EQ(run("--headless --no-demo --size 64x48 --frames 300 --log " + log + " --script " + script + " 2>" + err),
              3)
        << row.body;
    const std::string text = readText(err);
    // rfind from position 0 tests that the line starts with the script path and the expected ":7:"
    // text.
    EXPECT_EQ(text.rfind(script + row.starts, 0), 0u) << text;
    // min keeps the start of the tail at 0 or more when "ends" is longer than the text. For the
    // first row "ends" is "", so the compared tail is empty.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), std::strlen(row.ends))), row.ends) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
    // For the first row "logged" is "", which find locates at 0 in any text, so only the load row
    // really checks the log.
    EXPECT_NE(readText(log).find(row.logged), std::string::npos) << readText(log);
    // The terminal's line must also appear word for word in the log.
    EXPECT_NE(readText(log).find(text), std::string::npos) << "the log has the terminal's line too";
  }
}

// A typo is caught before anything starts, with the nearest word; a word that runs another is
// still run, after a warning that names both.
TEST(CliGl, TyposStopBeforeStartUpAndWordsThatRunAnotherAreWarnedOf) {
  const std::string err = scratchPath("cli_words.txt");
  // "colour" is no scene command: refused with exit 2 before start-up. Column 7 is where the word
  // begins after "scene.".
  const std::string typo = writeScript("cli_typo.ks", "x = 1;\nscene.colour(1, 0, 0);\n");
  EXPECT_EQ(run("--headless --no-demo --frames 1 --script " + typo + " 2>" + err), 2);
  EXPECT_EQ(readText(err), typo + ":2:7: unknown scene command \"colour\"; did you mean \"color\"?\n");

  // "colorful" contains "color", so it runs as color with a one-line warning on stderr. The blue
  // byte then shows that (0, 0, 1) was applied.
  const std::string contains = writeScript("cli_contains.ks", "scene.colorful(0, 0, 1);\nsleep(50);\nscene.stop();\n");
  const std::string shot = scratchPath("cli_contains.png");
  EXPECT_EQ(run("--headless --no-demo --size 64x48 --frames 100000 --script " + contains + " --screenshot " + shot +
                " 2>" + err),
            0);
  EXPECT_EQ(readText(err), contains + ":1:7: \"colorful\" runs \"color\"\n");
  const cImage image = readPng(shot);
  ASSERT_EQ(image.width, 64);
  EXPECT_NEAR(image.pixels[2], 255, 1) << "the word it contains ran";
}

TEST(CliGl, MissingScriptsAndUnwritableOutputsAreRefusedBeforeStartUp) {
  struct Row { std::string arguments; std::string says; };
  // Each row must exit 2 with exactly its message and one line feed. The last two message rows
  // show that the extension check ignores case: "d.BMP" is reported as .bmp.
  const Row rows[] = {
      {"--script /nonexistent.ks", "kalvero: cannot read the script /nonexistent.ks"},
      {"--screenshot /nonexistent/dir/shot.png", "kalvero: --screenshot: cannot write /nonexistent/dir/shot.png"},
      {"--compare x.png --diff /nonexistent/d.png", "kalvero: --diff: cannot write /nonexistent/d.png"},
      {"--data /nonexistent", "kalvero: --data: the data directory /nonexistent does not exist"},
      {"--samples 99", "kalvero: --samples needs a whole number from 0 to 16"},
      {"--diff d.png", "kalvero: --diff needs --compare"},
      {"--screenshot shot.jpg", "kalvero: --screenshot: writes PNG, not .jpg: give a name ending in .png"},
      {"--compare x.png --diff d.BMP", "kalvero: --diff: writes PNG, not .bmp: give a name ending in .png"},
      {"--record " + scratchPath("out.avi"),
       "kalvero: --record " + scratchPath("out.avi") +
           ": cannot write .avi files: give a directory, a numbered .png pattern or a .mp4 or .webm file"},
  };
  for (const Row& row : rows) {
    const std::string err = scratchPath("cli_refused.txt");
    EXPECT_EQ(run("--headless --no-demo --frames 1 " + row.arguments + " 2>" + err), 2) << row.arguments;
    EXPECT_EQ(readText(err), std::string(row.says) + "\n");
  }
  const std::string err = scratchPath("cli_refused.txt");
  // The data directory can also come from KALVERO_DATA in the environment, set through the prefix.
  // Its message names the variable rather than --data.
  EXPECT_EQ(run("--headless --no-demo --frames 1 2>" + err, "KALVERO_DATA=/nonexistent "), 2);
  EXPECT_NE(readText(err).find("KALVERO_DATA: the data directory /nonexistent"), std::string::npos);
}

TEST(CliGl, TheLogGetsParseErrorsAndTheMachineNoticeStaysOffTheTerminal) {
  const std::string script = writeScript("cli_log_error.ks", "scene.fov(;\n");
  const std::string log = scratchPath("cli_log.txt");
  const std::string err = scratchPath("cli_log_err.txt");
  EXPECT_EQ(run("--headless --no-demo --frames 1 --log " + log + " --script " + script + " 2>" + err), 2);
  // The parse error goes to the --log file as well as to stderr, with the same file:1:11 position.
  EXPECT_NE(readText(log).find(script + ":1:11:"), std::string::npos) << readText(log);

  EXPECT_EQ(run("--headless --no-demo --frames 1 --log " + log + " 2>" + err), 0);
  // A plain run exits 0, and the anisotropic-filtering notice never reaches stderr.
  EXPECT_EQ(readText(err).find("anisotropic"), std::string::npos) << readText(err);
  // The notice is logged only on llvmpipe; on any other renderer the log of this run must be
  // empty.
  if (readText(log).find("anisotropic filtering is off on llvmpipe") == std::string::npos) {
    EXPECT_EQ(readText(log), "") << "only llvmpipe gets the notice";
  }
}

TEST(CliGl, CompareCountsTheDifferingPixelsAndDrawsThem) {
  // The reference: black 64x48. The run: the right half cleared blue by a script.
  const std::string reference = scratchPath("cli_diff_ref.png");
  ASSERT_EQ(run("--headless --no-demo --frames 3 --size 64x48 --screenshot " + reference), 0);
  const std::string err = scratchPath("cli_diff.txt");
  // Width 32 against the 64-wide reference gives exit 1 and a message naming both sizes.
  EXPECT_EQ(run("--headless --no-demo --frames 3 --size 32x48 --compare " + reference + " 2>" + err), 1);
  EXPECT_NE(readText(err).find("the frame is 32x48, the reference " + reference + " has another size (64x48)"),
            std::string::npos)
      << readText(err);

  // The script clears to pure blue, so every pixel differs from the black reference. That is 64 x
  // 48 = 3072 pixels, each by 255 in the blue channel.
  const std::string script = writeScript("cli_diff.ks", "scene.color(0, 0, 1);\nsleep(50);\nscene.stop();\n");
  const std::string diff = scratchPath("cli_diff_out.png");
  // Removed first, so readPng below cannot pass on a diff image left by an earlier run.
  std::remove(diff.c_str());
  EXPECT_EQ(run("--headless --no-demo --size 64x48 --frames 100000 --script " + script + " --compare " + reference +
                " --diff " + diff + " 2>" + err),
            1);
  EXPECT_NE(readText(err).find("in 3072 of 3072 pixels, by up to 255"), std::string::npos) << readText(err);
  cImage image = readPng(diff);
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 48);
  ASSERT_GE(image.components, 3);
  // The diff image paints a differing pixel pure red.
  EXPECT_EQ(image.pixels[0], 255);  // a differing pixel is red
  EXPECT_EQ(image.pixels[1], 0);
  EXPECT_EQ(image.pixels[2], 0);
}

TEST(CliGl, TheUsersDataDirectoryGetsTheImportedModelAndTheScreenshot) {
  const std::string dir = scratchPath("cli_user_data");
  // Emptied and made again, so no mine.gfx or screen1.png from an earlier run can satisfy the
  // exists checks.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // A single triangle of three vertices as OBJ text.
  std::ofstream(dir + "/mine.obj") << "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n";
  const std::string script = writeScript("cli_user_data.ks", "o = load(\"mine\");\nprint(o);\nscene.save();\nsleep(50);\nscene.stop();\n");
  const std::string out = scratchPath("cli_user_data.txt");
  const std::string err = scratchPath("cli_user_data_err.txt");
  EXPECT_EQ(run("--headless --no-demo --size 64x48 --frames 100000 --data " + dir + " --script " + script + " >" + out +
                " 2>" + err),
            0)
      << readText(err);
  EXPECT_EQ(readText(out), "0\n");
  // The load left a .gfx copy of the model beside the imported file in the user's data directory.
  EXPECT_TRUE(std::filesystem::exists(dir + "/mine.gfx"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/screen1.png"));
  // The program prints the resolved directory, so the expected text is built with canonical to
  // compare equal.
  EXPECT_NE(readText(err).find("screenshot saved to " + std::filesystem::canonical(dir).string() + "/screen1.png"),
            std::string::npos)
      << readText(err);
}

// Without multisampling the edges of the seeded demo's first frame come out hard: the frame
// repeats itself but no longer matches the multisampled one.
TEST(CliGl, SamplesZeroTurnsMultisamplingOff) {
  const std::string shot = scratchPath("cli_samples0.png");
  const std::string demo = "--headless --size 160x100 --frames 1 --seed 5 --tolerance 2 ";
  ASSERT_EQ(run(demo + "--samples 0 --screenshot " + shot), 0);
  EXPECT_EQ(run(demo + "--samples 0 --compare " + shot), 0);
  const std::string err = scratchPath("cli_samples.txt");
  // Both an explicit 4 samples and the default must differ from the 0-sample frame by more than
  // the tolerance of 2.
  EXPECT_EQ(run(demo + "--samples 4 --compare " + shot + " 2>" + err), 1);
  EXPECT_EQ(run(demo + "--compare " + shot + " 2>" + err), 1) << "the default multisamples";
}

}  // namespace
