/*
 * Turns argv into a cCommandLine and checks it. Each argument is matched against the flags in
 * turn. Flags that take a file path share one table of member pointers, and numeric values go
 * through bounded strtol parsing. The rules that pair flags run once every argument is read.
 * checkOutputPaths is a separate pass over the parsed options that tests whether the output files
 * can be written.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/data_paths.h"

namespace {

// Fails on null or empty text, on a long overflow reported through errno, on any character after
// the digits, and outside [low, high]. out is written only on success, so the caller's default
// survives a failure. strtol skips leading spaces and takes a sign, so " 7" and "+7" pass while
// "7s" fails.
bool parseInteger(const char* text, long low, long high, int& out) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = int(value);
  return true;
}

// Splits at the first 'x' and parses both sides with the same 1 to 16384 bounds. "1200x800" gives
// 1200 and 800, "x800" fails on the empty width, and "12x34x5" fails because "34x5" has trailing
// text. width is already written when only the height fails.
bool parseSize(const char* text, int& width, int& height) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  std::string w(text, size_t(x - text));
  return parseInteger(w.c_str(), 1, 16384, width) && parseInteger(x + 1, 1, 16384, height);
}

// Pairs a flag with a pointer to the cCommandLine string member it fills, so one branch of
// parseCommandLine serves every path-valued flag.
struct cFileFlag {
  const char* flag;
  std::string cCommandLine::*field;
};

// Flags listed here take the next argument verbatim, and no file check happens while parsing.
constexpr cFileFlag kFileFlags[] = {
    {"--script", &cCommandLine::script},
    {"--screenshot", &cCommandLine::screenshot},
    {"--log", &cCommandLine::logFile},
    {"--compare", &cCommandLine::compare},
    {"--diff", &cCommandLine::diff},
    {"--data", &cCommandLine::dataDir},
    {"--record", &cCommandLine::record},
    {"--journal", &cCommandLine::journal},
    {"--replay", &cCommandLine::replay},
};

// A file can be written at `path`: it is a writable file, or it does not exist and its directory
// is writable.
bool canWriteFile(const std::string& path) {
  // An existing path counts only as a regular file the process may write, so a directory fails.
  // Otherwise the parent must allow write and search: "out.png" checks ".", "/out.png" checks "/",
  // and "a/b.png" checks "a".
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) == 0;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Linear search of kFileFlags. A null member pointer tells parseCommandLine to go on to the other
// flags.
std::string cCommandLine::*fileFlag(const char* flag) {
  for (const cFileFlag& entry : kFileFlags) {
    if (!std::strcmp(flag, entry.flag)) return entry.field;
  }
  return nullptr;
}

}  // namespace

// Returns a string literal, so the pointer stays valid for the whole program.
const char* usageText() {
  return "usage: kalvero [options]\n"
         "  --script FILE        run a scene script (.ks)\n"
         "  --frames N           stop after N presented frames (with --script: from the first frame\n"
         "                       that shows what the script sent before it first waited)\n"
         "  --until-script-ends  stop after the first frame drawn once the script (or --replay) has\n"
         "                       ended and its last commands, a bake included, have run; the\n"
         "                       default with --headless and --script (or --replay) but no\n"
         "                       --frames or --watch; with --frames N, whichever comes first\n"
         "  --screenshot FILE    save the last presented frame as PNG when the program ends\n"
         "  --size WxH           window size (default 1200x800)\n"
         "  --fullscreen         cover the whole screen\n"
         "  --headless           render off screen, no display needed\n"
         "  --no-demo            start with an empty scene\n"
         "  --seed N             seed the random generator with N instead of the time\n"
         "  --log FILE           also write every log line to FILE\n"
         "  --compare REF.png    compare the last presented frame with REF.png when the program ends\n"
         "  --tolerance N        largest channel difference --compare accepts (default 0)\n"
         "  --diff FILE          with --compare: write a picture of the differing pixels\n"
         "  --data DIR           search DIR before the built-in data; written files go to DIR\n"
         "                       (default: $KALVERO_DATA when set)\n"
         "  --samples N          multisample count (0: none; default 2)\n"
         "  --watch              reload the script, and the images, models and GPU programs the\n"
         "                       scene loaded, when their files change\n"
         "  --record PATH        save every presented frame: a directory (frame_00001.png, ...) or\n"
         "                       a pattern such as shots/f_%05d.png gives PNG files; a .mp4 or .webm\n"
         "                       name pipes the frames to ffmpeg (Debian: apt-get install ffmpeg)\n"
         "                       at 50 frames a second (1000/MS with --fixed-step MS); on a\n"
         "                       terminal a status line shows the progress\n"
         "  --fixed-step MS      the engine clock advances MS (1 to 1000) per frame instead of following\n"
         "                       the wall clock; no pacing waits; scripts run in step with the frames\n"
         "  --journal FILE       write every command the engine runs, with its frame, to FILE\n"
         "  --replay FILE        feed a journal's commands back at their frames instead of a script\n"
         "  --help, --version\n"
         "exit codes: 0 success; 1 start-up failed, the screenshot failed or --compare found a\n"
         "  difference; 2 bad command line, script that does not parse, or no ffmpeg for a video;\n"
         "  3 the script met an error while running; 4 --record could not write a frame (a full disk)\n"
         "  or ffmpeg ended with an error; 5 --compare could not read its reference image\n";
}

bool parseCommandLine(int argc, const char* const* argv, cCommandLine& out, std::string& error) {
  // Resetting first means no value from an earlier call survives, and error is written only on a
  // false return. A repeated flag keeps its last value: --frames 5 --frames 7 leaves 7.
  out = cCommandLine{};
  for (int i = 1; i < argc; ++i) {
    const char* flag = argv[i];
    // hasValue is taken before value() advances i, so value() never reads past argv. The consumed
    // argument is then skipped by the loop instead of being read as a flag.
    const bool hasValue = i + 1 < argc;
    auto value = [&]() { return argv[++i]; };
    auto needsValue = [&]() {
      error = std::string(flag) + " needs a value";
      return false;
    };
    if (!std::strcmp(flag, "--help")) {
      out.help = true;
    } else if (!std::strcmp(flag, "--version")) {
      out.version = true;
    } else if (!std::strcmp(flag, "--fullscreen")) {
      out.startup.fullscreen = true;
    } else if (!std::strcmp(flag, "--headless")) {
      out.startup.headless = true;
    } else if (!std::strcmp(flag, "--no-demo")) {
      out.startup.demo = false;
    } else if (!std::strcmp(flag, "--watch")) {
      out.watch = true;
    } else if (!std::strcmp(flag, "--until-script-ends")) {
      out.untilScriptEnds = true;
    } else if (std::string cCommandLine::*file = fileFlag(flag)) {
      if (!hasValue) return needsValue();
      out.*file = value();
    } else if (!std::strcmp(flag, "--frames")) {
      if (!hasValue) return needsValue();
      // A lower bound of 1 keeps 0 free to mean no frame limit, which the headless default below
      // tests for.
      if (!parseInteger(value(), 1, 1000000000, out.frames)) {
        error = "--frames needs a positive whole number";
        return false;
      }
    } else if (!std::strcmp(flag, "--tolerance")) {
      if (!hasValue) return needsValue();
      if (!parseInteger(value(), 0, 255, out.tolerance)) {
        error = "--tolerance needs a whole number from 0 to 255";
        return false;
      }
    } else if (!std::strcmp(flag, "--samples")) {
      if (!hasValue) return needsValue();
      if (!parseInteger(value(), 0, 16, out.startup.samples)) {
        error = "--samples needs a whole number from 0 to 16";
        return false;
      }
    } else if (!std::strcmp(flag, "--fixed-step")) {
      if (!hasValue) return needsValue();
      if (!parseInteger(value(), 1, 1000, out.fixedStepMs)) {
        error = "--fixed-step needs a whole number of milliseconds from 1 to 1000";
        return false;
      }
    } else if (!std::strcmp(flag, "--seed")) {
      if (!hasValue) return needsValue();
      // Parsed as int within the non-negative range, then stored unsigned. seeded tells a seed of
      // 0 apart from no seed at all.
      int seed = 0;
      if (!parseInteger(value(), 0, 2147483647, seed)) {
        error = "--seed needs a whole number from 0 to 2147483647";
        return false;
      }
      out.startup.seeded = true;
      out.startup.seed = unsigned(seed);
    } else if (!std::strcmp(flag, "--size")) {
      if (!hasValue) return needsValue();
      if (!parseSize(value(), out.startup.width, out.startup.height)) {
        error = "--size needs WIDTHxHEIGHT, each from 1 to 16384";
        return false;
      }
    } else {
      error = std::string("unknown option ") + flag + " (see --help)";
      return false;
    }
  }
  // These pairings run after the loop, so the order of flags on the command line does not matter.
  if (!out.diff.empty() && out.compare.empty()) {
    error = "--diff needs --compare";
    return false;
  }
  if (!out.replay.empty() && !out.script.empty()) {
    error = "--replay and --script both give the commands; use one";
    return false;
  }
  // What a reload changes does not pass through commands, so a journal could not replay it.
  if (out.watch && (!out.journal.empty() || !out.replay.empty())) {
    error = "--watch cannot be used with --journal or --replay (reloads are not commands)";
    return false;
  }
  // Either flag supplies the commands the run consumes.
  const bool producer = !out.script.empty() || !out.replay.empty();
  if (out.untilScriptEnds && !producer) {
    error = "--until-script-ends needs --script or --replay";
    return false;
  }
  // Watching waits for the next save, so the script's end is not the run's.
  if (out.untilScriptEnds && out.watch) {
    error = "--until-script-ends cannot be used with --watch";
    return false;
  }
  // Off screen nothing else could end a run without a frame limit.
  if (out.startup.headless && producer && out.frames == 0 && !out.watch) out.untilScriptEnds = true;
  return true;
}

// Checks only the screenshot, difference and journal paths, and an empty path skips the write
// check. The PNG ending check comes before the write check, and the first failure returns with its
// flag named. A name in which fileEnding finds no ending passes the PNG check.
bool checkOutputPaths(const cCommandLine& options, std::string& error) {
  const struct {
    const char* flag;
    const std::string& path;
    bool png;  // the file is a PNG image
  } outputs[] = {
      {"--screenshot", options.screenshot, true}, {"--diff", options.diff, true}, {"--journal", options.journal, false}};
  for (const auto& output : outputs) {
    // Screenshots and difference images are PNG: a name that says otherwise would get PNG bytes.
    const std::string ending = fileEnding(output.path);
    if (output.png && !ending.empty() && ending != ".png") {
      error = std::string(output.flag) + ": writes PNG, not " + ending + ": give a name ending in .png";
      return false;
    }
    if (!output.path.empty() && !canWriteFile(output.path)) {
      error = std::string(output.flag) + ": cannot write " + output.path;
      return false;
    }
  }
  return true;
}
