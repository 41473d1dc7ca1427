// The benchmark model generator: a height field of quads cut into bands, written line by line
// with fixed formatting so the text is the same on every run and every machine.
#include "bench_models.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int kColumns = 256;    // quads per row
constexpr int kBandRows = 120;   // rows per object: (256 + 1) * (120 + 1) vertices < 65536

// A bumpy but integer-defined height, so no libm rounding can change the text.
float heightAt(long long column, long long row) {
  return float((column * column + 7 * row * row + 3 * column * row) % 97) / 97.0f;
}

// "<keyword> x y ..." with six decimals per number.
void appendNumbers(std::string& text, const char* keyword, std::initializer_list<double> values) {
  text += keyword;
  for (double value : values) {
    char number[48];
    const int length = std::snprintf(number, sizeof number, " %.6f", value);
    text.append(number, size_t(length));
  }
  text += '\n';
}

void appendFace(std::string& text, bool withTexCoords, long a, long b, long c) {
  char line[96];
  const int length = withTexCoords ? std::snprintf(line, sizeof line, "f %ld/%ld %ld/%ld %ld/%ld\n", a, a, b, b, c, c)
                                   : std::snprintf(line, sizeof line, "f %ld %ld %ld\n", a, b, c);
  text.append(line, size_t(length));
}

}  // namespace

std::string makeObjText(int triangles, bool withTexCoords) {
  triangles = std::max(triangles, 0);
  const int quads = (triangles + 1) / 2;
  const int rows = (quads + kColumns - 1) / kColumns;
  std::string text = "# generated benchmark grid\n";
  text.reserve(size_t(triangles) * 48 + 64);
  long firstVertex = 1;  // file index of the current band's first vertex
  int written = 0;
  for (int bandRow = 0; bandRow < rows; bandRow += kBandRows) {
    const int bandRows = std::min(kBandRows, rows - bandRow);
    text += "o band" + std::to_string(bandRow / kBandRows) + "\n";
    for (int row = bandRow; row <= bandRow + bandRows; ++row) {
      for (int column = 0; column <= kColumns; ++column) {
        appendNumbers(text, "v", {column * 0.05, heightAt(column, row), 0.0 - row * 0.05});
      }
    }
    if (withTexCoords) {
      for (int row = bandRow; row <= bandRow + bandRows; ++row) {
        for (int column = 0; column <= kColumns; ++column) {
          appendNumbers(text, "vt", {double(column) / kColumns, double(row) / rows});
        }
      }
    }
    for (int row = 0; row < bandRows && written < triangles; ++row) {
      for (int column = 0; column < kColumns && written < triangles; ++column) {
        const long a = firstVertex + long(row) * (kColumns + 1) + column;  // quad corners a b / c d
        const long b = a + 1;
        const long c = a + kColumns + 1;
        const long d = c + 1;
        appendFace(text, withTexCoords, a, c, b);
        ++written;
        if (written == triangles) break;
        appendFace(text, withTexCoords, b, c, d);
        ++written;
      }
    }
    firstVertex += long(bandRows + 1) * (kColumns + 1);
  }
  return text;
}
