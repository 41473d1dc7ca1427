/*
 * Redraws a one-line terminal status for long runs. tickProgressLine measures the rate over the
 * time since its last write and writes at most once a second. endProgressLine writes the final
 * count without a rate and ends the line. Both format into 128 bytes.
 */
#include "core/progress_line.h"

#include <cstdio>

namespace {

void writeLine(const char* text) {
  // Back to the start of the line and clear what a longer line before it left.
  std::fprintf(stdout, "\r%s\033[K", text);
  std::fflush(stdout);
}

}  // namespace

int formatProgressLine(char* out, size_t size, int32_t done, int32_t total, double fps, const char* label) {
  if (!out || size == 0) return 0;
  int length = total > 0 ? std::snprintf(out, size, "%s: frame %d of %d", label, done, total)
                         : std::snprintf(out, size, "%s: frame %d", label, done);
  auto append = [&](const char* format, auto... values) {
    // After a truncated snprintf, length can exceed size, so later appends stop instead of writing
    // past `out`.
    if (length < 0 || size_t(length) >= size) return;
    length += std::snprintf(out + length, size - size_t(length), format, values...);
  };
  if (fps > 0) {
    append(", %.1f fps", fps);
    if (total > done) {
      // Rounded to whole seconds: 480 frames left at 48 fps gives 10, shown as 0:10.
      const long secondsLeft = long(double(total - done) / fps + 0.5);
      append(", %ld:%02ld left", secondsLeft / 60, secondsLeft % 60);
    }
  }
  if (length < 0) return 0;
  // Truncated output reports size - 1, the characters actually stored.
  return size_t(length) >= size ? int(size - 1) : length;
}

void tickProgressLine(cProgressLine& line, int32_t done, int32_t total, double nowSeconds) {
  if (line.lastSeconds < 0) {
    line.lastSeconds = nowSeconds;
    line.lastDone = done;
    return;
  }
  const double elapsed = nowSeconds - line.lastSeconds;
  if (elapsed < 1.0) return;
  char text[128];
  formatProgressLine(text, sizeof text, done, total, double(done - line.lastDone) / elapsed, line.label);
  writeLine(text);
  line.shown = true;
  line.lastSeconds = nowSeconds;
  line.lastDone = done;
}

void endProgressLine(cProgressLine& line, int32_t done, int32_t total) {
  if (!line.shown) return;
  char text[128];
  formatProgressLine(text, sizeof text, done, total, 0, line.label);
  writeLine(text);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  line.shown = false;
}
