#pragma once
// Ends the test process when a probe hangs. For tests whose fault is a
// deadlock: they fail at once with a clear line instead of sitting out the
// suite's timeout. The patience is only reached when something is broken.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class Watchdog {
 public:
  explicit Watchdog(const char* what, std::chrono::milliseconds patience = std::chrono::seconds(5))
      : thread_([this, what, patience] {
          std::unique_lock lock(lock_);
          if (!changed_.wait_for(lock, patience, [&] { return disarmed_; })) {
            std::fprintf(stderr, "watchdog: %s hung\n", what);
            std::_Exit(99);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(lock_);
      disarmed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool disarmed_ = false;  // under lock_
  std::thread thread_;     // last: starts once the rest exists
};
