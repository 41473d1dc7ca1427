// --record: every presented frame saved as a numbered PNG file or piped to the ffmpeg program as
// a video. It owns the read-back buffers, the bounded queue of frames, the worker thread that
// compresses and writes them and the encoder process; the loop only calls recordPresentedFrame
// after each swap, and the run's start and end call startRecording and finishRecording.
//
// How a frame travels: after the swap the back buffer still holds the presented frame; it is read
// into one of two pixel buffer objects, which the driver may fill while the next frame is drawn.
// One frame later that buffer is mapped and copied into a free slot of the queue (BGRA rows,
// bottom row first), and the worker takes slots in order: a PNG file (rows flipped, alpha
// dropped, fast deflate) or raw frames on the encoder's pipe. When every slot is taken the loop
// waits for the worker: a frame is never dropped. The first failed write (a full disk, an encoder
// that ended) stops the recording and the run with one line naming the cause.
#pragma once

#include <cstdint>
#include <string>

#include "core/engine.h"

enum class eRecordKind : uint8_t {
  None,
  PngDirectory,  // DIR/frame_00001.png, DIR/frame_00002.png, ...
  PngPattern,    // a name with one %d (flags 0 and a width allowed) and ending in ".png"
  Video,         // a name ending in ".mp4" or ".webm": raw frames piped to ffmpeg
};

struct cRecordTarget {
  eRecordKind kind = eRecordKind::None;
  std::string path;         // as given on the command line
  std::string namePrefix;   // numbered PNGs: prefix + number + suffix
  std::string nameSuffix;
  int numberWidth = 0;      // digits the number is padded to; 0 = as many as it has
  bool zeroPadded = false;  // pad with zeros rather than spaces
};

// Sorts the path given to --record into a kind and, for PNGs, the parts of the file names. False
// with a one-line reason when it is neither a directory name, a valid pattern nor a video name.
bool parseRecordTarget(const std::string& path, cRecordTarget& out, std::string& error);

// The file name of frame `number` (from 1) of a PNG recording, into `out` (reusing its storage).
void recordFileName(const cRecordTarget& target, int number, std::string& out);

// Checked before start-up: the directory exists or can be made (it is made), or the directory a
// pattern's files or a video go into is writable. False with a one-line reason otherwise.
bool prepareRecordTarget(const cRecordTarget& target, std::string& error);
// A video needs the ffmpeg program on PATH; false with a one-line reason when it is missing.
bool findVideoEncoder(const cRecordTarget& target, std::string& error);

// Frames per second of a video: one frame per fixed step when the clock runs in fixed steps,
// else 50.
double recordingFrameRate(int32_t fixedStepMs);

struct cRecordSettings {
  int width = 0;          // the recorded size: the view at the start
  int height = 0;
  double frameRate = 50;  // video only
  int32_t frameLimit = 0; // --frames, for the progress line's "of N" and time left; 0 = none
  bool progress = false;  // print the progress line (stdout is a terminal)
  // A recording never holds the run: when ffmpeg takes no frame data for this long, or does not
  // finish the video this long after the last frame, it is stopped and the run fails (exit 4).
  int stallSeconds = 10;
  // Called about every 100 ms while the loop waits for the encoder (to handle the window's
  // messages); false when the user ended the run, which stops the recording at once.
  bool (*keepWaiting)() = nullptr;
};

// Creates the read-back buffers, starts the worker and, for a video, ffmpeg. Needs the context.
// False with a one-line reason when ffmpeg cannot be started.
bool startRecording(const cRecordTarget& target, const cRecordSettings& settings, std::string& error);
bool isRecording();

// After the swap: reads the presented frame back and hands the frame before it to the worker.
// When the recording has failed it logs the reason once and clears `running`.
void recordPresentedFrame(cEngine& engine);

// At the end of the run, with the context still current: hands over the last frame, waits for
// the worker and the encoder and releases everything. False when a frame could not be written or
// the encoder failed; the reason is logged once in the run, here or by recordPresentedFrame.
// True when nothing is being recorded.
bool finishRecording();
