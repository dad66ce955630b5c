#pragma once
// TQVThread: fires its output on a worker thread after a short sleep.
//
// Threads
// - Start may come from any thread (in this program the audio library's
//   recording thread). OnExecute fires on the worker; OnSyncExecute fires on
//   the GUI thread while the worker waits for it.
// - One worker per Start. With Restart false a Start while the latest worker
//   still runs is ignored: that is how bursts are dropped, not queued.
// - Ending a worker (Restart, StopThreads, or destroying the element) wakes
//   it from its sleep or from its wait for the GUI thread and then joins it;
//   a pass that is firing OnExecute is waited for to its end, so nothing it
//   holds is left half done. A worker never outlives its element.
// - Ending a worker on the GUI thread keeps serving the GUI hand-over queue
//   while it waits (ServeGuiThreadUntil), so a pass that waits for the GUI
//   thread some other way (an edit's text, window tools, a message box)
//   gets its answer and the end always finishes. Those calls run nested in
//   the one ending the worker; a Start, StopThreads or IsRunning of this
//   element made by them is answered without waiting (a Start is ignored).
// - A Start that comes from inside the running pass itself (behind
//   OnExecute or OnSyncExecute) is ignored, whatever Restart says: that pass
//   cannot be ended from within. So is StopThreads from there.
// - On the render clock (render_clock.h: the element was made while it
//   runs) there is no worker: each pass is an event of that clock, Delay
//   after its Start, firing OnExecute and then OnSyncExecute on the GUI
//   thread. A Start while a pass is waiting or running is taken as it is
//   above, so bursts are dropped the same way.
// - Misuse: destroying the element while another thread is inside Start, or
//   from inside its own pass.

#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/process/render_clock.h"

class TQVThread : public TElement {
 public:
  TQVThread();
  // Ends and joins the worker first.
  ~TQVThread() override;

  // Ends and joins the worker; a later Start makes a new one.
  void StopThreads() override;

  // Milliseconds slept before each pass; negative counts as 0.
  int32_t Delay = 0;
  // True: one pass per Start. False: passes repeat until the worker is ended.
  bool RunOnce = false;
  // True: a Start while a worker runs replaces that worker.
  bool Restart = false;
  // Fired on the GUI thread after each OnExecute, when connected. Nothing is
  // fired when there is no application or its event loop has ended.
  TLink OnSyncExecute;
  // Fired on the worker thread, once per pass.
  TLink OnExecute;

  void Start(TData& v);

  // The running mark of the latest worker: true from its Start until its
  // last pass has returned.
  bool IsRunning();

 private:
  struct Worker;
  struct SyncCall;

  void Passes(Worker& worker);
  void SyncStep(Worker& worker);
  // Static, and `self` touched only once the call is known to be pending:
  // a hand-over left queued for an element that has since been freed must
  // not even look at it.
  static void RunSync(TQVThread* self, SyncCall& call);
  // Caller holds startLock_.
  void EndWorker();
  // Whether this thread is ending this element's worker right now (and so
  // holds startLock_ while it serves the GUI queue).
  bool EndingHere() const;

  // The render clock's passes, GUI thread only.
  void StartOnClock();
  void ClockPass();
  void StopClockPasses();

  std::mutex startLock_;
  std::unique_ptr<Worker> worker_;
  const bool clocked_;
  render_clock::TEventId passEvent_ = 0;
  bool inClockPass_ = false;
};
