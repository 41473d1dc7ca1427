/*
 * Resolves the engine's directories and builds file names inside them. buildDataPaths derives the
 * executable's directory and its "Data/" sibling, while userDataPathFor and scriptDataPathFor turn
 * given paths into absolute ones ending in '/'. dataDirectories orders the filled ones as user,
 * script, built-in, dropping empty and repeated entries. findDataFile and writableDataPath compose
 * names through dataFilePath, which refuses any name that would be truncated.
 */
#include "core/data_paths.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// Only a regular file that access reports readable counts, so a directory or unreadable file of
// the same name lets the search go on.
bool isReadableFile(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, R_OK) == 0;
}

}  // namespace

void dataPathsFor(const char* executable, char (&exeDir)[kPathSize], char (&dataPath)[kPathSize]) {
  const char* slash = std::strrchr(executable, '/');
  // dirLength keeps the slash: "/opt/k/run" has its last '/' at index 6, giving dirLength 7,
  // exeDir "/opt/k/" and dataPath "/opt/k/Data/".
  size_t dirLength = slash ? size_t(slash - executable) + 1 : 0;
  const size_t dataSuffix = std::strlen("Data/");
  // The >= leaves room for the terminator; a bare name with no '/' falls back to "/" for both.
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
  // A failed lookup yields an empty path, which has no slash and so takes the "/" fallback.
  if (!executablePath(executable, sizeof executable)) executable[0] = '\0';
  dataPathsFor(executable, engine.exeDir, engine.dataPath);
}

bool userDataPathFor(const char* dir, char (&out)[kPathSize], std::string& error) {
  out[0] = '\0';
  char absolute[PATH_MAX];
  struct stat info;
  // realpath resolves relative parts and links; stat then confirms the result is a directory.
  if (!dir || !*dir || !::realpath(dir, absolute) || ::stat(absolute, &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = std::string("the data directory ") + (dir ? dir : "") + " does not exist";
    return false;
  }
  // Imported models, screenshots and lightmaps are written here: find out now, not at the end.
  if (::access(absolute, R_OK | W_OK | X_OK) != 0) {
    error = std::string("the data directory ") + dir + " is not writable";
    return false;
  }
  const size_t length = std::strlen(absolute);
  const bool slash = length > 0 && absolute[length - 1] == '/';
  // A root path already ends in '/', so nothing is added; the terminator must still fit.
  if (length + (slash ? 0 : 1) >= kPathSize) {
    error = std::string("the data directory ") + dir + " has too long a path";
    return false;
  }
  std::memcpy(out, absolute, length);
  if (!slash) out[length] = '/';
  out[length + (slash ? 0 : 1)] = '\0';
  return true;
}

bool scriptDataPathFor(const char* scriptPath, char (&out)[kPathSize]) {
  out[0] = '\0';
  if (!scriptPath || !*scriptPath) return false;
  const char* slash = std::strrchr(scriptPath, '/');
  // A script path without '/' lies in the working directory, resolved through ".".
  const std::string dir = slash ? std::string(scriptPath, size_t(slash - scriptPath) + 1) : std::string(".");
  char absolute[PATH_MAX];
  if (!::realpath(dir.c_str(), absolute)) return false;
  const size_t length = std::strlen(absolute);
  const bool endsInSlash = length > 0 && absolute[length - 1] == '/';
  if (length + (endsInSlash ? 0 : 1) >= kPathSize) return false;
  std::snprintf(out, kPathSize, "%s%s", absolute, endsInSlash ? "" : "/");
  return true;
}

int dataDirectories(const cEngine& engine, const char* (&out)[kMaxDataDirectories]) {
  int count = 0;
  // The returned pointers point into engine, so they stay valid only as long as it does; equal
  // strings are listed once.
  for (const char* dir : {engine.userDataPath, engine.scriptDataPath, engine.dataPath}) {
    if (!dir[0]) continue;
    bool seen = false;
    for (int d = 0; d < count; ++d) seen = seen || std::strcmp(out[d], dir) == 0;
    if (!seen) out[count++] = dir;
  }
  return count;
}

bool dataFilePath(const char* dir, const char* base, const char* ext, char (&out)[kPathSize]) {
  const bool plain = !ext || !*ext;
  // snprintf returns the full length it wanted, so a value of kPathSize or more means the path was
  // cut.
  const int length = std::snprintf(out, kPathSize, "%s%s%s%s", dir, base, plain ? "" : ".", plain ? "" : ext);
  // A cut path would name another file.
  return length > 0 && length < kPathSize;
}

int findDataFile(const cEngine& engine, const char* base, const char* const* extensions, int count,
                 char (&out)[kPathSize]) {
  const char* dirs[kMaxDataDirectories];
  const int dirCount = dataDirectories(engine, dirs);
  for (int d = 0; d < dirCount; ++d) {
    for (int e = 0; e < count; ++e) {
      if (dataFilePath(dirs[d], base, extensions[e], out) && isReadableFile(out)) return e;
    }
  }
  // On failure out is emptied; otherwise it would hold the last candidate tried.
  out[0] = '\0';
  return -1;
}

bool findDataFile(const cEngine& engine, const char* base, const char* ext, char (&out)[kPathSize]) {
  const char* const extensions[1] = {ext};
  return findDataFile(engine, base, extensions, 1, out) == 0;
}

bool writableDataPath(const cEngine& engine, const char* base, const char* ext, char (&out)[kPathSize]) {
  // Existence is not checked: the name is only where a file would be written.
  const char* dir = engine.userDataPath[0] ? engine.userDataPath : engine.dataPath;
  return dataFilePath(dir, base, ext, out);
}

std::string dataSearchDescription(const cEngine& engine) {
  const char* dirs[kMaxDataDirectories];
  const int count = dataDirectories(engine, dirs);
  std::string text;
  for (int d = 0; d < count; ++d) {
    if (d > 0) text += " or ";
    text += dirs[d];
  }
  return text;
}

bool isSafeBaseName(const char* name) {
  if (!name || !*name) return false;
  // Any "..", even inside a name like "a..b", is refused.
  return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

std::string fileEnding(const std::string& path) {
  const size_t nameStart = path.rfind('/') + 1;  // 0 when there is no '/' (npos + 1 wraps)
  const size_t dot = path.rfind('.');
  // dot <= nameStart rejects a leading dot and a dot in a directory: for "a.b/c", nameStart is 4
  // and dot is 1, so the result is "".
  if (dot == std::string::npos || dot <= nameStart || dot + 1 == path.size() || path.size() - dot - 1 > 5) return "";
  std::string ending = ".";
  for (size_t i = dot + 1; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (!std::isalnum(c)) return "";
    ending += char(std::tolower(c));
  }
  return ending;
}
