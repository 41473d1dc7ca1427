// Script text from anywhere: the lexer and parser must reject it cleanly or produce a program
// that the interpreter runs within a step budget, against a host that answers every command.
#include <cstdint>
#include <string>

#include "script/interpreter.h"
#include "script/parser.h"

namespace {

float answerCommand(void*, const cCommandSite&, float index, const float*, bool, bool*) { return index; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cProgram program;
  cScriptError error;
  if (!parseScript(reinterpret_cast<const char*>(data), size, "fuzz.ks", program, error)) return 0;
  cScriptHost host;
  host.command = answerCommand;
  cScriptLimits limits;
  limits.maxSteps = 20000;
  limits.maxCallDepth = 200;
  limits.maxArrayElements = 1 << 20;
  runScript(program, host, limits);
  return 0;
}
