// The dispatcher: picks the command table of a record's kind, resolves the kind's target (an
// entity position or a single-instance slot) and runs the first command word the name contains.
// Each kind's table lives with the kind; the shared word-matching rule lives here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/engine.h"
#include "app/log.h"
#include "app/number.h"

struct cScriptRunner;

// A record's numbers: X (the index field) and A1..A4.
struct cCommandValues {
  float index = 0.0f;
  float args[4] = {};
};

// Returns 0 when the command was handled or ignored, non-zero when the kind's table has no word
// in `name`. `result` is 0 unless the command gives one. `name` must be terminated.
int dispatchCommand(cScriptRunner& runner, int kind, const char* name, const cCommandValues& values,
                    int32_t& result);

// True when `kind` is in the dispatcher's kind table.
bool isCommandKind(int kind);

using CommandDispatch = int (*)(cScriptRunner& runner, int kind, const char* name,
                                const cCommandValues& values, int32_t& result);

// A kind's command table: the words are tested in their order as substrings of the name and the
// first one found wins, so a word listed after a shorter word it contains is never selected.
// The order is the interface.
template <typename Handler>
struct cCommandWord {
  const char* word;
  Handler handler;
};

template <typename Handler, size_t N>
const cCommandWord<Handler>* findCommandWord(const cCommandWord<Handler> (&table)[N], const char* name) {
  for (const cCommandWord<Handler>& row : table) {
    if (std::strstr(name, row.word)) return &row;
  }
  return nullptr;
}

// What a kind's commands act on: the target the dispatcher resolved (entity record or
// single-instance object; null for kinds without a target) and the engine.
struct cCommandTarget {
  cEngine* engine = nullptr;
  void* entity = nullptr;
};

// A command of a kind whose commands refuse values that are not finite numbers: the handler and
// how many of A1..A4 it reads.
template <typename Entity>
struct cCheckedCommand {
  void (*run)(Entity& entity, const cCommandValues& values);
  int arguments;
};

// Runs the first word of `table` that `name` contains on the addressed entity (none: ignored).
// A NaN or infinite value among the arguments the word reads refuses the command with one log
// line naming the kind, the position and the word. Returns 1 when no word matched, else 0.
template <typename Entity, size_t N>
int runCheckedCommand(const cCommandWord<cCheckedCommand<Entity>> (&table)[N], const char* kindName,
                      const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result) {
  result = 0;
  const cCommandWord<cCheckedCommand<Entity>>* row = findCommandWord(table, name);
  if (!row) return 1;
  if (!target.entity) return 0;
  if (!allFinite(values.args, row->handler.arguments)) {
    logMessage("%s %d: \"%s\" refused: an argument is not a finite number", kindName, int(toInt(values.index)),
               row->word);
    return 0;
  }
  row->handler.run(*static_cast<Entity*>(target.entity), values);
  return 0;
}

// One kind's branch: returns 0 when a word matched, non-zero when none did.
using KindCommands = int (*)(const cCommandTarget& target, const char* name,
                             const cCommandValues& values, int32_t& result);
