#include "platform/desktop/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <mutex>

#include "platform/process/gui_thread.h"

namespace {

struct TScreenFacts {
  TScreenSize Size;
  int32_t PpiX = 96;
  int32_t PpiY = 96;
};

std::mutex gLock;
bool gKnown = false;  // under gLock
TScreenFacts gFacts;  // under gLock

// GUI thread only.
TScreenFacts AskScreen() {
  TScreenFacts facts;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return facts;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return facts;
  facts.Size = {screen->geometry().width(), screen->geometry().height()};
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
    facts.PpiX = int32_t(std::lround(screen->logicalDotsPerInchX()));
    facts.PpiY = int32_t(std::lround(screen->logicalDotsPerInchY()));
    if (facts.PpiX <= 0) facts.PpiX = 96;
    if (facts.PpiY <= 0) facts.PpiY = 96;
  }
  return facts;
}

TScreenFacts Facts() {
  if (IsGuiThread()) {
    TScreenFacts facts = AskScreen();
    std::lock_guard lock(gLock);
    gFacts = facts;
    gKnown = true;
    return facts;
  }
  {
    std::lock_guard lock(gLock);
    if (gKnown) return gFacts;
  }
  // gLock is free while this waits: the GUI thread may be inside Facts and need it, and holding it
  // here would deadlock both. If the call cannot run, the defaults are returned but not
  // remembered, so a later call tries again.
  TScreenFacts facts;
  if (RunOnGuiThread([&] { facts = AskScreen(); })) {
    std::lock_guard lock(gLock);
    gFacts = facts;
    gKnown = true;
  }
  return facts;
}

}  // namespace

TScreenSize PrimaryScreenSize() { return Facts().Size; }

TScreenArea PrimaryScreenWorkArea() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect r = screen->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}
int32_t ScreenPixelsPerInchX() { return Facts().PpiX; }
int32_t ScreenPixelsPerInchY() { return Facts().PpiY; }
