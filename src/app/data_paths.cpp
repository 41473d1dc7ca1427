/*
 * Derives the engine's executable directory and its "Data/" directory from the executable's path,
 * and checks that a name coming from a script is a plain base name.
 */
#include "app/data_paths.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

void dataPathsFor(const char* executable, char (&exeDir)[kPathSize], char (&dataPath)[kPathSize]) {
  const char* slash = std::strrchr(executable, '/');
  size_t dirLength = slash ? size_t(slash - executable) + 1 : 0;
  const size_t dataSuffix = std::strlen("Data/");
  // For "/opt/k/run" the slash is at index 6, so dirLength is 7, giving "/opt/k/" and
  // "/opt/k/Data/"; with no slash, or without room for the suffix and terminator, both become "/".
  if (dirLength == 0 || dirLength + dataSuffix >= kPathSize) {
    std::snprintf(exeDir, kPathSize, "/");
    std::snprintf(dataPath, kPathSize, "/");
    return;
  }
  std::memcpy(exeDir, executable, dirLength);
  exeDir[dirLength] = '\0';
  std::memcpy(dataPath, exeDir, dirLength);
  std::memcpy(dataPath + dirLength, "Data/", dataSuffix + 1);
}

void buildDataPaths(cEngine& engine) {
  char executable[kPathSize];
  if (!executablePath(executable, sizeof executable)) executable[0] = '\0';
  dataPathsFor(executable, engine.exeDir, engine.dataPath);
}

bool isSafeBaseName(const char* name) {
  if (!name || !*name) return false;
  return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}
