// Running the real program the way a user does, for the command-line tests (gl test programs,
// which know where the built kalvero is), and reading back what it wrote.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "core/file_bytes.h"
#include "render/image_decode.h"

namespace cli {

// Runs kalvero with `arguments` (and shell redirections) through the shell, after `prefix`
// (such as "env PATH=... "); the exit code, or -1 when it did not exit normally.
inline int run(const std::string& arguments, const std::string& prefix = "") {
  const std::string command = prefix + KALVERO_EXE + " " + arguments;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The decoded PNG at `path`; width 0 when it cannot be read.
inline cImage readPng(const std::string& path) {
  std::vector<uint8_t> bytes;
  cImage image;
  if (readFileBytes(path.c_str(), bytes)) decodePng(bytes.data(), bytes.size(), image);
  return image;
}

inline std::string readText(const std::string& path) {
  std::vector<uint8_t> bytes;
  readFileBytes(path.c_str(), bytes);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace cli
