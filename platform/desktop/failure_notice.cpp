#include "platform/desktop/failure_notice.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <set>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/ui_text.h"
#include "platform/process/gui_thread.h"

namespace {
std::atomic<bool> gInWindows{false};
std::set<std::string> gShowing;  // GUI thread only: the boxes up now
}  // namespace

void ShowFailuresInWindows(bool on) { gInWindows.store(on); }
bool FailuresShowInWindows() { return gInWindows.load(); }

void TellFailure(const std::string& caption, const std::string& headline, const std::string& line,
                 int32_t ownerHandle) {
  std::fprintf(stderr, "flickerbox: %s\n", line.c_str());
  if (!gInWindows.load()) return;
  auto show = [caption, headline, line, ownerHandle] {
    // Translated here, as the line under it has no entry of its own.
    const std::string text = UiText(headline).toStdString() + "\n\n" + line;
    // The same failure said again while its box is up (a clip refused at
    // each of its play steps) is not a second box.
    if (!gShowing.insert(caption + '\n' + text).second) return;
    ShowMessageBox(ownerHandle, text, caption, kMbOk | kMbIconWarning);
    gShowing.erase(caption + '\n' + text);
  };
  // Through Qt's own queue, not only ours: a GUI thread that serves our
  // queue while it waits for a worker must not stop there for a person.
  PostToGuiThread([show] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
  });
}
