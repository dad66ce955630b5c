#include "platform/process/gui_thread.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Everything handed from other threads to the GUI thread passes through this
// queue under `gLock` (a std::mutex, which ThreadSanitizer understands). A
// worker wakes the GUI thread by writing to an eventfd that a socket
// notifier of the GUI thread's event loop watches: no other thread ever
// calls into Qt, whose event queue is guarded by futexes ThreadSanitizer
// cannot see.
std::mutex gLock;
std::condition_variable gChanged;           // blocking callers on other threads
std::condition_variable gGuiWake;           // the GUI thread in ServeGuiThreadUntil
bool gOpen = false;                         // under gLock: the GUI thread takes work
bool gWakeSent = false;                     // under gLock: the eventfd is signalled
uint64_t gWakeSerial = 0;                   // under gLock: counts WakeGuiThreadWaiters
std::deque<std::function<void()>> gQueue;   // under gLock
std::atomic<std::thread::id> gGuiThread{};  // default id: no application

// Made once per process and never closed: a worker may be about to write
// to it at any moment, whatever the application is doing.
int gWakeFd = -1;                      // written on the GUI thread at creation
QSocketNotifier* gNotifier = nullptr;  // GUI thread only

enum class TCallState { Pending, Running, Done, Abandoned };

struct TBlockingCall {
  TCallState State = TCallState::Pending;  // under gLock
  const std::function<void()>* Fn = nullptr;
};

// Takes the oldest queued call, or nothing. The wake flag is cleared first,
// so that calls queued while the taken one runs signal the descriptor again
// (and wake a nested loop the call may run).
std::function<void()> TakeJob() {
  std::lock_guard lock(gLock);
  gWakeSent = false;
  if (gQueue.empty()) return {};
  std::function<void()> job = std::move(gQueue.front());
  gQueue.pop_front();
  return job;
}

// One call at a time, so that a call running a nested event loop (a message
// box, say) lets the nested drain go on with the calls queued before later
// ones: calls queued from one thread keep their order.
void DrainQueue() {
  while (std::function<void()> job = TakeJob()) job();
}

// GUI thread, from the event loop.
void OnWakeReadable() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t got = ::read(gWakeFd, &count, sizeof count);
  DrainQueue();
}

// Needs gLock held. Answers false when the GUI thread takes no more work.
bool EnqueueLocked(std::function<void()> job) {
  if (!gOpen) return false;
  gQueue.push_back(std::move(job));
  if (!gWakeSent) {
    gWakeSent = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(gWakeFd, &one, sizeof one);
  }
  gGuiWake.notify_all();
  return true;
}

// The main loop has ended or the application is going away: refuse new work,
// drop what is queued and release every waiter whose call has not started.
void Close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(gLock);
    gOpen = false;
    dropped.swap(gQueue);
  }
  gChanged.notify_all();
  gGuiWake.notify_all();
  // Destroyed outside the lock: a call's captures may run destructors.
  dropped.clear();
}

// Run from the application's destructor, on the GUI thread.
void OnApplicationDestroyed() {
  Close();
  gGuiThread.store(std::thread::id());
  // The notifier is a child of the application and goes with it.
  gNotifier = nullptr;
}

void OnApplicationCreated() {
  QCoreApplication* app = QCoreApplication::instance();
  if (gWakeFd < 0) gWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (gWakeFd < 0) {
    // Without a descriptor nothing can wake the GUI thread: hand-overs from
    // other threads answer false, as when there is no application.
    std::perror("flickerbox: no eventfd for the GUI thread");
  } else {
    uint64_t stale = 0;
    [[maybe_unused]] ssize_t got = ::read(gWakeFd, &stale, sizeof stale);
    gNotifier = new QSocketNotifier(gWakeFd, QSocketNotifier::Read, app);
    QObject::connect(gNotifier, &QSocketNotifier::activated, gNotifier, [] { OnWakeReadable(); });
  }
  gGuiThread.store(std::this_thread::get_id());
  {
    std::lock_guard lock(gLock);
    gOpen = gWakeFd >= 0;
    gWakeSent = false;
  }
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { Close(); });
  qAddPostRoutine(&OnApplicationDestroyed);
}

}  // namespace

// Runs in the constructor of every QCoreApplication, on the thread creating it.
Q_COREAPP_STARTUP_FUNCTION(OnApplicationCreated)

bool IsGuiThread() {
  const std::thread::id gui = gGuiThread.load();
  return gui != std::thread::id() && gui == std::this_thread::get_id();
}

bool RunOnGuiThread(const std::function<void()>& fn) {
  if (IsGuiThread()) {
    fn();
    return true;
  }
  auto call = std::make_shared<TBlockingCall>();
  call->Fn = &fn;
  std::unique_lock lock(gLock);
  bool queued = EnqueueLocked([call] {
    {
      std::lock_guard guard(gLock);
      // The waiter gave up (shutdown): its `fn` may be gone already.
      if (call->State != TCallState::Pending) return;
      call->State = TCallState::Running;
    }
    (*call->Fn)();
    {
      std::lock_guard guard(gLock);
      call->State = TCallState::Done;
    }
    gChanged.notify_all();
  });
  if (!queued) return false;
  gChanged.wait(lock, [&] {
    return call->State == TCallState::Done || (!gOpen && call->State == TCallState::Pending);
  });
  if (call->State == TCallState::Done) return true;
  call->State = TCallState::Abandoned;
  return false;
}

bool PostToGuiThread(std::function<void()> fn) {
  std::lock_guard lock(gLock);
  return EnqueueLocked(std::move(fn));
}

void ServeGuiThreadUntil(const std::function<bool()>& done) {
  const bool serve = IsGuiThread();
  for (;;) {
    uint64_t serial = 0;
    {
      std::lock_guard lock(gLock);
      serial = gWakeSerial;
    }
    if (done()) return;
    if (serve) {
      // Taken straight from the queue: the wake left on the descriptor only
      // makes the event loop find the queue empty later.
      if (std::function<void()> job = TakeJob()) {
        job();
        continue;
      }
    }
    std::unique_lock lock(gLock);
    gGuiWake.wait_for(lock, std::chrono::milliseconds(10),
                      [&] { return gWakeSerial != serial || (serve && !gQueue.empty()); });
  }
}

void WakeGuiThreadWaiters() {
  {
    std::lock_guard lock(gLock);
    ++gWakeSerial;
  }
  gGuiWake.notify_all();
}
