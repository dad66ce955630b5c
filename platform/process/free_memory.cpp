#include "platform/process/free_memory.h"

#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>

void ReturnFreeMemoryEveryMinute() {
  QCoreApplication* app = QCoreApplication::instance();
  const QString name = QStringLiteral("flickerbox-free-memory");
  if (!app || app->findChild<QTimer*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* timer = new QTimer(app);
  timer->setObjectName(name);
  // Whole free pages inside every pool are given back, not only the tops.
  QObject::connect(timer, &QTimer::timeout, timer, [] { malloc_trim(0); });
  timer->start(60 * 1000);
}

void AllocateFromOnePool() { mallopt(M_ARENA_MAX, 1); }
