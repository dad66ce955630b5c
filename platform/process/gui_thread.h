#pragma once
// Running work on the GUI thread, the one thread that may touch widgets.
//
// Contract
// - The GUI thread is the thread that created the QApplication.
// - A call from another thread is queued to the GUI thread and the caller
//   waits. It is run by the GUI thread's event loop, or by anything that
//   processes its events (QEventLoop, QTest::qWait, processEvents), or by the
//   GUI thread waiting in ServeGuiThreadUntil.
// - Other threads never call into Qt here: the queue is our own, and the GUI
//   thread is woken through a descriptor its event loop watches. Qt's event
//   queue is only ever touched by the GUI thread, so ThreadSanitizer sees
//   every hand-over (Qt's own locks are futexes it cannot follow).
// - Shutdown: once the main event loop has ended (aboutToQuit), or while the
//   application is being destroyed, calls from other threads answer false at
//   once and `fn` is not run, also when the call was already waiting. A
//   waiting call that the GUI thread had already begun to run is waited for
//   to the end and answers true. So a worker that the GUI thread joins
//   during shutdown never hangs on the GUI thread.
// - The GUI thread must not wait (join, lock) for a worker that may itself
//   wait in RunOnGuiThread while the loop still runs, except through
//   ServeGuiThreadUntil, which keeps serving the queue while it waits.
// - `fn` must not throw.

#include <functional>

// True on the thread that created the QApplication; false when there is none.
// Any thread; never calls into Qt.
bool IsGuiThread();

// Runs `fn` on the GUI thread and waits for it to finish; runs it directly
// when called on the GUI thread (also after the loop has ended: the GUI
// thread itself never waits). Answers false, without running `fn`, when
// there is no application or its event loop has already ended, so that a
// worker asking during shutdown never hangs.
bool RunOnGuiThread(const std::function<void()>& fn);

// Queues `fn` to run on the GUI thread and returns at once (from the GUI
// thread too: it runs later, from the event loop). Calls posted from one
// thread run in the order posted. Answers false, dropping `fn`, when there
// is no application or its loop has ended; queued calls that have not run
// by then are dropped (destroyed without running).
bool PostToGuiThread(std::function<void()> fn);

// Waits until `done()` answers true. On the GUI thread it runs the queued
// calls of other threads meanwhile, so a worker it waits for (to join it)
// can never be stuck waiting for the GUI thread in turn; the calls run
// nested inside the caller, as they would inside a message box's loop. On
// other threads it only waits.
// `done` is looked at again after each call it runs, after each
// WakeGuiThreadWaiters() and at least every 10 ms (so a condition whose
// owner cannot wake the waiter still ends the wait). It is not called under
// any lock of this file and may be called from the waiting thread only.
void ServeGuiThreadUntil(const std::function<bool()>& done);

// Makes every ServeGuiThreadUntil look at its condition now. Any thread;
// call it after making a condition true.
void WakeGuiThreadWaiters();
