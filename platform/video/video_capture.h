#pragma once
// The camera preview: a capture thread that opens the camera (see
// capture_reader.h for which one) and draws its frames into a rectangle of
// a parent window's surface, about every `previewRateMs` milliseconds.
//
// Contract
// - The rectangle is fixed at construction. With `stretch` the frame fills
//   it (smoothed); without, the frame is drawn 1:1 at its top-left corner
//   and cut to it. The rest of the parent's surface is never touched.
// - The freshest frame is drawn: sources that run ahead of real time (a
//   generated picture) are paced by their time stamps, frames between two
//   preview times are decoded and skipped.
// - No camera, a device that fails to open, a camera that goes away during
//   capture, or a parent window that is destroyed: the thread ends by
//   itself and nothing more is drawn; one line on stderr says why (not
//   when the capture was stopped). The object stays valid and is destroyed
//   as usual.
// - Threads: construct and destroy on one thread (the GUI thread in this
//   program). The capture thread never waits for the GUI thread; the
//   destructor stops it (a read that waits is interrupted where FFmpeg
//   can) and waits at most kStopWaitMs for it: a thread still held in the
//   device's open or a read then is left to end by itself, owning what it
//   touches and drawing nothing more. The surface is left as it is.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/video/video_frames.h"

class TVideoCapture {
 public:
  // How long the destructor waits for the capture thread.
  static constexpr int kStopWaitMs = 1000;

  // Reads FLICKERBOX_CAMERA now (on the calling thread) and starts the
  // capture thread; when no thread can be made, nothing is captured.
  TVideoCapture(int32_t parent, const TVideoRect& rect, int32_t previewRateMs, bool stretch);
  ~TVideoCapture();
  TVideoCapture(const TVideoCapture&) = delete;
  TVideoCapture& operator=(const TVideoCapture&) = delete;

  TVideoRect Rect() const;
  // True once the capture thread has ended by itself (see above).
  bool Ended() const;
  // Frames drawn so far.
  int64_t FramesDrawn() const;

  // What the capture thread and the preview share: it lives as long as
  // either of them.
  struct TShared;

 private:
  std::shared_ptr<TShared> shared_;
  std::thread thread_;
};
