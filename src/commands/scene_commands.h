// Dispatcher kind 0: the commands that act on the engine as a whole (main loop, projection, fog,
// clear colour, fade, drawing-area size, pacing, camera, program binding). They have no target;
// X is the record's index value.
#pragma once

#include <cstdint>

#include "commands/dispatcher.h"

int sceneCommands(const cCommandTarget& target, const char* name, const cCommandValues& values,
                  int32_t& result);
cCommandWordList sceneCommandWords();  // the table's words in order
