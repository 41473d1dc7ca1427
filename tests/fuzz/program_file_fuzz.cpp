// Program file bytes from anywhere: the text must stay inside the bytes, stop at the first NUL,
// and carry the kind of the first marker found by a plain search of that text.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "render/programs.h"

namespace {

bool containsMarker(std::string_view text, const char* marker) {
  const size_t length = std::strlen(marker);
  for (size_t i = 0; i + length <= text.size(); ++i) {
    if (std::memcmp(text.data() + i, marker, length) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const cProgramText scanned = scanProgramText(data, size);
  if (scanned.length > size) std::abort();
  if (scanned.length < size && data[scanned.length] != 0) std::abort();
  if (scanned.length > 0 && std::memchr(data, 0, scanned.length)) std::abort();
  const std::string_view text(reinterpret_cast<const char*>(data), scanned.length);
  ArbProgramKind expected = ArbProgramKind::None;
  if (containsMarker(text, "!!ARBvp")) {
    expected = ArbProgramKind::Vertex;
  } else if (containsMarker(text, "!!ARBfp")) {
    expected = ArbProgramKind::Fragment;
  }
  if (scanned.kind != expected) std::abort();
  return 0;
}
