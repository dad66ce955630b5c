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
//   first call installs the handlers of SIGINT, SIGTERM and SIGHUP (a
//   closed terminal or a dropped SSH session ends the program the same
//   way; SIGQUIT keeps its default action and its core dump, as that is
//   what a person sends it for). A signal the process was started with
//   ignored (`nohup`'s SIGHUP, SIGINT in a script's background job) stays
//   ignored, also once the application is destroyed. The handler only
//   marks the request (platform/process/end_request.h, which long loops on the GUI
//   thread look at), sets lock-free atomics, writes one byte into a socket
//   pair and wakes the watchdog, all async-signal-safe, on whatever thread
//   takes the signal; a socket notifier on the GUI thread runs the handler from the
//   event loop. The socket pair is made once and stays open until the
//   process ends, so a handler running on another thread never writes into
//   a closed or reused descriptor. Later calls replace the handler; an
//   empty one makes a signal quit the event loop (QCoreApplication::quit).
//   The handler may refuse to end the program (a vetoed close): the
//   process goes on.
// - Signals that arrive while an earlier one still waits for the GUI
//   thread belong to the same end. When the loop has not taken a signal
//   within the take limit (a loop that truly hangs; see below), or a further signal
//   comes after the first has waited kImpatientSecondSignalMs, a watchdog
//   thread ends the process: one line on stderr, the hard-end steps
//   (program_end.h: temporary files, the recording) and exit status
//   128 + the signal. One that arrives while the handler itself runs (it
//   may run a nested loop) is taken as part of that close.
// - Without a QApplication SetTerminationHandler does nothing.
// - The handlers stay installed for the rest of the process; once the
//   application is destroyed a signal it armed has the default action.

#include <cstdint>
#include <functional>
#include <vector>

// True when Qt will find something to open windows on: the platform chosen
// by "-platform" in the arguments, else QT_QPA_PLATFORM, else xcb. xcb needs
// DISPLAY (a local ":N" display must have its X server socket), wayland needs
// WAYLAND_DISPLAY; offscreen, minimal and the framebuffer platforms are
// always available. A list of fallbacks ("wayland;xcb") is available when
// one of them is.
bool DisplayAvailable(int argc, char** argv);

// Writes the one line that explains a missing display to stderr.
void ReportNoDisplay();

// True when Qt would take xcb and the X server refuses the connection (no
// access cookie, a server that hangs up). Connects once, quietly.
bool DisplayRefuses(int argc, char** argv);
// The one line that explains a refusing display.
void ReportRefusedDisplay();

// Both checks above, in order; false after the one line that says why.
bool DisplayUsable(int argc, char** argv);

// Runs `handler` on the GUI thread when the process gets SIGINT, SIGTERM or
// SIGHUP (each unless it was ignored when the process started).
void SetTerminationHandler(std::function<void()> handler);

// SIGINT, SIGTERM and SIGHUP: the signals that end the program the orderly way.
const std::vector<int>& TerminationSignals();

// How long the GUI thread may leave a termination signal waiting before
// the watchdog ends the process (tests shorten it; any thread): so much of
// the GUI thread's own running time, or kTakeLimitWallFactor times as much
// wall time, whichever comes first. A loop that spins is ended after the
// limit however busy the machine is, one that waits for ever after the
// longer wall time, and a healthy loop on a machine too busy to run it is
// not taken for either.
constexpr int64_t kDefaultSignalTakeLimitMs = 4000;
constexpr int64_t kTakeLimitWallFactor = 5;
constexpr int64_t kImpatientSecondSignalMs = 1000;
void SetSignalTakeLimit(int64_t milliseconds);

// GUI thread: runs the handler now for a signal that waits for the loop, as
// the loop would (for a signal that came while no loop ran).
void TakeTerminationSignal();

// The program's orderly end is under way (true) or not yet (false): a
// signal then waits for nothing, and the watchdog allows the end steps
// (threads stopped, a recording finished) kOrderlyEndLimitMs before it
// ends the process the hard way. Any thread.
constexpr int64_t kOrderlyEndLimitMs = 20000;
void MarkOrderlyEnd(bool underWay);
