#pragma once
// Running work on the GUI thread, the one thread that may touch widgets.
//
// Contract
// - The GUI thread is the thread that created the QApplication.
// - A call from another thread is queued to the GUI thread and the caller
//   waits. It is run by the GUI thread's event loop, or by anything that
//   processes its events (QEventLoop, QTest::qWait, processEvents).
// - Shutdown: once the main event loop has ended (aboutToQuit), or while the
//   application is being destroyed, calls from other threads answer false at
//   once and `fn` is not run, also when the call was already waiting. A
//   waiting call that the GUI thread had already begun to run is waited for
//   to the end and answers true. So a worker that the GUI thread joins
//   during shutdown never hangs on the GUI thread.
// - Misuse that still deadlocks: the GUI thread waiting (join, lock) for a
//   worker that is itself waiting in RunOnGuiThread while the loop is still
//   running. Drop such waits or keep processing events while waiting.
// - `fn` must not throw.

#include <functional>

// True on the thread that created the QApplication; false when there is none.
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
