// The thin platform layer: one SDL2 window with a GL context, the message pump, the millisecond
// tick, sleeping, the executable's path and the log sink. Nothing above this layer includes SDL;
// handles cross it as opaque pointers and input crosses it as window messages with Win32-style
// meanings (virtual-key codes, packed pointer coordinates, wheel deltas of +-120).
#pragma once

#include <cstddef>
#include <cstdint>

// Message kinds, with the meanings the engine's window procedure expects.
enum MessageKind : uint32_t {
  MSG_NONE = 0,
  MSG_SIZE,         // the client area changed size
  MSG_CLOSE,        // the window is asked to close
  MSG_KEYDOWN,      // wParam = virtual-key code; lParam has kKeyWasDown set for a key-repeat
  MSG_MOUSEMOVE,    // lParam = x in the low 16 bits, y in the high 16 bits (client pixels)
  MSG_LBUTTONDOWN,  // lParam as MSG_MOUSEMOVE
  MSG_LBUTTONUP,
  MSG_RBUTTONDOWN,
  MSG_RBUTTONUP,
  MSG_MOUSEWHEEL,   // wParam high 16 bits = wheel delta, +120 forward, -120 backward
  MSG_TEXT,         // text = what the keyboard layout typed, UTF-8 (only while text input is on)
  MSG_KEYUP,        // wParam = virtual-key code
};

// In a key message's lParam: the key was already down (the keyboard repeats a held key).
constexpr uint32_t kKeyWasDown = 1u << 30;

constexpr size_t kMessageTextBytes = 32;  // a text message's bytes, terminator included

struct cMessage {
  uint32_t kind = MSG_NONE;
  uint32_t wParam = 0;
  uint32_t lParam = 0;
  char text[kMessageTextBytes] = {};  // MSG_TEXT only; always terminated
};

struct cWindowRequest {
  const char* title = "Kalvero";
  int left = 360;
  int top = 140;
  int width = 1200;
  int height = 800;
  bool fullscreen = false;
  bool multisample = true;  // ask for multisample buffers first, fall back without them
  int samples = 2;
};

struct cPlatformWindow {
  void* window = nullptr;   // the native window (also the drawable the context renders to)
  void* context = nullptr;  // the GL context, current on the calling thread after creation
  bool multisample = false; // the window got multisample buffers
};

// Starts the video subsystem. Headless uses SDL's offscreen driver (EGL, no display server).
// Returns false with a reason in platformError() when no video driver can start.
bool platformInit(bool headless);
void platformQuit();
const char* platformError();

// Creates the window and its compatibility-profile context: 24-bit colour, 8 alpha, 16 depth,
// 8 stencil, double buffered; multisampled when asked and possible.
bool createMainWindow(const cWindowRequest& request, cPlatformWindow* out);
void makeContextCurrent(void* window, void* context);  // null context: none current
void deleteContext(void* context);
void destroyWindow(void* window);
void windowClientSize(void* window, int* width, int* height);
void swapWindowBuffers(void* window);

void* glProcAddress(const char* name);
bool setSwapInterval(int interval);  // false when the driver refuses
int swapInterval();

// Takes one pending message; false when none is waiting. Events with no engine meaning are
// consumed and skipped.
bool pollMessage(cMessage* message);
// Text input (MSG_TEXT messages, and the input method of the keyboard layout) is off from start-up
// until started; stopping it drops text that has not been taken yet. The backquote key (the
// console's) starts it already when the key is read, so that keys typed right behind it keep
// their text.
void startTextInput();
void stopTextInput();
// Asks the loop to close: the next pollMessage returns MSG_CLOSE before any queued event.
void postCloseMessage();

uint32_t tickCount();  // milliseconds since start-up; wraps after 49.7 days
void sleepMilliseconds(uint32_t ms);

// Full path of the running executable; false when it cannot be found or does not fit.
bool executablePath(char* out, size_t capacity);

// One diagnostic text to stderr (unless quiet) and to the log file, if one is open.
void debugOutput(const char* text);
// One diagnostic text to the log file only, if one is open.
void logFileOutput(const char* text);
// Quiet: log lines go only to the log file. Fuzzers use it; millions of lines would slow them.
void setLogQuiet(bool quiet);
bool openLogFile(const char* path);
void closeLogFile();
