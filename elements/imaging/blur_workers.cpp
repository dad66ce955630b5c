#include "elements/imaging/blur_workers.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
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

  // Threads are only ever added, so the answer stays valid for later calls.
  int Reserve(int n) {
    std::lock_guard<std::mutex> lock(m_);
    return Grow(n);
  }

  // Job 0 runs on the caller: a blur of a small tile would otherwise pay for
  // waking one more thread and for the caller falling asleep meanwhile.
  void Run(int n, const std::function<void(int)>& job) {
    if (n == 1) {
      job(0);
      return;
    }
    std::lock_guard<std::mutex> call(callMutex_);
    std::unique_lock<std::mutex> lock(m_);
    if (Grow(n) < n) {
      // Fewer threads than the caller reserved cannot happen (threads are
      // only added); should it, the jobs run one after the other here.
      lock.unlock();
      for (int k = 0; k < n; ++k) job(k);
      return;
    }
    job_ = &job;
    active_ = n - 1;
    remaining_ = n - 1;
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    job(0);
    lock.lock();
    done_.wait(lock, [this] { return remaining_ == 0; });
    job_ = nullptr;
  }

 private:
  // Called with m_ held. Starts threads up to n - 1 (the caller is the
  // n-th); when the system refuses one, the set stays as it is. Answers how
  // many jobs may run at once: min(n, threads + 1).
  int Grow(int n) {
    while (int(threads_.size()) < n - 1) {
      // The new thread must see the next call's job even if it first takes
      // the lock after that call's generation has moved on.
      const int index = int(threads_.size());
      const uint64_t before = generation_;
      try {
        threads_.emplace_back([this, index, before] { Loop(index, before); });
      } catch (const std::system_error&) {
        break;
      } catch (const std::bad_alloc&) {
        break;
      }
    }
    return std::min(n, int(threads_.size()) + 1);
  }

  // Worker `index` runs job index + 1.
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
      (*job)(index + 1);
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

int ReserveBlurWorkers(int n) { return Workers().Reserve(n < 1 ? 1 : n); }

void RunOnBlurWorkers(int n, const std::function<void(int)>& job) {
  Workers().Run(n < 1 ? 1 : n, job);
}

int ProcessorCount() {
  // The processors this process may run on, not the machine's: under
  // taskset or a container's CPU set, more workers than those only take
  // turns on the same cores and the blur slows down instead of speeding up.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int n = CPU_COUNT(&allowed);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n);
}
