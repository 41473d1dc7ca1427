// What every kind's command table is made of: the numbers a record carries, the word rows
// matched in order, the target a command acts on, and the check that refuses non-finite
// numbers. The kinds' headers take these values; the dispatcher that picks a table is
// commands/dispatcher.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "core/number.h"

// A record's numbers: X (the index field) and A1..A4.
struct cCommandValues {
  float index = 0.0f;
  float args[4] = {};
};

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

// A kind's command words in table order, read without the handlers: what the script's parser
// checks a written word against before anything is sent. A view into the table itself.
struct cCommandWordList {
  const char* const* first = nullptr;  // the first row's word
  size_t stride = 0;                   // bytes from one row to the next
  size_t count = 0;

  const char* word(size_t i) const {
    return *reinterpret_cast<const char* const*>(reinterpret_cast<const char*>(first) + i * stride);
  }
};

template <typename Handler, size_t N>
cCommandWordList commandWordList(const cCommandWord<Handler> (&table)[N]) {
  return cCommandWordList{&table[0].word, sizeof table[0], N};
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
