/*
 * Loads a whole file: seeks to its end for the size, checks it against maxBytes, rewinds and reads
 * it with one fread; any failed step leaves `out` empty.
 */
#include "core/file_bytes.h"

#include <cstdio>

bool readFileBytes(const char* path, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(file) : -1;
  ok = ok && length >= 0 && size_t(length) <= maxBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(length));
    ok = std::fread(out.data(), 1, out.size(), file) == out.size();
  }
  std::fclose(file);
  if (!ok) out.clear();
  return ok;
}
