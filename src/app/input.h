// The window procedure: window messages from the platform become camera motion, toggles and
// the engine's reaction to resizing and closing.
#pragma once

#include <cstdint>

#include "core/engine.h"
#include "platform/platform.h"

// Handles one message; returns 1 for a close message, else 0 (nothing else needs a result).
int windowProcedure(const cMessage& message);

void handleKey(cEngine& engine, int32_t key);
// Once a frame: walking and turning keys held down move the camera for the engine time `now`
// has reached since their last move (after a short delay from the press).
void walkHeldKeys(cEngine& engine, uint32_t now);
// Forgets every held key (input switched off, a test).
void releaseAllHeldKeys();
void handleDrag(cEngine& engine);
