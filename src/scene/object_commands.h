// Dispatcher kind 1: the commands that change one scene object (activation, transform, render
// switches, materials and textures, programs, vertex edits, the deformer's range).
#pragma once

#include "core/command_table.h"

// target.entity is the addressed cObject.
int objectCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
cCommandWordList objectCommandWords();  // the table's words in order
