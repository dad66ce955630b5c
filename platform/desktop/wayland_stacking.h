#pragma once
// Wayland keeps no window above the others on a client's request, and a
// maximised window mapped after the control window would cover it whole.
// What Wayland does keep is a child above its parent (xdg-shell's
// set_parent): each time a top-level window shows maximised, every visible
// window that asks to stay on top is made its child, mapped anew once so
// that the compositor learns it (Qt tells the parent only when it maps a
// window). Windows shown later and not maximised may still cover it.
//
// Threads: GUI thread, after the QApplication exists, before the first
// window shows. Does nothing on other platforms (X's window managers keep
// the request themselves).
void KeepStayOnTopWindowsAboveOnWayland();
