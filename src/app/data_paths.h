// Where the engine finds and writes its files: the executable's directory and the data
// directory "Data/" beside it. Names that arrive from scripts are base names inside it.
#pragma once

#include "app/engine.h"

// Fills exeDir and dataPath from the running executable's path.
void buildDataPaths(cEngine& engine);

// exeDir and dataPath for an executable at `executable`; paths that do not fit leave "/".
void dataPathsFor(const char* executable, char (&exeDir)[kPathSize], char (&dataPath)[kPathSize]);

// A name from a command or script may only name a file directly inside the data directory.
bool isSafeBaseName(const char* name);
