#pragma once
// Running work on the GUI thread, the one thread that may touch widgets.

#include <functional>

// True on the thread that runs the Qt event loop (the thread that created
// the QApplication).
bool IsGuiThread();

// Runs `fn` on the GUI thread and waits for it to finish; runs it directly
// when called on the GUI thread. Answers false, without running `fn`, when
// there is no application or its event loop has already ended, so that a
// worker asking during shutdown never hangs.
bool RunOnGuiThread(const std::function<void()>& fn);
