#include "platform/desktop/wayland_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {
class TStackingFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // A window may be maximised before it shows or once it shows.
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::WindowStateChange) || !object->isWidgetType())
      return false;
    auto* shown = static_cast<QWidget*>(object);
    if (!shown->isWindow() || !shown->isVisible() || !shown->isMaximized() || StaysOnTop(shown))
      return false;
    // After the show has run: Qt makes the parent's Wayland surface there,
    // and a child can only name a parent that has one. A window shown anew
    // has a new surface, and its children lost it as their parent: they
    // are mapped anew under the new one.
    QMetaObject::invokeMethod(
        this,
        [parent = QPointer<QWidget>(shown), again = type == QEvent::Show] {
          AdoptStayOnTopWindows(parent, again);
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  static void AdoptStayOnTopWindows(QWidget* shown, bool again) {
    if (!shown || !shown->isVisible()) return;
    QWindow* parent = shown->windowHandle();
    if (!parent) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window == shown || !StaysOnTop(window) || !window->isVisible()) continue;
      QWindow* handle = window->windowHandle();
      if (!handle || (!again && handle->transientParent() == parent)) continue;
      handle->setTransientParent(parent);
      window->hide();
      window->show();
    }
  }

  static bool StaysOnTop(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  }
};
}  // namespace

void KeepStayOnTopWindowsAboveOnWayland() {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  static QPointer<TStackingFilter> filter;
  if (filter) return;
  filter = new TStackingFilter(qApp);
  qApp->installEventFilter(filter);
}
