// Where the engine finds and writes its files: the executable's directory, the built-in data
// directory "Data/" beside it, the user's own data directory (--data DIR or KALVERO_DATA) and the
// directory of the script being run. Every name is searched in the user's directory first, then
// beside the script (so a project folder runs as it is), then in the built-in one; files the
// engine writes (imported models, screenshots, lightmaps) go to the user's directory when there
// is one. Names that arrive from scripts are base names inside these directories.
#pragma once

#include <string>

#include "core/engine.h"

constexpr int kMaxDataDirectories = 3;

// Fills exeDir and dataPath from the running executable's path.
void buildDataPaths(cEngine& engine);

// exeDir and dataPath for an executable at `executable`; paths that do not fit leave "/".
void dataPathsFor(const char* executable, char (&exeDir)[kPathSize], char (&dataPath)[kPathSize]);

// Checks that `dir` is a directory the engine can read and write, and stores its absolute
// path ending in '/' in `out`. False with a one-line reason otherwise.
bool userDataPathFor(const char* dir, char (&out)[kPathSize], std::string& error);

// The absolute directory of the script at `scriptPath`, ending in '/'; false (out empty) when it
// cannot be resolved or does not fit.
bool scriptDataPathFor(const char* scriptPath, char (&out)[kPathSize]);

// The directories searched for every name, first to last, each once. Returns how many there are.
int dataDirectories(const cEngine& engine, const char* (&out)[kMaxDataDirectories]);

// "<dir><base>.<ext>", or "<dir><base>" when ext is empty; false when it does not fit.
bool dataFilePath(const char* dir, const char* base, const char* ext, char (&out)[kPathSize]);

// The first existing "<dir><base>.<ext>": every extension of one directory is tried before the
// next directory, so a user's model in any format wins over a built-in one of the same name.
// Returns the index of the extension found (out names the file) or -1.
int findDataFile(const cEngine& engine, const char* base, const char* const* extensions, int count,
                 char (&out)[kPathSize]);
bool findDataFile(const cEngine& engine, const char* base, const char* ext, char (&out)[kPathSize]);

// Where the engine writes "<base>.<ext>": the user's data directory, else the built-in one.
bool writableDataPath(const cEngine& engine, const char* base, const char* ext, char (&out)[kPathSize]);

// "DIR" or "DIR1 or DIR2": the searched directories, for messages about a name not found.
std::string dataSearchDescription(const cEngine& engine);

// A name from a command or script may only name a file directly inside the data directory.
bool isSafeBaseName(const char* name);

// The ending of a path's file name, dot included and in lower case (".avi" for "out/Movie.AVI"):
// one to five letters or digits after the last dot of the last component. "" when there is none,
// when the name starts with its only dot, and for a path that ends in '/'.
std::string fileEnding(const std::string& path);
