#include "elements/imaging/blur_workers.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

void RaiseOwnPriority() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NICE, &lim) != 0) return;
  // RLIMIT_NICE allows nice values down to 20 - limit.
  const long allowed = lim.rlim_cur == RLIM_INFINITY ? -20 : 20 - long(lim.rlim_cur);
  const int lowest = int(allowed < -20 ? -20 : allowed);
  const pid_t tid = gettid();
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, id_t(tid));
  if (errno == 0 && lowest < current) setpriority(PRIO_PROCESS, id_t(tid), lowest);
}

class TWorkerSet {
 public:
  ~TWorkerSet() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void Run(int n, const std::function<void(int)>& job) {
    std::lock_guard<std::mutex> call(callMutex_);
    std::unique_lock<std::mutex> lock(m_);
    while (int(threads_.size()) < n) {
      // The new thread must see this call's job even if it first takes the
      // lock after the generation below has moved on.
      const int index = int(threads_.size());
      const uint64_t before = generation_;
      threads_.emplace_back([this, index, before] { Loop(index, before); });
    }
    job_ = &job;
    active_ = n;
    remaining_ = n;
    ++generation_;
    wake_.notify_all();
    done_.wait(lock, [this] { return remaining_ == 0; });
    job_ = nullptr;
  }

 private:
  void Loop(int index, uint64_t seen) {
    RaiseOwnPriority();
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (index >= active_) continue;
      const std::function<void(int)>* job = job_;
      lock.unlock();
      (*job)(index);
      lock.lock();
      if (--remaining_ == 0) done_.notify_one();
    }
  }

  std::mutex callMutex_;
  std::mutex m_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* job_ = nullptr;
  uint64_t generation_ = 0;
  int active_ = 0;
  int remaining_ = 0;
  bool stop_ = false;
};

TWorkerSet& Workers() {
  static TWorkerSet set;
  return set;
}

}  // namespace

void RunOnBlurWorkers(int n, const std::function<void(int)>& job) {
  Workers().Run(n < 1 ? 1 : n, job);
}

int ProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n);
}
