#include "render/frame_recorder.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/data_paths.h"
#include "core/log.h"
#include "core/progress_line.h"
#include "platform/platform.h"
#include "render/gl_extensions.h"
#include "render/png_encoder.h"

extern char** environ;

namespace {

// Frames waiting for the worker at most: enough to ride out one slow file write, small enough
// that a recording at 1200x800 holds about 11 MB.
constexpr int kQueueSlots = 3;
constexpr int kBytesPerPixel = 4;  // BGRA, as the driver keeps the window
constexpr int kDirectoryNumberWidth = 5;
// How often a wait on the encoder looks up: whether the user asked to stop, whether it stalled.
constexpr int kWaitSliceMs = 100;

struct cSlot {
  std::vector<uint8_t> pixels;  // BGRA rows, bottom row first
  int32_t number = 0;           // frame number, from 1
};

struct cRecorder {
  cRecordTarget target;
  cRecordSettings settings;
  size_t frameBytes = 0;
  // Read-back: two pack buffers taking turns; none when the driver has no buffer objects.
  GLuint packBuffers[2] = {};
  bool usePackBuffers = false;
  int pendingBuffer = -1;          // pack buffer holding a frame not handed over yet; -1 = none
  int32_t framesRead = 0;
  bool sizeChangeLogged = false;
  // The queue: slots [head, head + filled) wait for the worker, in frame order.
  std::mutex mutex;
  std::condition_variable changed;
  cSlot slots[kQueueSlots];
  int head = 0;
  int filled = 0;
  bool closing = false;            // no more frames: the worker ends once the queue is empty
  std::atomic<bool> failed{false};
  std::atomic<bool> stopRequested{false};  // the user ended the run while the loop waited on the encoder
  std::string failure;             // the first failure's reason; set once, under the mutex
  bool failureLogged = false;      // loop thread only
  std::atomic<int32_t> written{0};
  bool workerDone = false;         // under the mutex: the worker has returned
  std::thread worker;
  // The worker's own: the encoder and the name of the file being written.
  cPngEncoder png;
  std::string fileName;
  // Video: the encoder process and the write end of its standard input.
  pid_t encoder = -1;
  int pipeFd = -1;
  int messagesFd = -1;             // the read end of the encoder's stderr (non-blocking)
  char firstMessage[200] = {};     // the first line the encoder wrote: the cause of its failure
  size_t messageLength = 0;
  bool messageComplete = false;
  cProgressLine progress;
};

std::unique_ptr<cRecorder> gRecorder;

bool endsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isWritableDirectory(const std::string& dir) {
  return isDirectory(dir) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Splits a numbered file pattern at its one "%d" (with an optional 0 flag and width); "%%" is a
// literal percent sign. Anything else after a '%' is refused: the pattern is never handed to
// printf.
bool parsePattern(const std::string& pattern, cRecordTarget& out, std::string& error) {
  std::string prefix, suffix;
  bool haveNumber = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    std::string& part = haveNumber ? suffix : prefix;
    if (pattern[i] != '%') {
      part += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      part += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    const bool zero = j < pattern.size() && pattern[j] == '0';
    if (zero) ++j;
    int width = 0;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 100) width = width * 10 + (pattern[j++] - '0');
    if (j >= pattern.size() || pattern[j] != 'd' || haveNumber || width > 9) {
      error = "a pattern holds one %d (such as %05d) and no other % but %%";
      return false;
    }
    haveNumber = true;
    out.zeroPadded = zero;
    out.numberWidth = width;
    i = j;
  }
  if (!haveNumber) {
    error = "a pattern holds one %d (such as %05d) and no other % but %%";
    return false;
  }
  out.namePrefix = prefix;
  out.nameSuffix = suffix;
  return true;
}

std::string failureText(const std::string& path, const std::string& cause) {
  return "--record " + path + ": " + cause;
}

// Writes all of `bytes` to `path`, replacing it; false with the system's reason.
bool writeWholeFile(const std::string& path, const uint8_t* bytes, size_t size, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + path + ": " + std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      return false;
    }
    done += size_t(n);
  }
  if (::close(fd) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Reads what the encoder has written to its stderr so far, keeping only its first line. Called
// after every frame, so that a chatty encoder never blocks on a full pipe.
void drainEncoderMessages(cRecorder& recorder) {
  char chunk[512];
  for (;;) {
    const ssize_t n = recorder.messagesFd < 0 ? 0 : ::read(recorder.messagesFd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n && !recorder.messageComplete; ++i) {
      if (chunk[i] == '\n' || chunk[i] == '\r') {
        recorder.messageComplete = recorder.messageLength > 0;
      } else if (recorder.messageLength + 1 < sizeof recorder.firstMessage) {
        recorder.firstMessage[recorder.messageLength++] = chunk[i];
      }
    }
  }
}

// What the encoder said, as the end of a failure's line; empty when it said nothing.
std::string encoderMessage(cRecorder& recorder) {
  drainEncoderMessages(recorder);
  if (recorder.messageLength == 0) return "";
  return ": " + std::string(recorder.firstMessage, recorder.messageLength);
}

// "exit code N" or "killed by signal N" for a reaped child's status.
std::string exitText(int status) {
  char text[48];
  if (WIFEXITED(status)) {
    std::snprintf(text, sizeof text, "exit code %d", WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    std::snprintf(text, sizeof text, "killed by signal %d", WTERMSIG(status));
  } else {
    std::snprintf(text, sizeof text, "status %d", status);
  }
  return text;
}

// Asks the loop's keep-waiting hook (it handles the window's messages) whether to go on; a "no"
// makes the worker give up its write at once.
void askToKeepWaiting(cRecorder& recorder) {
  if (recorder.settings.keepWaiting && !recorder.settings.keepWaiting()) recorder.stopRequested.store(true);
}

// The encoder's exit status once it has ended, waiting at most `limitMs`; -1 (and the encoder
// still running) when it has not.
int reapEncoderWithin(cRecorder& recorder, int limitMs) {
  for (int waited = 0;; waited += kWaitSliceMs) {
    int status = 0;
    const pid_t done = ::waitpid(recorder.encoder, &status, WNOHANG);
    if (done == recorder.encoder) {
      recorder.encoder = -1;
      return status;
    }
    if (done < 0 && errno != EINTR) {
      recorder.encoder = -1;
      return 0;
    }
    askToKeepWaiting(recorder);
    if (waited >= limitMs || recorder.stopRequested.load()) return -1;
    sleepMilliseconds(kWaitSliceMs);
  }
}

int reapEncoder(cRecorder& recorder) {
  int status = 0;
  while (::waitpid(recorder.encoder, &status, 0) < 0 && errno == EINTR) {
  }
  recorder.encoder = -1;
  return status;
}

std::string stallText(int seconds) {
  return "ffmpeg took no frame data for " + std::to_string(seconds) + " s (a stuck encoder); stopped";
}

// Waits until the encoder's pipe takes data. False with the reason once the encoder has taken
// nothing for the stall limit, or the user asked to stop: a stuck encoder never holds the run.
bool waitForPipeRoom(cRecorder& recorder, std::string& error) {
  const int stallMs = recorder.settings.stallSeconds * 1000;
  for (int waited = 0;; waited += kWaitSliceMs) {
    if (recorder.stopRequested.load()) {
      error = "stopped while ffmpeg took no frame data";
      return false;
    }
    if (waited >= stallMs) {
      error = stallText(recorder.settings.stallSeconds);
      return false;
    }
    pollfd room{recorder.pipeFd, POLLOUT, 0};
    const int ready = ::poll(&room, 1, kWaitSliceMs);
    if (ready > 0) return true;  // room, or an error the next write reports
  }
}

bool writeVideoFrame(cRecorder& recorder, const cSlot& slot, std::string& error) {
  size_t done = 0;
  while (done < recorder.frameBytes) {
    const ssize_t n = ::write(recorder.pipeFd, slot.pixels.data() + done, recorder.frameBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!waitForPipeRoom(recorder, error)) return false;
      continue;
    }
    if (n <= 0) {
      const int cause = n < 0 ? errno : EIO;
      if (cause != EPIPE) {
        error = std::string("cannot write to ffmpeg: ") + std::strerror(cause);
        return false;
      }
      const std::string status = exitText(reapEncoder(recorder));
      const int32_t written = recorder.written.load();
      error = "ffmpeg ended after " + std::to_string(written) + (written == 1 ? " frame (" : " frames (") + status +
              ")" + encoderMessage(recorder);
      return false;
    }
    done += size_t(n);
  }
  drainEncoderMessages(recorder);
  return true;
}

bool writeFrame(cRecorder& recorder, const cSlot& slot, std::string& error) {
  if (recorder.target.kind == eRecordKind::Video) return writeVideoFrame(recorder, slot, error);
  if (!encodeBgraFrame(recorder.png, slot.pixels.data())) {
    error = "cannot compress frame " + std::to_string(slot.number);
    return false;
  }
  recordFileName(recorder.target, slot.number, recorder.fileName);
  return writeWholeFile(recorder.fileName, recorder.png.bytes.data(), recorder.png.size, error);
}

void fail(cRecorder& recorder, const std::string& cause) {
  std::lock_guard<std::mutex> lock(recorder.mutex);
  if (recorder.failed.load()) return;
  recorder.failure = failureText(recorder.target.path, cause);
  recorder.failed.store(true);
}

// After a failure the worker still empties the queue, writing nothing, so that the loop never
// waits for it forever.
void workerLoop(cRecorder& recorder) {
  for (;;) {
    cSlot* slot = nullptr;
    {
      std::unique_lock<std::mutex> lock(recorder.mutex);
      recorder.changed.wait(lock, [&] { return recorder.filled > 0 || recorder.closing; });
      if (recorder.filled == 0) {
        recorder.workerDone = true;
        recorder.changed.notify_all();
        return;
      }
      slot = &recorder.slots[recorder.head];
    }
    if (!recorder.failed.load()) {
      std::string error;
      if (writeFrame(recorder, *slot, error)) {
        recorder.written.fetch_add(1);
      } else {
        fail(recorder, error);
      }
    }
    {
      std::lock_guard<std::mutex> lock(recorder.mutex);
      recorder.head = (recorder.head + 1) % kQueueSlots;
      recorder.filled -= 1;
    }
    recorder.changed.notify_all();
  }
}

// The slot after the waiting ones, once there is one; null when the recording has failed. The
// worker ends every write within the stall limit, so the wait is bounded; meanwhile the window's
// messages are handled, so Escape, closing the window and Ctrl-C still end the run.
template <typename Ready>
void waitAskingToKeepWaiting(cRecorder& recorder, std::unique_lock<std::mutex>& lock, Ready ready) {
  while (!recorder.changed.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), ready)) {
    lock.unlock();
    askToKeepWaiting(recorder);
    lock.lock();
  }
}

cSlot* waitForFreeSlot(cRecorder& recorder) {
  std::unique_lock<std::mutex> lock(recorder.mutex);
  waitAskingToKeepWaiting(recorder, lock, [&] { return recorder.filled < kQueueSlots || recorder.failed.load(); });
  if (recorder.failed.load()) return nullptr;
  return &recorder.slots[(recorder.head + recorder.filled) % kQueueSlots];
}

void queueSlot(cRecorder& recorder) {
  {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.filled += 1;
  }
  recorder.changed.notify_all();
}

// Copies the frame held by pack buffer `index` into the queue.
void handOverPackBuffer(cRecorder& recorder, int index, int32_t number) {
  cSlot* slot = waitForFreeSlot(recorder);
  if (!slot) return;
  ext::glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, recorder.packBuffers[index]);
  const void* pixels = ext::glMapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_ONLY_ARB);
  if (pixels) {
    std::memcpy(slot->pixels.data(), pixels, recorder.frameBytes);
    ext::glUnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);
  }
  ext::glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
  if (!pixels) {
    fail(recorder, "cannot map the read-back buffer of frame " + std::to_string(number));
    return;
  }
  slot->number = number;
  queueSlot(recorder);
}

void handOverPendingFrame(cRecorder& recorder) {
  if (recorder.pendingBuffer < 0) return;
  handOverPackBuffer(recorder, recorder.pendingBuffer, recorder.framesRead);
  recorder.pendingBuffer = -1;
}

// The frame is read at the recorded size from the lower-left corner; a window that has shrunk
// since the start leaves the rest of the frame as it was.
void readPresentedFrame(cRecorder& recorder, const cEngine& engine) {
  const int width = std::min(int(engine.viewWidth), recorder.settings.width);
  const int height = std::min(int(engine.viewHeight), recorder.settings.height);
  if ((engine.viewWidth != recorder.settings.width || engine.viewHeight != recorder.settings.height) &&
      !recorder.sizeChangeLogged) {
    logMessage("--record %s: the window is now %dx%d; the recording stays %dx%d", recorder.target.path.c_str(),
               engine.viewWidth, engine.viewHeight, recorder.settings.width, recorder.settings.height);
    recorder.sizeChangeLogged = true;
  }
  if (width <= 0 || height <= 0) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, recorder.settings.width);
  glReadBuffer(GL_BACK);
  if (!recorder.usePackBuffers) {
    if (cSlot* slot = waitForFreeSlot(recorder)) {
      glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, slot->pixels.data());
      slot->number = ++recorder.framesRead;
      queueSlot(recorder);
    }
  } else {
    // Read this frame into the buffer that is free, then hand over the one read a frame ago:
    // by now its transfer has had a whole frame to finish.
    const int current = recorder.pendingBuffer == 0 ? 1 : 0;
    ext::glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, recorder.packBuffers[current]);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    ext::glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    handOverPendingFrame(recorder);
    recorder.pendingBuffer = current;
    recorder.framesRead += 1;
  }
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  checkGlErrors("record");
}

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void logFailureOnce(cRecorder& recorder) {
  if (recorder.failureLogged) return;
  std::string failure;
  {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    failure = recorder.failure;
  }
  // The progress line is ended first, so that the error starts a line of its own.
  endProgressLine(recorder.progress, recorder.written.load(), recorder.settings.frameLimit);
  logMessage("kalvero: %s", failure.c_str());
  recorder.failureLogged = true;
}

// True when `program` names an executable file in one of PATH's directories (an empty entry is
// the current directory).
bool onPath(const char* program) {
  const char* entry = std::getenv("PATH");
  if (!entry) return false;
  std::string candidate;
  for (;;) {
    const char* colon = std::strchr(entry, ':');
    const size_t length = colon ? size_t(colon - entry) : std::strlen(entry);
    candidate.assign(length ? entry : ".", length ? length : 1);
    candidate.append(1, '/').append(program);
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (!colon) return false;
    entry = colon + 1;
  }
}

bool startEncoder(cRecorder& recorder, std::string& error) {
  // A write to the pipe of an encoder that has ended must fail with EPIPE, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  char size[32], rate[32];
  std::snprintf(size, sizeof size, "%dx%d", recorder.settings.width, recorder.settings.height);
  std::snprintf(rate, sizeof rate, "%.17g", recorder.settings.frameRate);
  const bool webm = endsWith(recorder.target.path, ".webm");
  std::vector<const char*> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-framerate", rate,
                                   "-i", "pipe:0",
                                   // GL rows come bottom first; 4:2:0 needs even sizes.
                                   "-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-an", "-pix_fmt", "yuv420p"};
  if (webm) {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "0", "-crf", "32"});
  } else {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"});
  }
  args.push_back(recorder.target.path.c_str());
  args.push_back(nullptr);
  // Frames go in through one pipe; its messages come back through another, so that its reason
  // for failing can end our one line instead of adding lines of its own.
  int frames[2], messages[2];
  if (::pipe2(frames, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  if (::pipe2(messages, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    ::close(frames[0]);
    ::close(frames[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, frames[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, messages[1], STDERR_FILENO);
  pid_t pid = -1;
  const int result = ::posix_spawnp(&pid, "ffmpeg", &actions, nullptr, const_cast<char* const*>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(frames[0]);
  ::close(messages[1]);
  if (result != 0) {
    ::close(frames[1]);
    ::close(messages[0]);
    error = std::string("cannot start ffmpeg: ") + std::strerror(result);
    return false;
  }
  ::fcntl(messages[0], F_SETFL, ::fcntl(messages[0], F_GETFL) | O_NONBLOCK);
  // Writes that would block wait in poll, with a limit: see waitForPipeRoom.
  ::fcntl(frames[1], F_SETFL, ::fcntl(frames[1], F_GETFL) | O_NONBLOCK);
  recorder.encoder = pid;
  recorder.pipeFd = frames[1];
  recorder.messagesFd = messages[0];
  return true;
}

// End of input: the encoder finishes the file and exits. One that has failed already is not
// waited for, and one that does not end within the stall limit is killed.
void finishEncoder(cRecorder& recorder) {
  ::close(recorder.pipeFd);
  recorder.pipeFd = -1;
  if (recorder.failed.load()) {
    ::kill(recorder.encoder, SIGKILL);
    reapEncoder(recorder);
    return;
  }
  const int status = reapEncoderWithin(recorder, recorder.settings.stallSeconds * 1000);
  if (status < 0) {
    ::kill(recorder.encoder, SIGKILL);
    reapEncoder(recorder);
    fail(recorder, recorder.stopRequested.load()
                       ? std::string("stopped while ffmpeg finished the video")
                       : "ffmpeg did not finish the video within " + std::to_string(recorder.settings.stallSeconds) +
                             " s (a stuck encoder); stopped");
  } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    fail(recorder, "ffmpeg failed to finish the video (" + exitText(status) + ")" + encoderMessage(recorder));
  }
}

void releaseRecorder(cRecorder& recorder) {
  closePngEncoder(recorder.png);
  if (recorder.usePackBuffers) ext::glDeleteBuffersARB(2, recorder.packBuffers);
  if (recorder.pipeFd >= 0) ::close(recorder.pipeFd);
  recorder.pipeFd = -1;
  if (recorder.messagesFd >= 0) ::close(recorder.messagesFd);
  recorder.messagesFd = -1;
  if (recorder.encoder > 0) reapEncoder(recorder);
}

}  // namespace

bool parseRecordTarget(const std::string& path, cRecordTarget& out, std::string& error) {
  out = cRecordTarget{};
  out.path = path;
  if (path.empty()) {
    error = "needs a directory, a numbered .png pattern or a .mp4 or .webm file";
    return false;
  }
  const bool pattern = path.find('%') != std::string::npos;
  if (!pattern && (endsWith(path, ".mp4") || endsWith(path, ".webm"))) {
    out.kind = eRecordKind::Video;
    return true;
  }
  if (pattern) {
    if (!endsWith(path, ".png")) {
      error = "a numbered pattern writes PNG files and ends in .png";
      return false;
    }
    out.kind = eRecordKind::PngPattern;
    return parsePattern(path, out, error);
  }
  if (endsWith(path, ".png")) {
    error = "one PNG file cannot hold every frame: give a directory or a pattern such as frame_%05d.png";
    return false;
  }
  // A name that ends like a file of some other kind ("out.avi") is a mistake, not a directory to
  // make, unless a directory of that name is already there.
  const std::string ending = fileEnding(path);
  if (!ending.empty() && !isDirectory(path)) {
    error = "cannot write " + ending + " files: give a directory, a numbered .png pattern or a .mp4 or .webm file";
    return false;
  }
  out.kind = eRecordKind::PngDirectory;
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  out.namePrefix = (dir == "/" ? "" : dir) + "/frame_";
  out.nameSuffix = ".png";
  out.numberWidth = kDirectoryNumberWidth;
  out.zeroPadded = true;
  return true;
}

void recordFileName(const cRecordTarget& target, int number, std::string& out) {
  char digits[32];
  std::snprintf(digits, sizeof digits, target.zeroPadded ? "%0*d" : "%*d", target.numberWidth, number);
  out.assign(target.namePrefix).append(digits).append(target.nameSuffix);
}

bool prepareRecordTarget(const cRecordTarget& target, std::string& error) {
  switch (target.kind) {
    case eRecordKind::PngDirectory: {
      const std::string dir = directoryOf(target.namePrefix);
      struct stat info;
      if (::stat(dir.c_str(), &info) != 0 && ::mkdir(dir.c_str(), 0755) != 0) {
        error = "cannot make the directory " + dir + ": " + std::strerror(errno);
        return false;
      }
      if (!isWritableDirectory(dir)) {
        error = "cannot write into " + dir;
        return false;
      }
      return true;
    }
    case eRecordKind::PngPattern:
    case eRecordKind::Video: {
      const std::string dir = directoryOf(target.kind == eRecordKind::Video ? target.path : target.namePrefix);
      if (!isWritableDirectory(dir)) {
        error = "cannot write into " + dir;
        return false;
      }
      return true;
    }
    case eRecordKind::None: break;
  }
  error = "nothing to record to";
  return false;
}

bool findVideoEncoder(const cRecordTarget& target, std::string& error) {
  if (target.kind != eRecordKind::Video || onPath("ffmpeg")) return true;
  error = "needs the ffmpeg program, which is not on PATH (Debian: apt-get install ffmpeg)";
  return false;
}

double recordingFrameRate(int32_t fixedStepMs) { return fixedStepMs > 0 ? 1000.0 / double(fixedStepMs) : 50.0; }

bool startRecording(const cRecordTarget& target, const cRecordSettings& settings, std::string& error) {
  if (gRecorder || target.kind == eRecordKind::None || settings.width <= 0 || settings.height <= 0) {
    error = "cannot record at this size";
    return false;
  }
  auto recorder = std::make_unique<cRecorder>();
  recorder->target = target;
  recorder->settings = settings;
  recorder->frameBytes = size_t(settings.width) * size_t(settings.height) * kBytesPerPixel;
  for (cSlot& slot : recorder->slots) slot.pixels.assign(recorder->frameBytes, 0);
  if (target.kind != eRecordKind::Video) {
    if (!openPngEncoder(recorder->png, settings.width, settings.height)) {
      error = "cannot make the PNG encoder";
      return false;
    }
    // Room for the longest name, so that naming a frame allocates nothing.
    recorder->fileName.reserve(target.namePrefix.size() + target.nameSuffix.size() + 16);
  }
  if (target.kind == eRecordKind::Video && !startEncoder(*recorder, error)) return false;
  recorder->usePackBuffers = ext::glGenBuffersARB && ext::glMapBufferARB && ext::glUnmapBufferARB;
  if (recorder->usePackBuffers) {
    ext::glGenBuffersARB(2, recorder->packBuffers);
    for (GLuint buffer : recorder->packBuffers) {
      ext::glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, buffer);
      ext::glBufferDataARB(GL_PIXEL_PACK_BUFFER_ARB, GLsizeiptrARB(recorder->frameBytes), nullptr,
                           GL_STREAM_READ_ARB);
    }
    ext::glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
  }
  cRecorder& started = *recorder;
  recorder->worker = std::thread([&started] { workerLoop(started); });
  gRecorder = std::move(recorder);
  return true;
}

bool isRecording() { return gRecorder != nullptr; }

void recordPresentedFrame(cEngine& engine) {
  if (!gRecorder) return;
  cRecorder& recorder = *gRecorder;
  if (!recorder.failed.load()) readPresentedFrame(recorder, engine);
  if (recorder.failed.load()) {
    logFailureOnce(recorder);
    engine.running = 0;
    return;
  }
  if (recorder.settings.progress) {
    tickProgressLine(recorder.progress, recorder.written.load(), recorder.settings.frameLimit, secondsNow());
  }
}

bool finishRecording() {
  if (!gRecorder) return true;
  cRecorder& recorder = *gRecorder;
  if (!recorder.failed.load()) handOverPendingFrame(recorder);
  {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.closing = true;
  }
  recorder.changed.notify_all();
  {
    // The frames still queued go out first; the window is still heard meanwhile.
    std::unique_lock<std::mutex> lock(recorder.mutex);
    waitAskingToKeepWaiting(recorder, lock, [&] { return recorder.workerDone; });
  }
  recorder.worker.join();
  if (recorder.target.kind == eRecordKind::Video && recorder.encoder > 0) finishEncoder(recorder);
  releaseRecorder(recorder);
  const bool ok = !recorder.failed.load();
  if (ok) {
    endProgressLine(recorder.progress, recorder.written.load(), recorder.settings.frameLimit);
  } else {
    logFailureOnce(recorder);
  }
  gRecorder.reset();
  return ok;
}
