// Live reload (--watch): the script given on the command line and the images, models and GPU
// programs the scene has loaded are read again when their files change on disk. A script that
// parses replaces the scene (its runner stops, "delete all", the font comes back, the new text
// runs from the start); one that does not leaves the scene running and shows its error until the
// next good save, as does a run-time error of the script that runs. Images go back into their
// texture entries (a cube map's face brings back the whole map), models into their objects, GPU
// programs into the GL names the objects hold (a program that does not compile keeps its old code
// and shows its error like a script does). The file watching itself is file_watch.h; this file
// decides what a change means.
#pragma once

#include <cstdint>

#include "core/engine.h"
#include "script/script_thread.h"

// Starts watching the script (null or "" for none: then only data files are watched) and every
// data directory. False with one log line when the kernel gives no notification queue.
bool startLiveReload(const cEngine& engine, const char* scriptPath, const cScriptReloadHooks& hooks);
void stopLiveReload();

// The main loop's call once per pass: applies the changes the kernel has reported since the last
// call. Reads without waiting; does nothing when live reload is off. Returns the number of
// scripts, textures and objects reloaded.
int stepLiveReload(cEngine& engine);

// The error of the last script save that did not parse, else the run-time error the running script
// met ("FILE:LINE: message"); "" when the last save was good and has met none.
const char* liveReloadError();
// The error of the last program file save that did not compile or link, "PATH: message" with the
// driver's first line; "" once a save of that program compiles again.
const char* liveReloadProgramError();
// Draws those errors at the bottom of the view (nothing when there are none).
void drawLiveReloadError(cEngine& engine);
