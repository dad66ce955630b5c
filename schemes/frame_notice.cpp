#include "schemes/frame_notice.h"

#include <utility>

void TFrameNotice::SetListener(std::function<void(uint64_t)> listener) {
  std::lock_guard guard(lock_);
  listener_ = std::move(listener);
}

void TFrameNotice::Frame(TData&) {
  std::lock_guard guard(lock_);
  ++frames_;
  if (listener_) listener_(frames_);
}
