#include "engine/win/program.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/text_utils.h"
#include "engine/win/main_form.h"
#include "platform/app.h"
#include "platform/dialogs.h"
#include "platform/key_state.h"
#include "platform/program_end.h"

namespace {
int RunWithApplication(int argc, char** argv, TRootSchemeFactory buildRootScheme,
                       const TProgramHooks& hooks) {
  InstallKeyStateTracking();
  InstallWindowDebugMessages();

  if (argc > 1 && std::strcmp(argv[1], "/iq") == 0) {
    ShowMessageBox(0, "Сделано в Qorvel.", "Qorvel Info", kMbOk);
    return 0;
  }

  std::unique_ptr<TSchemeBase> scheme = buildRootScheme();
  TQVMainForm* mainForm = TQVMainForm::MainForm();
  if (!mainForm) {
    std::fputs("flickerbox: the program's scheme made no window\n", stderr);
    return 1;
  }
  // Ctrl+C and kill end the program the way an accepted close does, so the
  // close chain (which deletes temporary files) runs.
  SetTerminationHandler([] {
    if (TQVMainForm* form = TQVMainForm::MainForm()) form->RequestClose(true);
    else QCoreApplication::quit();
  });
  mainForm->Start();
  if (hooks.AfterStart) hooks.AfterStart(*scheme);
  const int code = hooks.InsteadOfLoop ? hooks.InsteadOfLoop(*scheme) : (QApplication::exec(), 0);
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
  if (QCoreApplication::instance()) return RunWithApplication(argc, argv, buildRootScheme, hooks);
  if (!DisplayAvailable(argc, argv)) {
    ReportNoDisplay();
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Flickerbox"));
  QApplication::setOrganizationName(QStringLiteral("Flickerbox"));
  return RunWithApplication(argc, argv, buildRootScheme, hooks);
}
