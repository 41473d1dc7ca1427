// Watching directories for files that were written or moved into place, through the kernel's
// inotify queue. The watch knows directories only; which names matter is the caller's filter,
// so that an editor that saves by writing a new file and renaming it over the old one is seen
// as well as one that writes in place. Nothing here allocates after openFileWatch.
#pragma once

#include <cstdint>

constexpr int kMaxWatchedDirectories = 4;
constexpr int kFileWatchBufferBytes = 8192;

struct cFileWatch {
  int fd = -1;                                   // inotify descriptor, non-blocking; -1 = closed
  int watches[kMaxWatchedDirectories] = {};      // watch descriptor of each directory
  int directoryCount = 0;
  alignas(8) char buffer[kFileWatchBufferBytes] = {};  // events as the kernel queues them
};

// False with one log line when the kernel refuses a queue.
bool openFileWatch(cFileWatch& watch);
void closeFileWatch(cFileWatch& watch);

// Starts watching `dir` (a path; "" means the current directory). Returns the directory's index
// for readFileChanges, the same index again for a directory already watched, or -1 with one log
// line when it cannot be watched.
int watchDirectory(cFileWatch& watch, const char* dir);

// Reads what has been queued without waiting and calls changed(context, directory, name) for
// every file closed after writing or moved into a watched directory, in the order the kernel saw
// them. Returns how many it reported; a full queue (changes lost) is logged once per overflow.
int readFileChanges(cFileWatch& watch, void (*changed)(void* context, int directory, const char* name),
                    void* context);
