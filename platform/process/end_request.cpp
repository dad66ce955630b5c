#include "platform/process/end_request.h"

#include <atomic>

namespace {
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers set the request");
static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers set the request");
std::atomic<bool> gRequested{false};
std::atomic<int> gSignal{0};
}  // namespace

void RequestProgramEnd(int signal) noexcept {
  int none = 0;
  gSignal.compare_exchange_strong(none, signal);
  gRequested.store(true);
}

bool ProgramEndRequested() noexcept { return gRequested.load(std::memory_order_relaxed); }

int ProgramEndSignal() noexcept { return gSignal.load(); }

void ClearProgramEndRequest() noexcept {
  gRequested.store(false);
  gSignal.store(0);
}
