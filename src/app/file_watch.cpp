// inotify behind the watch record: one non-blocking descriptor, one watch per directory, events
// read into the record's own buffer and handed out one name at a time.
#include "app/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"

namespace {

// Written in place (closed after writing) or renamed into the directory.
constexpr uint32_t kChangeEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

int directoryIndex(const cFileWatch& watch, int descriptor) {
  for (int i = 0; i < watch.directoryCount; ++i) {
    if (watch.watches[i] == descriptor) return i;
  }
  return -1;
}

}  // namespace

bool openFileWatch(cFileWatch& watch) {
  closeFileWatch(watch);
  watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.fd < 0) {
    logMessage("watch: the kernel gives no file notification queue (%s)", std::strerror(errno));
    return false;
  }
  return true;
}

void closeFileWatch(cFileWatch& watch) {
  if (watch.fd >= 0) ::close(watch.fd);  // removes every watch with it
  watch.fd = -1;
  watch.directoryCount = 0;
}

int watchDirectory(cFileWatch& watch, const char* dir) {
  if (watch.fd < 0) return -1;
  const char* path = dir && *dir ? dir : ".";
  const int descriptor = inotify_add_watch(watch.fd, path, kChangeEvents | IN_ONLYDIR);
  if (descriptor < 0) {
    logMessage("watch: cannot watch the directory %s (%s)", path, std::strerror(errno));
    return -1;
  }
  const int known = directoryIndex(watch, descriptor);
  if (known >= 0) return known;
  if (watch.directoryCount == kMaxWatchedDirectories) {
    inotify_rm_watch(watch.fd, descriptor);
    logMessage("watch: cannot watch the directory %s (at most %d directories)", path, kMaxWatchedDirectories);
    return -1;
  }
  watch.watches[watch.directoryCount] = descriptor;
  return watch.directoryCount++;
}

int readFileChanges(cFileWatch& watch, void (*changed)(void* context, int directory, const char* name),
                    void* context) {
  if (watch.fd < 0) return 0;
  int reported = 0;
  for (;;) {
    const ssize_t got = ::read(watch.fd, watch.buffer, sizeof watch.buffer);
    if (got <= 0) return reported;  // EAGAIN: nothing more queued
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, watch.buffer + at, sizeof event);
      const char* name = watch.buffer + at + sizeof event;
      at += ssize_t(sizeof event) + ssize_t(event.len);
      if (at > got) break;  // the kernel hands out whole events; never read past what came
      if (event.mask & IN_Q_OVERFLOW) {
        logMessage("watch: too many changes at once, some were missed: save the file again");
        continue;
      }
      const int directory = directoryIndex(watch, event.wd);
      // The name is padded with zeros to its length, which includes at least one.
      if (directory < 0 || event.len == 0 || name[event.len - 1] != '\0' || !(event.mask & kChangeEvents)) continue;
      changed(context, directory, name);
      ++reported;
    }
  }
}
