// Dispatcher kinds 50 to 53: load a file by base name (what it becomes depends on which file
// exists), create an entity by class name, delete one or all, and read engine state back. The
// record's name holds a file, class or query name; the result carries the answer. Delete-all
// lives here too: a reloaded script and shutdown delete the script runner with the rest, while
// "delete all" and "cleanup" keep the runner of the script that sent them.
#pragma once

#include <string>

#include "commands/dispatcher.h"

int loadCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
int deleteCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
int newCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
int statusCommands(const cCommandTarget& target, const char* name, const cCommandValues& values, int32_t& result);
// The words of the new, delete and status tables, in order.
cCommandWordList newClassWords();
cCommandWordList deleteClassWords();
cCommandWordList statusQueryWords();

// What load gives for a name with none of its files: never a valid object, texture or program.
constexpr int32_t kLoadNotFound = -1;

// File kinds of load, in the order they are probed.
enum class LoadedFileKind { None, Model, Image, ArbProgram, GlslShader };
LoadedFileKind probeDataFile(const cEngine& engine, const char* name);
// Why load found nothing for `name`: "no file named NAME in DIR (tried .gfx, .3ds, ...)".
std::string describeLoadMiss(const cEngine& engine, const char* name);

// Deletes every entity of every kind and every single-instance object, in the fixed order.
int deleteAllEntities();
// The same, except the script runner: a script that empties its scene goes on with its next
// statement.
int deleteSceneEntities();
