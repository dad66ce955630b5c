/*
 * Keeps a mutex-guarded stack of shutdown calls and pops them one at a time until it is empty.
 */
#include "platform/program_end.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {
std::mutex& StepsLock() {
  static std::mutex lock;
  return lock;
}
// Built on first use, so a static constructor elsewhere may already register a step.
std::vector<std::function<void()>>& Steps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}
}  // namespace

void AtProgramEnd(std::function<void()> step) {
  std::lock_guard<std::mutex> hold(StepsLock());
  Steps().push_back(std::move(step));
}

void RunProgramEndSteps() {
  for (;;) {
    std::function<void()> step;
    {
      std::lock_guard<std::mutex> hold(StepsLock());
      if (Steps().empty()) return;
      step = std::move(Steps().back());
      Steps().pop_back();
    }
    // Run outside the lock: a step may register another.
    step();
  }
}
