// Dispatcher kinds 50 to 53: load a file by base name (what it becomes depends on which file
// exists), create an entity by class name, delete one or all, and read engine state back. The
// record's name holds a file, class or query name; the result carries the answer. Delete-all
// lives here too: "delete all", "cleanup", a reloaded script and shutdown share it.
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

// File kinds of load, in the order they are probed.
enum class LoadedFileKind { None, Model, Image, ArbProgram, GlslShader };
LoadedFileKind probeDataFile(const cEngine& engine, const char* name);
// Why load found nothing for `name`: "no file named NAME in DIR (tried .gfx, .3ds, ...)".
std::string describeLoadMiss(const cEngine& engine, const char* name);

// Deletes every entity of every kind and every single-instance object, in the fixed order.
int deleteAllEntities();
