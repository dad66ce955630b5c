#pragma once
// Starting the application: the display check made before the QApplication
// exists, and SIGINT/SIGTERM turned into an orderly close on the GUI thread.
//
// Program entry, in this order:
//   if (!DisplayAvailable(argc, argv)) { ReportNoDisplay(); return 1; }
//   QApplication app(argc, argv);
//   InstallKeyStateTracking();                 // key_state.h
//   SetTerminationHandler(...close the main form...);
//
// Contract
// - DisplayAvailable / ReportNoDisplay: any thread, before or without a
//   QApplication; they only read the environment, the arguments and the X
//   server's local socket.
// - SetTerminationHandler: GUI thread, after the QApplication exists. The
//   first call installs the SIGINT and SIGTERM handlers (their handler only
//   sets a lock-free atomic flag and writes one byte into a socket pair,
//   both async-signal-safe, on whatever thread takes the signal) and a
//   socket notifier on the GUI thread that runs the handler from the event
//   loop. The socket pair is made once and stays open until the process
//   ends, so a handler running on another thread never writes into a
//   closed or reused descriptor. Later calls replace the handler; an empty one makes a signal quit
//   the event loop (QCoreApplication::quit). The handler may refuse to end
//   the program (a vetoed close): the process goes on.
// - A signal that arrives while an earlier one is still waiting for the GUI
//   thread (a hung loop) ends the process with the signal's default action,
//   so a second Ctrl+C always gets out. One that arrives while the handler
//   itself runs (it may run a nested loop) is taken as part of that close.
// - Without a QApplication SetTerminationHandler does nothing.
// - The handlers stay installed for the rest of the process; once the
//   application is destroyed a signal has the default action.

#include <functional>

// True when Qt will find something to open windows on: the platform chosen
// by "-platform" in the arguments, else QT_QPA_PLATFORM, else xcb. xcb needs
// DISPLAY (a local ":N" display must have its X server socket), wayland needs
// WAYLAND_DISPLAY; offscreen, minimal and the framebuffer platforms are
// always available. A list of fallbacks ("wayland;xcb") is available when
// one of them is.
bool DisplayAvailable(int argc, char** argv);

// Writes the one line that explains a missing display to stderr.
void ReportNoDisplay();

// Runs `handler` on the GUI thread when the process gets SIGINT or SIGTERM.
void SetTerminationHandler(std::function<void()> handler);
