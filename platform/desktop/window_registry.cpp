#include "platform/desktop/window_registry.h"

#include <QWidget>

#include <mutex>
#include <unordered_map>

namespace {

std::mutex gLock;
int32_t gLastHandle = 0;                                // under gLock
std::unordered_map<int32_t, QWidget*> gByHandle;        // under gLock
std::unordered_map<const QWidget*, int32_t> gByWidget;  // under gLock

void Unregister(int32_t handle) {
  std::lock_guard lock(gLock);
  auto it = gByHandle.find(handle);
  if (it == gByHandle.end()) return;
  gByWidget.erase(it->second);
  gByHandle.erase(it);
}

}  // namespace

int32_t RegisterWindow(QWidget* w) {
  if (!w) return 0;
  int32_t handle;
  {
    std::lock_guard lock(gLock);
    auto it = gByWidget.find(w);
    if (it != gByWidget.end()) return it->second;
    // Handles are never reused; 2^31 registrations in one run cannot happen
    // in practice, and running out answers 0 (no handle) instead of wrapping.
    if (gLastHandle == INT32_MAX) return 0;
    handle = ++gLastHandle;
    gByHandle.emplace(handle, w);
    gByWidget.emplace(w, handle);
  }
  // QObject::destroyed is emitted while the widget is being torn down on the
  // GUI thread, before its memory is released, so no lookup can hand out a
  // freed widget to the GUI thread.
  QObject::connect(w, &QObject::destroyed, [handle] { Unregister(handle); });
  return handle;
}

QWidget* WindowFromHandle(int32_t handle) {
  if (handle <= 0) return nullptr;
  std::lock_guard lock(gLock);
  auto it = gByHandle.find(handle);
  return it == gByHandle.end() ? nullptr : it->second;
}

int32_t HandleOfWindow(const QWidget* w) {
  if (!w) return 0;
  std::lock_guard lock(gLock);
  auto it = gByWidget.find(w);
  return it == gByWidget.end() ? 0 : it->second;
}
