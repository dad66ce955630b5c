#include "elements/logic/thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

#include "platform/process/gui_thread.h"

namespace {
// The element whose pass runs on this thread: its worker, or the GUI thread
// while it fires OnSyncExecute. A Start from there must not wait for itself.
thread_local const TQVThread* tCurrentPass = nullptr;

class PassMark {
 public:
  explicit PassMark(const TQVThread* element) : saved_(tCurrentPass) { tCurrentPass = element; }
  ~PassMark() { tCurrentPass = saved_; }
  PassMark(const PassMark&) = delete;
  PassMark& operator=(const PassMark&) = delete;

 private:
  const TQVThread* saved_;
};

// The elements whose worker this thread is ending, innermost first. While
// the GUI thread ends a worker it runs queued hand-overs, and one of them
// may reach the same element again.
struct EndingFrame {
  const TQVThread* element;
  const EndingFrame* previous;
};
thread_local const EndingFrame* tEnding = nullptr;

class EndingMark {
 public:
  explicit EndingMark(const TQVThread* element) : frame_{element, tEnding} { tEnding = &frame_; }
  ~EndingMark() { tEnding = frame_.previous; }
  EndingMark(const EndingMark&) = delete;
  EndingMark& operator=(const EndingMark&) = delete;

 private:
  EndingFrame frame_;
};
}  // namespace

// One hand-over of OnSyncExecute to the GUI thread. Shared by the waiting
// worker and the queued call, so either may go first; the element is only
// touched while the state says Running.
struct TQVThread::SyncCall {
  enum State { Pending, Running, Done, Cancelled, Dropped };
  std::mutex lock;
  std::condition_variable changed;
  State state = Pending;  // under lock

  // Moves a call that has not started to `to` and wakes the worker.
  void Abandon(State to) {
    {
      std::lock_guard guard(lock);
      if (state != Pending) return;
      state = to;
    }
    changed.notify_all();
  }
};

struct TQVThread::Worker {
  std::thread thread;
  // The running mark: 1 from Start until the last pass has returned. Set
  // before the thread exists, so a worker that ends at once is never left
  // marked as running.
  std::atomic<int> running{1};
  std::mutex lock;
  std::condition_variable wake;
  bool terminated = false;         // under lock
  std::shared_ptr<SyncCall> sync;  // under lock: the hand-over in progress
};

TQVThread::TQVThread() : clocked_(render_clock::Running()) {}

TQVThread::~TQVThread() {
  StopClockPasses();
  std::lock_guard guard(startLock_);
  EndWorker();
}

void TQVThread::StopThreads() {
  if (tCurrentPass == this || EndingHere()) return;
  if (clocked_) return StopClockPasses();
  std::lock_guard guard(startLock_);
  EndWorker();
}

bool TQVThread::EndingHere() const {
  for (const EndingFrame* frame = tEnding; frame; frame = frame->previous)
    if (frame->element == this) return true;
  return false;
}

void TQVThread::Start(TData&) {
  if (tCurrentPass == this || EndingHere()) return;
  if (clocked_) return StartOnClock();
  std::lock_guard guard(startLock_);
  if (worker_) {
    if (!Restart && worker_->running.load() == 1) return;
    EndWorker();
  }
  auto worker = std::make_unique<Worker>();
  Worker* raw = worker.get();
  try {
    raw->thread = std::thread([this, raw] {
      Passes(*raw);
      raw->running.store(0);
      WakeGuiThreadWaiters();
    });
  } catch (const std::system_error&) {
    // No thread could be made: nothing runs and no worker is kept.
    return;
  }
  worker_ = std::move(worker);
}

void TQVThread::StartOnClock() {
  if (passEvent_ != 0) {
    if (!Restart) return;
    render_clock::Cancel(passEvent_);
  }
  passEvent_ =
      render_clock::At(render_clock::NowUs() + int64_t(std::max<int32_t>(Delay, 0)) * 1000, [this] {
        passEvent_ = 0;
        ClockPass();
      });
}

void TQVThread::ClockPass() {
  {
    PassMark mark(this);
    inClockPass_ = true;
    FireEmpty(OnExecute);
    FireEmpty(OnSyncExecute);
    inClockPass_ = false;
  }
  if (!RunOnce && passEvent_ == 0) StartOnClock();
}

void TQVThread::StopClockPasses() {
  if (passEvent_ != 0) render_clock::Cancel(passEvent_);
  passEvent_ = 0;
}

bool TQVThread::IsRunning() {
  if (clocked_) return passEvent_ != 0 || inClockPass_;
  // This thread holds startLock_ already, further up in EndWorker.
  if (EndingHere()) return worker_ && worker_->running.load() == 1;
  std::lock_guard guard(startLock_);
  return worker_ && worker_->running.load() == 1;
}

void TQVThread::EndWorker() {
  if (!worker_) return;
  Worker& worker = *worker_;
  std::shared_ptr<SyncCall> sync;
  {
    std::lock_guard guard(worker.lock);
    worker.terminated = true;
    sync = worker.sync;
  }
  worker.wake.notify_all();
  // A hand-over the GUI thread has not begun is given up, so that the GUI
  // thread itself can end a worker that waits for it.
  if (sync) sync->Abandon(SyncCall::Cancelled);
  // The pass may also wait for the GUI thread some other way (an edit's
  // text, a message box): the GUI thread keeps answering until it is done.
  if (IsGuiThread()) {
    EndingMark mark(this);
    ServeGuiThreadUntil([&] { return worker.running.load() == 0; });
  }
  if (worker.thread.joinable()) worker.thread.join();
  worker_.reset();
}

void TQVThread::Passes(Worker& worker) {
  PassMark mark(this);
  const auto delay = std::chrono::milliseconds(std::max<int32_t>(Delay, 0));
  for (;;) {
    {
      std::unique_lock guard(worker.lock);
      // Woken early only to end: an ended worker skips the pass.
      if (worker.wake.wait_for(guard, delay, [&] { return worker.terminated; })) break;
    }
    FireEmpty(OnExecute);
    if (OnSyncExecute.IsConnected()) SyncStep(worker);
    if (RunOnce) break;
    std::lock_guard guard(worker.lock);
    if (worker.terminated) break;
  }
}

void TQVThread::SyncStep(Worker& worker) {
  auto call = std::make_shared<SyncCall>();
  {
    std::lock_guard guard(worker.lock);
    if (worker.terminated) return;
    worker.sync = call;
  }
  // Marks the call Dropped when the queued function is destroyed without
  // having run (the event loop ended first), so the worker stops waiting.
  class DropNotice {
   public:
    explicit DropNotice(std::shared_ptr<SyncCall> call) : call_(std::move(call)) {}
    ~DropNotice() { call_->Abandon(SyncCall::Dropped); }
    DropNotice(const DropNotice&) = delete;
    DropNotice& operator=(const DropNotice&) = delete;

   private:
    std::shared_ptr<SyncCall> call_;
  };
  auto notice = std::make_shared<DropNotice>(call);
  const bool queued = PostToGuiThread([self = this, call, notice] { RunSync(self, *call); });
  notice.reset();
  if (queued) {
    std::unique_lock guard(call->lock);
    call->changed.wait(guard, [&] { return call->state >= SyncCall::Done; });
  }
  std::lock_guard guard(worker.lock);
  worker.sync.reset();
}

void TQVThread::RunSync(TQVThread* self, SyncCall& call) {
  {
    std::lock_guard guard(call.lock);
    if (call.state != SyncCall::Pending) return;  // the element may be gone
    call.state = SyncCall::Running;
  }
  {
    PassMark mark(self);
    FireEmpty(self->OnSyncExecute);
  }
  {
    std::lock_guard guard(call.lock);
    call.state = SyncCall::Done;
  }
  call.changed.notify_all();
}
