/*
 * Defines the extension entry-point pointers the header declares and fills them one group at a
 * time. The same X-macro lists expand here into definitions and into name/pointer tables, so each
 * table row names a real pointer. resolveEntryPoints looks each name up through glProcAddress and
 * counts the hits; swap control is bound to two platform wrappers instead. clearEntryPoints nulls
 * every pointer.
 */
#include "render/gl_extensions.h"

#include <iterator>

#include "core/log.h"
#include "platform/platform.h"

namespace ext {

#define KALVERO_DEFINE_ENTRY_POINT(type, name) type name = nullptr;
KALVERO_BUFFER_ENTRY_POINTS(KALVERO_DEFINE_ENTRY_POINT)
KALVERO_MULTITEXTURE_ENTRY_POINTS(KALVERO_DEFINE_ENTRY_POINT)
KALVERO_PROGRAM_ENTRY_POINTS(KALVERO_DEFINE_ENTRY_POINT)
KALVERO_FRAMEBUFFER_ENTRY_POINTS(KALVERO_DEFINE_ENTRY_POINT)
KALVERO_SECONDARY_COLOR_ENTRY_POINTS(KALVERO_DEFINE_ENTRY_POINT)
#undef KALVERO_DEFINE_ENTRY_POINT

int (*wglSwapIntervalEXT)(int) = nullptr;
int (*wglGetSwapIntervalEXT)() = nullptr;

}  // namespace ext

namespace {

struct cEntryPoint {
  const char* name;
  void** pointer;
};

// #name turns the pointer's name into the string looked up, e.g. {"glGenBuffersARB",
// &ext::glGenBuffersARB}; the void** cast lets one loop store any pointer type.
#define KALVERO_ENTRY_POINT_ROW(type, name) {#name, reinterpret_cast<void**>(&ext::name)},
const cEntryPoint kBufferEntries[] = {KALVERO_BUFFER_ENTRY_POINTS(KALVERO_ENTRY_POINT_ROW)};
const cEntryPoint kMultitextureEntries[] = {KALVERO_MULTITEXTURE_ENTRY_POINTS(KALVERO_ENTRY_POINT_ROW)};
const cEntryPoint kProgramEntries[] = {KALVERO_PROGRAM_ENTRY_POINTS(KALVERO_ENTRY_POINT_ROW)};
const cEntryPoint kFramebufferEntries[] = {KALVERO_FRAMEBUFFER_ENTRY_POINTS(KALVERO_ENTRY_POINT_ROW)};
const cEntryPoint kSecondaryColorEntries[] = {
    KALVERO_SECONDARY_COLOR_ENTRY_POINTS(KALVERO_ENTRY_POINT_ROW)};
#undef KALVERO_ENTRY_POINT_ROW

int swapIntervalThroughPlatform(int interval) { return setSwapInterval(interval) ? 1 : 0; }
int swapIntervalFromPlatform() { return swapInterval(); }

// Every row is written, null included, so resolving a group again replaces old pointers; a group
// of 7 with 5 found returns 5.
template <size_t N>
int resolveTable(const cEntryPoint (&table)[N]) {
  int found = 0;
  for (const cEntryPoint& entry : table) {
    *entry.pointer = glProcAddress(entry.name);
    if (*entry.pointer) ++found;
  }
  return found;
}

template <size_t N>
void clearTable(const cEntryPoint (&table)[N]) {
  for (const cEntryPoint& entry : table) *entry.pointer = nullptr;
}

}  // namespace

int resolveEntryPoints(EntryPointGroup group) {
  switch (group) {
    case EntryPointGroup::Buffers: return resolveTable(kBufferEntries);
    case EntryPointGroup::SwapControl:
      ext::wglSwapIntervalEXT = swapIntervalThroughPlatform;
      ext::wglGetSwapIntervalEXT = swapIntervalFromPlatform;
      // Both wrappers are always assigned, without asking the driver, so the count is fixed at 2.
      return 2;
    case EntryPointGroup::Multitexture: return resolveTable(kMultitextureEntries);
    case EntryPointGroup::Programs: return resolveTable(kProgramEntries);
    case EntryPointGroup::Framebuffers: return resolveTable(kFramebufferEntries);
    case EntryPointGroup::SecondaryColor: return resolveTable(kSecondaryColorEntries);
  }
  // Reached only for a value outside the enumerators.
  return 0;
}

void clearEntryPoints() {
  clearTable(kBufferEntries);
  clearTable(kMultitextureEntries);
  clearTable(kProgramEntries);
  clearTable(kFramebufferEntries);
  clearTable(kSecondaryColorEntries);
  ext::wglSwapIntervalEXT = nullptr;
  ext::wglGetSwapIntervalEXT = nullptr;
}

void checkGlErrors([[maybe_unused]] const char* where) {
#ifdef KALVERO_GL_CHECKS
  // glGetError returns one flag per call, so it loops until GL_NO_ERROR.
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    logMessage("GL error 0x%04x after %s", unsigned(error), where);
  }
#endif
}
