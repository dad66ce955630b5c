#pragma once
// Whether something acts on a window's request to be maximised.
//
// On X11 that is the window manager's job: on a bare X server (a virtual
// display started without one, for instance) a maximise request changes
// nothing, and a form asked to start maximised would stay at its normal
// size. Forms use this to take the screen's available area themselves then.
//
// Threads: GUI thread. Asks the X server each time (a window manager may
// start or end while the program runs); three short round trips.

// True on every platform that maximises by itself (offscreen, Wayland, ...)
// and on X11 while a window manager announces itself on the root window
// (the _NET_SUPPORTING_WM_CHECK convention of the extended window manager
// hints); false on an X server without one.
bool WindowManagerMaximises();
