// A recording host for the interpreter: commands are answered from a table and remembered,
// printed lines are kept, time advances only through sleep.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/interpreter.h"
#include "script/parser.h"

// One recorded host command: the site's kind and name, whether it was targeted, its index, its
// four values, and whether the interpreter waited for the answer.
struct cSentCommand {
  int kind;
  std::string name;
  bool targeted;
  float index;
  float args[4];
  bool waited;
};

struct cRecordingHost {
  std::vector<cSentCommand> sent;
  std::vector<std::string> printed;
  // Starts at 1000 and changes only in sleep; time() reads it.
  uint32_t now = 1000;
  float answer = 0.0f;      // every command's result
  bool stopAfterSleep = false;
  bool stopped = false;

  cScriptHost host() {
    cScriptHost h;
    h.context = this;
    // The final bool* parameter is ignored. Every command is recorded, and every command returns
    // answer.
    h.command = [](void* c, const cCommandSite& site, float index, const float args[4], bool wait, bool*) {
      auto* self = static_cast<cRecordingHost*>(c);
      self->sent.push_back({site.kind, site.name, site.targeted, index, {args[0], args[1], args[2], args[3]}, wait});
      return self->answer;
    };
    h.print = [](void* c, const std::string& line) { static_cast<cRecordingHost*>(c)->printed.push_back(line); };
    // sleep adds ms to now; with stopAfterSleep it sets stopped, which the next stopRequested call
    // reports.
    h.sleep = [](void* c, uint32_t ms) {
      auto* self = static_cast<cRecordingHost*>(c);
      self->now += ms;
      if (self->stopAfterSleep) self->stopped = true;
    };
    h.time = [](void* c) { return static_cast<cRecordingHost*>(c)->now; };
    h.stopRequested = [](void* c) { return static_cast<cRecordingHost*>(c)->stopped; };
    return h;
  }
};

// Every test parse names its source "test.ks", which is the name shown in formatted errors.
inline bool parseText(const std::string& text, cProgram& program, cScriptError& error) {
  return parseScript(text.data(), text.size(), "test.ks", program, error);
}

// Parses and runs; fails the test on a parse error.
inline cScriptResult runText(const std::string& text, cRecordingHost& recorder, cScriptLimits limits = {}) {
  cProgram program;
  cScriptError error;
  if (!parseText(text, program, error)) {
    ADD_FAILURE() << formatScriptError("test.ks", error);
    // On a parse error the test is marked failed, and a default cScriptResult is returned without
    // running anything.
    return {};
  }
  return runScript(program, recorder.host(), limits);
}
