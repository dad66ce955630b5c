#include "engine/win/program.h"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "engine/text_utils.h"
#include "engine/win/main_form.h"
#include "platform/desktop/app.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/key_state.h"
#include "platform/desktop/wayland_stacking.h"
#include "platform/process/end_request.h"
#include "platform/process/free_memory.h"
#include "platform/process/gui_thread.h"
#include "platform/process/program_end.h"

namespace {
// The termination signals are held (blocked, left pending) from the entry until
// the termination handler is in place: one that came while the libraries
// start or the scheme is built would otherwise kill the process with its
// default action, so an early Ctrl+C would give a status other than 0.
// A held signal is taken by the handler as soon as it is released.
bool gSignalsHeld = false;  // GUI thread only

sigset_t TerminationSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : TerminationSignals()) sigaddset(&set, signal);
  return set;
}

void HoldTerminationSignals() {
  const sigset_t set = TerminationSignalSet();
  gSignalsHeld = pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

void ReleaseTerminationSignals() {
  if (!gSignalsHeld) return;
  gSignalsHeld = false;
  const sigset_t set = TerminationSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The scheme while the event loop runs (GUI thread only). Qt's xcb platform
// ends the process with exit(1) from inside the loop when the connection to
// the X server breaks (the server was killed, the session ended), right
// after its warning about it; Xlib's I/O error handler does the same after
// the same warning. The warning is the last moment at which the audio engine
// and the other process-wide services are still alive, so the scheme's
// threads are stopped there and the program-end steps run (a recording is
// finished). The scheme itself is not destroyed: freeing its windows talks
// to the dead connection, which either ends the process at once from
// inside Xlib or, within Xlib's error handler, waits on Xlib's own lock for
// ever. Its temporary files go with exit().
TSchemeBase* gRunningScheme = nullptr;
QtMessageHandler gQtMessages = nullptr;

void EndSchemeBeforeExit() {
  TSchemeBase* scheme = gRunningScheme;
  gRunningScheme = nullptr;
  std::fputs("flickerbox: the display went away; the program ends\n", stderr);
  DisableDispatch();
  scheme->StopThreads();
  RunProgramEndSteps();
}

// Qt's Wayland plugin says it when its compositor has gone, on whichever
// thread found it out, and then ends the process with _exit(), past the
// handlers that remove the temporary files. The first thread to say it
// ends the program, the GUI thread as for a broken X connection (exit()
// where Qt's xcb would call it). Another thread asks the GUI thread to do
// so once it is done with what it is doing: a temporary file it is making
// at that moment is then one the end removes, where the hard-end steps run
// from here at once would miss it. Only a GUI thread that does not come
// within a second leaves it to those steps, which remove the files and
// finish a recording. A thread that says it later waits for that end
// instead of cutting it short.
std::atomic<bool> gWaylandGone{false};
constexpr auto kGuiEndWait = std::chrono::seconds(1);

[[noreturn]] void EndFromTheGuiThread() {
  if (gRunningScheme) EndSchemeBeforeExit();
  std::fflush(stderr);
  std::exit(1);
}

[[noreturn]] void EndOnBrokenWayland() {
  if (gWaylandGone.exchange(true))
    for (;;) pause();
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) EndFromTheGuiThread();
  if (PostToGuiThread([] { EndFromTheGuiThread(); })) std::this_thread::sleep_for(kGuiEndWait);
  std::fputs("flickerbox: the display went away; the program ends\n", stderr);
  RunHardEndSteps();
  std::_Exit(1);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // The headless platforms cannot raise a window and say so each time one
  // is shown: nothing follows from it, and on a terminal it cut into a
  // render's progress line.
  if (type == QtWarningMsg && text == QLatin1String("This plugin does not support raise()")) return;
  if (gQtMessages) gQtMessages(type, context, text);
  else std::fprintf(stderr, "%s\n", qPrintable(text));
  if (gRunningScheme && text.startsWith(QLatin1String("The X11 connection broke")) &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    EndSchemeBeforeExit();
  }
  if (gRunningScheme && (text.startsWith(QLatin1String("The Wayland connection broke")) ||
                         text.startsWith(QLatin1String("The Wayland connection experienced"))))
    EndOnBrokenWayland();
}

// Qt's messages while the application object is made. A display that is
// there but refuses the connection (no access cookie; WAYLAND_DISPLAY set
// without DISPLAY) makes Qt say several lines and abort, with a core dump
// on a desktop; the program says one line and ends with status 1, as it
// does when there is no display at all. The messages of a start that
// works are passed on once it has worked.
struct TStartMessage {
  QtMsgType Type;
  QString Text;
};
std::vector<TStartMessage>* gStartMessages = nullptr;

void OnStartQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    ReportRefusedDisplay();
    std::fflush(stderr);
    // Nothing of the program exists yet: no file to remove, no thread to end.
    std::_Exit(1);
  }
  if (gStartMessages) gStartMessages->push_back({type, text});
}

// Qt, GLib, xcb, SDL and FFmpeg open descriptors of their own at start; with
// a soft limit of a dozen or so one of them fails deep inside (a GLib trap,
// an xcb hang that ignores signals). The soft limit is raised to the hard
// one; below kMinOpenFiles even then the program does not start.
constexpr rlim_t kMinOpenFiles = 64;

bool EnoughOpenFiles() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kMinOpenFiles) return true;
  std::fprintf(stderr,
               "flickerbox: only %llu open files are allowed (ulimit -n); the program needs %llu\n",
               static_cast<unsigned long long>(limit.rlim_cur),
               static_cast<unsigned long long>(kMinOpenFiles));
  return false;
}

int RunWithApplication(int argc, char** argv, TRootSchemeFactory buildRootScheme,
                       const TProgramHooks& hooks) {
  InstallKeyStateTracking();
  KeepStayOnTopWindowsAboveOnWayland();
  InstallWindowDebugMessages();

  ClearProgramEndRequest();
  ResumeDialogs();
  MarkOrderlyEnd(false);
  if (hooks.BeforeBuild) {
    if (const int code = hooks.BeforeBuild()) {
      ReleaseTerminationSignals();
      return code;
    }
  }

  if (hooks.InfoBox || (argc > 1 && std::strcmp(argv[1], "/iq") == 0)) {
    SetTerminationHandler([] { EndDialogs(); });
    ReleaseTerminationSignals();
    ShowMessageBox(0, "Сделано в Qorvel.", "Qorvel Info", kMbOk);
    SetTerminationHandler({});
    return 0;
  }

  std::unique_ptr<TSchemeBase> scheme = buildRootScheme();
  TQVMainForm* mainForm = TQVMainForm::MainForm();
  if (!mainForm) {
    ReleaseTerminationSignals();
    std::fputs("flickerbox: the program's scheme made no window\n", stderr);
    return 1;
  }
  // Ctrl+C and kill end the program the way an accepted close does, so the
  // close chain (which deletes temporary files) runs. A box or file dialog
  // that is open closes as cancelled first: its nested loop is where the
  // signal was taken, and the chain that opened it must not wait for a
  // person. The form's start shows its boxes before the event loop runs,
  // where quitting the loop does nothing: the close there disables the
  // dispatch, which keeps the loop from starting at all.
  SetTerminationHandler([] {
    EndDialogs();
    if (TQVMainForm* form = TQVMainForm::MainForm()) form->RequestClose(true);
    else QCoreApplication::quit();
  });
  ReleaseTerminationSignals();
  ReturnFreeMemoryEveryMinute();
  mainForm->Start();
  if (hooks.AfterStart && DispatchEnabled()) hooks.AfterStart(*scheme);
  // A signal that came while no loop ran (the start shows nothing) is
  // taken now, as the loop would have.
  TakeTerminationSignal();
  gRunningScheme = scheme.get();
  int code = 0;
  if (hooks.InsteadOfLoop) code = hooks.InsteadOfLoop(*scheme);  // it sees a close itself
  else if (DispatchEnabled()) QApplication::exec();
  gRunningScheme = nullptr;
  // From here the end is under way whatever asked for it: a signal now
  // belongs to it, and the watchdog gives it longer.
  MarkOrderlyEnd(true);
  DisableDispatch();
  // Chains already running on other threads do not stop at the switch:
  // every thread is ended before the first element is freed.
  scheme->StopThreads();
  scheme.reset();
  RunProgramEndSteps();
  SetTerminationHandler({});
  TakeTerminationSignal();  // one that came during the end belonged to it
  return code;
}
}  // namespace

int RunProgram(int argc, char** argv, TRootSchemeFactory buildRootScheme) {
  return RunProgram(argc, argv, buildRootScheme, TProgramHooks{});
}

void TProgramHooks::ThenAfterStart(std::function<void(TSchemeBase& root)> step) {
  if (!AfterStart) {
    AfterStart = std::move(step);
    return;
  }
  AfterStart = [before = std::move(AfterStart), step = std::move(step)](TSchemeBase& root) {
    before(root);
    step(root);
  };
}

int RunProgram(int argc, char** argv, TRootSchemeFactory buildRootScheme,
               const TProgramHooks& hooks) {
  AllocateFromOnePool();
  if (QCoreApplication::instance()) return RunWithApplication(argc, argv, buildRootScheme, hooks);
  HoldTerminationSignals();
  if (!EnoughOpenFiles()) {
    ReleaseTerminationSignals();
    return 1;
  }
  if (!DisplayUsable(argc, argv)) {
    ReleaseTerminationSignals();
    return 1;
  }
  std::vector<TStartMessage> startMessages;
  gStartMessages = &startMessages;
  const QtMessageHandler before = qInstallMessageHandler(&OnStartQtMessage);
  QApplication app(argc, argv);
  qInstallMessageHandler(before);
  gStartMessages = nullptr;
  for (const TStartMessage& m : startMessages)
    qt_message_output(m.Type, QMessageLogContext(), m.Text);
  gQtMessages = qInstallMessageHandler(&OnQtMessage);
  QApplication::setApplicationName(QStringLiteral("Flickerbox"));
  QApplication::setOrganizationName(QStringLiteral("Flickerbox"));
  return RunWithApplication(argc, argv, buildRootScheme, hooks);
}
