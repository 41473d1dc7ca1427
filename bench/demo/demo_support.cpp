/*
 * Counts allocations made through the replaced global operator new, and supplies the clock
 * reading, seeded demo options and swap-interval-free engine start the frame benchmarks share.
 */
#include "demo_support.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/startup.h"
#include "platform/platform.h"
#include "render/gl_extensions.h"

std::atomic<uint64_t> gAllocations{0};

void* operator new(size_t size) {
  // Relaxed ordering suffices because only before-and-after totals are compared.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request asks malloc for one byte, so a distinct pointer is still returned.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Frees with free because the new above allocates with malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

double secondsOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  // For example, 2 s and 500000000 ns give 2.5.
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

cStartupOptions seededDemoOptions() {
  cStartupOptions options;
  options.demo = true;
  options.seeded = true;
  options.seed = 3;
  return options;
}

bool startBenchEngine(const char* program, const cStartupOptions& options) {
  if (!startupEngine(options)) {
    std::fprintf(stderr, "%s: start-up failed: %s\n", program, platformError());
    // Shuts down even after a failed start-up, before reporting false.
    shutdownEngine();
    return false;
  }
  if (ext::wglSwapIntervalEXT) ext::wglSwapIntervalEXT(0);
  return true;
}
