// Synthetic input for the GL tests: SDL events pushed into the real queue and pumped through the
// platform's message translation into the engine's window procedure, as the main loop does.
#pragma once

#include <SDL2/SDL.h>

#include "app/input.h"
#include "platform/platform.h"

// A key going down (a press, or with `repeat` the keyboard repeating a held key) or up.
inline void pushKey(SDL_Keycode key, Uint32 type = SDL_KEYDOWN, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.sym = key;
  event.key.repeat = repeat ? 1 : 0;
  SDL_PushEvent(&event);
}

inline void pushButton(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.button = button;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

inline void pushMotion(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
}

inline void pushWheel(int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = y;
  SDL_PushEvent(&event);
}

// Feeds every pending message to the window procedure, in one poll cycle as the main loop does:
// a close posted while handling (Escape) must arrive in the same cycle.
inline int pumpMessages() {
  int handled = 0;
  cMessage message;
  while (pollMessage(&message)) {
    windowProcedure(message);
    ++handled;
  }
  return handled;
}
