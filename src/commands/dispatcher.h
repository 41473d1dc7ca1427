// The dispatcher: picks the command table of a record's kind, resolves the kind's target (an
// entity position or a single-instance slot) and runs the first command word the name contains.
// Each kind's table lives with the kind; the word-matching rule they share is core/command_table.h.
#pragma once

#include <cstdint>

#include "core/command_table.h"

struct cScriptRunner;

// Returns 0 when the command was handled or ignored, non-zero when the kind's table has no word
// in `name`. `result` is 0 unless the command gives one. `name` must be terminated.
int dispatchCommand(cScriptRunner& runner, int kind, const char* name, const cCommandValues& values,
                    int32_t& result);

// True when `kind` is in the dispatcher's kind table.
bool isCommandKind(int kind);

using CommandDispatch = int (*)(cScriptRunner& runner, int kind, const char* name,
                                const cCommandValues& values, int32_t& result);
