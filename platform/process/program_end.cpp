/*
 * Keeps two registries of calls to run at exit, each behind its own mutex. The orderly list is
 * emptied from the back, taking the lock anew for each step, while the hard-end map is taken whole
 * and run by ascending id.
 */
#include "platform/process/program_end.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {
std::mutex& StepsLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::function<void()>>& Steps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

struct THardSteps {
  std::mutex lock;
  int next = 1;
  std::map<int, std::function<void()>> steps;  // by id: registration order
};
// Never freed: a hard end may come while static destructors run.
THardSteps& HardSteps() {
  static THardSteps* steps = new THardSteps;
  return *steps;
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

int AtHardEnd(std::function<void()> step) {
  THardSteps& hard = HardSteps();
  std::lock_guard<std::mutex> hold(hard.lock);
  // Ids count up from 1 and are not handed out again, so a forgotten id does not come to name a
  // later step.
  const int id = hard.next++;
  hard.steps.emplace(id, std::move(step));
  return id;
}

void ForgetHardEndStep(int id) {
  THardSteps& hard = HardSteps();
  std::lock_guard<std::mutex> hold(hard.lock);
  hard.steps.erase(id);
}

void RunHardEndSteps() {
  std::map<int, std::function<void()>> steps;
  {
    THardSteps& hard = HardSteps();
    std::lock_guard<std::mutex> hold(hard.lock);
    // Taking the whole map frees the lock before a step runs: a step may then call
    // ForgetHardEndStep without deadlock, and a second run finds only later registrations.
    steps.swap(hard.steps);
  }
  for (auto& [id, step] : steps) step();
}
