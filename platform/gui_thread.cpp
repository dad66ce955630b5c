#include "platform/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// Everything handed from other threads to the GUI thread passes through this
// queue under `gLock` (a std::mutex, which ThreadSanitizer understands; Qt's
// own queue uses futexes it cannot see). The event posted to the
// application carries nothing: it only makes the GUI thread drain the queue.
std::mutex gLock;
std::condition_variable gChanged;
QCoreApplication* gApp = nullptr;  // under gLock; null when none or closed
bool gClosed = true;               // under gLock
bool gDrainPosted = false;         // under gLock
std::deque<std::function<void()>> gQueue;
std::atomic<QThread*> gGuiThread{nullptr};

enum class TCallState { Pending, Running, Done, Abandoned };

struct TBlockingCall {
  TCallState State = TCallState::Pending;  // under gLock
  const std::function<void()>* Fn = nullptr;
};

// Takes one job at a time, so that a job running a nested event loop (a
// message box, say) lets the nested drain go on with the jobs posted before
// later ones: calls posted from one thread keep their order. The flag is
// cleared before each job, so posts made meanwhile wake a nested loop.
void DrainQueue() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(gLock);
      gDrainPosted = false;
      if (gQueue.empty()) return;
      job = std::move(gQueue.front());
      gQueue.pop_front();
    }
    job();
  }
}

// Needs gLock held. Answers false when the GUI thread takes no more work.
bool EnqueueLocked(std::function<void()> job) {
  if (gClosed || !gApp) return false;
  gQueue.push_back(std::move(job));
  if (!gDrainPosted) {
    gDrainPosted = true;
    // gApp stays alive while gLock is held: Close() below, run from the
    // application's destructor, needs the lock before the object goes away.
    QMetaObject::invokeMethod(gApp, [] { DrainQueue(); }, Qt::QueuedConnection);
  }
  return true;
}

// The main loop has ended or the application is going away: refuse new work,
// drop what is queued and release every waiter whose call has not started.
void Close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(gLock);
    gClosed = true;
    gApp = nullptr;
    dropped.swap(gQueue);
  }
  gChanged.notify_all();
  // Destroyed outside the lock: a job's captures may run destructors.
  dropped.clear();
}

// Run from the application's destructor, on the GUI thread.
void OnApplicationDestroyed() {
  Close();
  gGuiThread.store(nullptr);
}

void OnApplicationCreated() {
  QCoreApplication* app = QCoreApplication::instance();
  {
    std::lock_guard lock(gLock);
    gApp = app;
    gClosed = false;
    gDrainPosted = false;
  }
  gGuiThread.store(app->thread());
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { Close(); });
  qAddPostRoutine(&OnApplicationDestroyed);
}

}  // namespace

// Runs in the constructor of every QCoreApplication, on the thread creating it.
Q_COREAPP_STARTUP_FUNCTION(OnApplicationCreated)

bool IsGuiThread() {
  QThread* gui = gGuiThread.load();
  return gui != nullptr && gui == QThread::currentThread();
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
    return call->State == TCallState::Done || (gClosed && call->State == TCallState::Pending);
  });
  if (call->State == TCallState::Done) return true;
  call->State = TCallState::Abandoned;
  return false;
}

bool PostToGuiThread(std::function<void()> fn) {
  std::lock_guard lock(gLock);
  return EnqueueLocked(std::move(fn));
}
