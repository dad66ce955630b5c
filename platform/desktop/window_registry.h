#pragma once
// Integer window handles. Elements pass windows around as integers (the
// `Handle` data output, copy and draw targets, window tools); this registry
// gives every registered widget a handle and turns handles back into widgets.
//
// Contract
// - A handle is a positive int32, unique for the whole process run: once
//   its widget is destroyed the handle is stale for good and is never given
//   to another widget. 0 is never a window: it means the whole screen.
// - Registration lasts as long as the widget: it ends by itself when the
//   widget is destroyed (QObject::destroyed). The registry owns nothing.
// - Register on the GUI thread. Lookups may be made from any thread, but a
//   widget pointer may only be used on the GUI thread; on another thread
//   the answer is only good as "this handle is (or was just) alive".
// - Stale, unknown, negative and 0 handles answer nullptr; nothing crashes.

#include <cstdint>

class QWidget;

// The whole screen, for copying; never a registered window.
constexpr int32_t kScreenHandle = 0;

// Gives `w` a handle (its existing one when already registered) and answers
// it. GUI thread only; a null widget answers 0.
int32_t RegisterWindow(QWidget* w);

// The live widget behind `handle`, or nullptr. Any thread (see above).
QWidget* WindowFromHandle(int32_t handle);

// The handle of a registered widget, or 0. Any thread; `w` is only compared,
// never dereferenced, so a dangling pointer is harmless.
int32_t HandleOfWindow(const QWidget* w);
