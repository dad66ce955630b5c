#include "engine/win/program.h"

#include <QApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/text_utils.h"
#include "engine/win/main_form.h"
#include "platform/app.h"
#include "platform/dialogs.h"
#include "platform/free_memory.h"
#include "platform/key_state.h"
#include "platform/program_end.h"

namespace {
// SIGINT and SIGTERM are held (blocked, left pending) from the entry until
// the termination handler is in place: one that came while the libraries
// start or the scheme is built would otherwise kill the process with its
// default action, so an early Ctrl+C would give a status other than 0.
// A held signal is taken by the handler as soon as it is released.
bool gSignalsHeld = false;  // GUI thread only

void HoldTerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  gSignalsHeld = pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

void ReleaseTerminationSignals() {
  if (!gSignalsHeld) return;
  gSignalsHeld = false;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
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

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gQtMessages) gQtMessages(type, context, text);
  else std::fprintf(stderr, "%s\n", qPrintable(text));
  if (gRunningScheme && text.startsWith(QLatin1String("The X11 connection broke")) &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    EndSchemeBeforeExit();
  }
}

int RunWithApplication(int argc, char** argv, TRootSchemeFactory buildRootScheme,
                       const TProgramHooks& hooks) {
  InstallKeyStateTracking();
  InstallWindowDebugMessages();

  if (argc > 1 && std::strcmp(argv[1], "/iq") == 0) {
    ReleaseTerminationSignals();
    ShowMessageBox(0, "Сделано в Qorvel.", "Qorvel Info", kMbOk);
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
  // close chain (which deletes temporary files) runs.
  SetTerminationHandler([] {
    if (TQVMainForm* form = TQVMainForm::MainForm()) form->RequestClose(true);
    else QCoreApplication::quit();
  });
  ReleaseTerminationSignals();
  ReturnFreeMemoryEveryMinute();
  mainForm->Start();
  if (hooks.AfterStart) hooks.AfterStart(*scheme);
  gRunningScheme = scheme.get();
  const int code = hooks.InsteadOfLoop ? hooks.InsteadOfLoop(*scheme) : (QApplication::exec(), 0);
  gRunningScheme = nullptr;
  DisableDispatch();
  // Chains already running on other threads do not stop at the switch:
  // every thread is ended before the first element is freed.
  scheme->StopThreads();
  scheme.reset();
  RunProgramEndSteps();
  SetTerminationHandler({});
  return code;
}
}  // namespace

int RunProgram(int argc, char** argv, TRootSchemeFactory buildRootScheme) {
  return RunProgram(argc, argv, buildRootScheme, TProgramHooks{});
}

int RunProgram(int argc, char** argv, TRootSchemeFactory buildRootScheme,
               const TProgramHooks& hooks) {
  AllocateFromOnePool();
  if (QCoreApplication::instance()) return RunWithApplication(argc, argv, buildRootScheme, hooks);
  HoldTerminationSignals();
  if (!DisplayAvailable(argc, argv)) {
    ReleaseTerminationSignals();
    ReportNoDisplay();
    return 1;
  }
  QApplication app(argc, argv);
  gQtMessages = qInstallMessageHandler(&OnQtMessage);
  QApplication::setApplicationName(QStringLiteral("Flickerbox"));
  QApplication::setOrganizationName(QStringLiteral("Flickerbox"));
  return RunWithApplication(argc, argv, buildRootScheme, hooks);
}
