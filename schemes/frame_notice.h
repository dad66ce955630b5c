#pragma once
// TFrameNotice: the end of every frame, for what outside the schemes
// follows the frames (OSC's /flickerbox/frame). Its input fires after the
// frame's last tile is drawn.
//
// Threads: Frame runs on the frame's thread (the GUI thread, or the burst
// worker for sound frames); SetListener on any thread. The listener is
// called on the frame's thread, under this element's lock: it must be
// short and must not set another listener.

#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/data.h"
#include "engine/element.h"

class TFrameNotice : public TElement {
 public:
  // Called with the number of the frame, 1 for the first; null for none.
  void SetListener(std::function<void(uint64_t frame)> listener);
  void Frame(TData& v);

 private:
  std::mutex lock_;
  std::function<void(uint64_t)> listener_;
  uint64_t frames_ = 0;
};
