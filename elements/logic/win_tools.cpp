#include "elements/logic/win_tools.h"

#include <QWidget>

#include "platform/desktop/window_registry.h"
#include "platform/process/gui_thread.h"

namespace {
void ShowWindow(int32_t handle, bool maximized) {
  RunOnGuiThread([handle, maximized] {
    // Looked up on the GUI thread: the window may have gone in between.
    QWidget* window = WindowFromHandle(handle);
    if (!window) return;
    if (maximized) window->showMaximized();
    else window->showNormal();
    window->raise();
    window->activateWindow();
  });
}
}  // namespace

void TQVWinTools::ShowNormal(TData& v) { ShowWindow(ReadInteger(v, Handle, 0), false); }

void TQVWinTools::Maximize(TData& v) { ShowWindow(ReadInteger(v, Handle, 0), true); }
