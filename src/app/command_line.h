// The program's command line: flags, their values and the usage text.
#pragma once

#include <string>

#include "app/engine.h"

struct cCommandLine {
  cStartupOptions startup;
  std::string script;        // --script FILE
  int frames = 0;            // --frames N: stop after N presented frames; 0 = run until closed
  std::string screenshot;    // --screenshot FILE
  std::string logFile;       // --log FILE
  std::string compare;       // --compare REF.png
  int tolerance = 0;         // --tolerance N: largest channel difference accepted
  bool help = false;
  bool version = false;
};

// False with a one-line reason in `error` when the command line is not valid.
bool parseCommandLine(int argc, const char* const* argv, cCommandLine& out, std::string& error);

const char* usageText();
