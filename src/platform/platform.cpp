// SDL2 implementation of the platform layer. It owns the SDL video subsystem and the log file;
// it knows nothing about the engine's state.
#include "platform/platform.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#if defined(KALVERO_PIN_LIBRARIES)
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

std::FILE* logFile = nullptr;
bool logQuiet = false;
std::mutex logMutex;  // the script thread logs too
char lastError[256] = "";
// A close the engine posted (the quit key). It is kept here, not pushed into SDL's queue: an event
// pushed while SDL_PollEvent drains a pumped batch lands behind the batch's end marker, so the
// loop saw "no message", drew one more whole frame (a second and more on a software renderer)
// and only then closed.
std::atomic<bool> closePosted{false};

void rememberError(const char* what) {
  std::snprintf(lastError, sizeof lastError, "%s: %s", what, SDL_GetError());
}

void setPixelFormatAttributes(bool multisample, int samples) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? samples : 0);
}

#if defined(KALVERO_PIN_LIBRARIES)
// The GL driver is unloaded at exit, before the sanitizers' last checks run; its own leftovers
// and threads would then show as unnamed frames that no suppression can match. Pinning every
// loaded library keeps the names, so the checkers report only what is ours.
void pinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void pinLoadedLibraries() {}
#endif

bool tryCreateWindow(const cWindowRequest& request, bool multisample, cPlatformWindow* out) {
  setPixelFormatAttributes(multisample, request.samples);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (request.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(request.title, request.left, request.top, request.width,
                                        request.height, flags);
  if (!window) {
    rememberError("cannot create the window");
    return false;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    rememberError("cannot create the GL context");
    SDL_DestroyWindow(window);
    return false;
  }
  pinLoadedLibraries();
  out->window = window;
  out->context = context;
  out->multisample = multisample;
  return true;
}

// Virtual-key codes as the engine's key bindings and "keystate" know them: letters their
// upper-case ASCII, digits their ASCII, the rest from the table below. The punctuation rows are
// the codes of a US layout, which is what SDL's key symbols name.
struct cKeyCode {
  SDL_Keycode key;
  uint32_t code;
};

constexpr cKeyCode kVirtualKeys[] = {
    {SDLK_BACKSPACE, 8},      {SDLK_TAB, 9},           {SDLK_CLEAR, 12},        {SDLK_RETURN, 13},
    {SDLK_LSHIFT, 16},        {SDLK_RSHIFT, 16},       {SDLK_LCTRL, 17},        {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},          {SDLK_RALT, 18},         {SDLK_PAUSE, 19},        {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, 27},        {SDLK_SPACE, 32},        {SDLK_PAGEUP, 33},       {SDLK_PAGEDOWN, 34},
    {SDLK_END, 35},           {SDLK_HOME, 36},         {SDLK_LEFT, 37},         {SDLK_UP, 38},
    {SDLK_RIGHT, 39},         {SDLK_DOWN, 40},         {SDLK_SELECT, 41},       {SDLK_EXECUTE, 43},
    {SDLK_PRINTSCREEN, 44},   {SDLK_INSERT, 45},       {SDLK_DELETE, 46},       {SDLK_HELP, 47},
    {SDLK_LGUI, 91},          {SDLK_RGUI, 92},         {SDLK_APPLICATION, 93},  {SDLK_SLEEP, 95},
    {SDLK_KP_0, 96},          {SDLK_KP_1, 97},         {SDLK_KP_2, 98},         {SDLK_KP_3, 99},
    {SDLK_KP_4, 100},         {SDLK_KP_5, 101},        {SDLK_KP_6, 102},        {SDLK_KP_7, 103},
    {SDLK_KP_8, 104},         {SDLK_KP_9, 105},        {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},
    {SDLK_KP_ENTER, 13},      {SDLK_KP_MINUS, 109},    {SDLK_KP_PERIOD, 110},   {SDLK_KP_DIVIDE, 111},
    {SDLK_F1, 112},           {SDLK_F2, 113},          {SDLK_F3, 114},          {SDLK_F4, 115},
    {SDLK_F5, 116},           {SDLK_F6, 117},          {SDLK_F7, 118},          {SDLK_F8, 119},
    {SDLK_F9, 120},           {SDLK_F10, 121},         {SDLK_F11, 122},         {SDLK_F12, 123},
    {SDLK_F13, 124},          {SDLK_F14, 125},         {SDLK_F15, 126},         {SDLK_F16, 127},
    {SDLK_F17, 128},          {SDLK_F18, 129},         {SDLK_F19, 130},         {SDLK_F20, 131},
    {SDLK_F21, 132},          {SDLK_F22, 133},         {SDLK_F23, 134},         {SDLK_F24, 135},
    {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},  {SDLK_AC_BACK, 166},     {SDLK_AC_FORWARD, 167},
    {SDLK_AC_REFRESH, 168},   {SDLK_AC_STOP, 169},     {SDLK_AC_SEARCH, 170},   {SDLK_AC_BOOKMARKS, 171},
    {SDLK_AC_HOME, 172},      {SDLK_MUTE, 173},        {SDLK_VOLUMEDOWN, 174},  {SDLK_VOLUMEUP, 175},
    {SDLK_AUDIONEXT, 176},    {SDLK_AUDIOPREV, 177},   {SDLK_AUDIOSTOP, 178},   {SDLK_AUDIOPLAY, 179},
    {SDLK_MAIL, 180},         {SDLK_MEDIASELECT, 181}, {SDLK_SEMICOLON, 186},   {SDLK_EQUALS, 187},
    {SDLK_COMMA, 188},        {SDLK_MINUS, 189},       {SDLK_PERIOD, 190},      {SDLK_SLASH, 191},
    {SDLK_BACKQUOTE, 192},    {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220},   {SDLK_RIGHTBRACKET, 221},
    {SDLK_QUOTE, 222},
};

constexpr uint32_t kBackquoteKey = 192;

uint32_t virtualKey(SDL_Keycode key) {
  if (key >= 'a' && key <= 'z') return uint32_t(key - 'a' + 'A');
  if (key >= '0' && key <= '9') return uint32_t(key);
  for (const cKeyCode& row : kVirtualKeys) {
    if (row.key == key) return row.code;
  }
  return 0;
}

uint32_t packPoint(int x, int y) {
  return (uint32_t(uint16_t(y)) << 16) | uint16_t(x);
}

// SDL decides whether a key press carries text when it reads the press from the window system,
// which it does for every press waiting at once. The console opens on the backquote, but only
// when the engine handles that message, after the whole batch has been read: what was typed
// right behind the backquote would arrive without its text. So text input starts the moment the
// backquote is read, and the console stops it again when it closes.
int startTextOnConsoleKey(void*, SDL_Event* event) {
  if (event->type == SDL_KEYDOWN && !SDL_IsTextInputActive() &&
      (event->key.keysym.scancode == SDL_SCANCODE_GRAVE || event->key.keysym.sym == SDLK_BACKQUOTE)) {
    SDL_StartTextInput();
  }
  return 1;
}

bool translateEvent(const SDL_Event& event, cMessage* message) {
  *message = cMessage{};
  switch (event.type) {
    case SDL_QUIT:
      message->kind = MSG_CLOSE;
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        message->kind = MSG_CLOSE;
        return true;
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        message->kind = MSG_SIZE;
        message->lParam = packPoint(event.window.data1, event.window.data2);
        return true;
      }
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint32_t vk = virtualKey(event.key.keysym.sym);
      // The key below Escape is the backquote key whatever the layout prints on it.
      if (event.key.keysym.scancode == SDL_SCANCODE_GRAVE) vk = kBackquoteKey;
      if (vk == 0) return false;
      message->kind = event.type == SDL_KEYDOWN ? MSG_KEYDOWN : MSG_KEYUP;
      message->wParam = vk;
      message->lParam = event.key.repeat ? kKeyWasDown : 0;
      return true;
    }
    case SDL_TEXTINPUT:
      if (event.text.text[0] == '\0') return false;
      message->kind = MSG_TEXT;
      static_assert(sizeof event.text.text == kMessageTextBytes, "SDL's text fits a message whole");
      std::memcpy(message->text, event.text.text, kMessageTextBytes - 1);
      return true;
    case SDL_MOUSEMOTION:
      message->kind = MSG_MOUSEMOVE;
      message->lParam = packPoint(event.motion.x, event.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (event.button.button == SDL_BUTTON_LEFT) {
        message->kind = down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP;
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        message->kind = down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP;
      } else {
        return false;
      }
      message->lParam = packPoint(event.button.x, event.button.y);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      int y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (y == 0) return false;
      message->kind = MSG_MOUSEWHEEL;
      message->wParam = uint32_t(uint16_t(int16_t(y > 0 ? 120 : -120))) << 16;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool platformInit(bool headless) {
  closePosted.store(false, std::memory_order_relaxed);
  if (!headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::snprintf(lastError, sizeof lastError, "no display (use --headless to run without one)");
    return false;
  }
  if (headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    rememberError(headless ? "cannot start the offscreen video driver"
                           : "no display (use --headless to run without one)");
    return false;
  }
  // SDL falls back to its offscreen driver when no display answers; a windowed run must not.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!headless && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
    std::snprintf(lastError, sizeof lastError, "no display (use --headless to run without one)");
    SDL_Quit();
    return false;
  }
  // SDL starts with text input on; the engine turns it on only while something takes text.
  SDL_StopTextInput();
  SDL_DelEventWatch(startTextOnConsoleKey, nullptr);  // platformInit may run more than once
  SDL_AddEventWatch(startTextOnConsoleKey, nullptr);
  return true;
}

void platformQuit() { SDL_Quit(); }

const char* platformError() { return lastError; }

bool createMainWindow(const cWindowRequest& request, cPlatformWindow* out) {
  *out = cPlatformWindow{};
  if (request.multisample && tryCreateWindow(request, true, out)) return true;
  return tryCreateWindow(request, false, out);
}

void makeContextCurrent(void* window, void* context) {
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context));
}

void deleteContext(void* context) {
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void destroyWindow(void* window) {
  if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

void windowClientSize(void* window, int* width, int* height) {
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), width, height);
}

void swapWindowBuffers(void* window) { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window)); }

void* glProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

bool setSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

int swapInterval() { return SDL_GL_GetSwapInterval(); }

bool pollMessage(cMessage* message) {
  if (closePosted.exchange(false, std::memory_order_acq_rel)) {
    *message = cMessage{};
    message->kind = MSG_CLOSE;
    return true;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (translateEvent(event, message)) return true;
  }
  return false;
}

void startTextInput() { SDL_StartTextInput(); }

void stopTextInput() { SDL_StopTextInput(); }

void postCloseMessage() { closePosted.store(true, std::memory_order_release); }

uint32_t tickCount() { return SDL_GetTicks(); }

void sleepMilliseconds(uint32_t ms) { SDL_Delay(ms); }

bool executablePath(char* out, size_t capacity) {
  if (capacity == 0) return false;
  ssize_t n = readlink("/proc/self/exe", out, capacity - 1);
  if (n <= 0 || size_t(n) >= capacity - 1) {
    out[0] = '\0';
    return false;
  }
  out[n] = '\0';
  return true;
}

void debugOutput(const char* text) {
  std::lock_guard<std::mutex> lock(logMutex);
  if (!logQuiet) std::fputs(text, stderr);
  if (logFile) {
    std::fputs(text, logFile);
    std::fflush(logFile);
  }
}

void logFileOutput(const char* text) {
  std::lock_guard<std::mutex> lock(logMutex);
  if (logFile) {
    std::fputs(text, logFile);
    std::fflush(logFile);
  }
}

void setLogQuiet(bool quiet) {
  std::lock_guard<std::mutex> lock(logMutex);
  logQuiet = quiet;
}

bool openLogFile(const char* path) {
  std::lock_guard<std::mutex> lock(logMutex);
  if (logFile) std::fclose(logFile);
  logFile = std::fopen(path, "w");
  return logFile != nullptr;
}

void closeLogFile() {
  std::lock_guard<std::mutex> lock(logMutex);
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
}
