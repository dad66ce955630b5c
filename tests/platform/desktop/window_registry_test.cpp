/*
 * Checks the two-way mapping between widgets and int32_t handles: registering gives a positive
 * handle, lookups work in both directions, and destroying a widget ends both. Handles are compared
 * only with each other or with zero, so no test depends on which numbers were given out before it.
 */
#include "platform/desktop/window_registry.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <set>
#include <thread>

namespace {

TEST(WindowRegistryTest, HandlesAreUniquePositiveAndStable) {
  QWidget a;
  QWidget b;
  const int32_t ha = RegisterWindow(&a);
  const int32_t hb = RegisterWindow(&b);
  EXPECT_GT(ha, 0);
  EXPECT_GT(hb, 0);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(RegisterWindow(&a), ha);
  EXPECT_EQ(WindowFromHandle(ha), &a);
  EXPECT_EQ(HandleOfWindow(&b), hb);
  EXPECT_EQ(RegisterWindow(nullptr), 0);
}

TEST(WindowRegistryTest, ZeroNegativeAndUnknownHandlesAnswerNothing) {
  EXPECT_EQ(WindowFromHandle(kScreenHandle), nullptr);
  EXPECT_EQ(WindowFromHandle(-5), nullptr);
  EXPECT_EQ(WindowFromHandle(INT32_MAX), nullptr);
  QWidget unregistered;
  EXPECT_EQ(HandleOfWindow(&unregistered), 0);
}

TEST(WindowRegistryTest, DestroyedWindowsLeaveStaleHandlesThatAreNeverReused) {
  std::set<int32_t> seen;
  int32_t stale = 0;
  for (int i = 0; i < 50; ++i) {
    // Freed and allocated again, widgets often land at the same address.
    auto w = std::make_unique<QWidget>();
    const int32_t h = RegisterWindow(w.get());
    EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " given twice";
    // Dangles after the reset below, so the lookup can use it only as an address to search for,
    // not as a widget to read.
    const QWidget* raw = w.get();
    w.reset();
    EXPECT_EQ(WindowFromHandle(h), nullptr);
    EXPECT_EQ(HandleOfWindow(raw), 0);
    stale = h;
  }
  // Children die with their parent and go stale too.
  auto parent = std::make_unique<QWidget>();
  auto* child = new QWidget(parent.get());
  const int32_t hc = RegisterWindow(child);
  parent.reset();
  EXPECT_EQ(WindowFromHandle(hc), nullptr);
  // The loop's last handle still finds nothing, though another widget has been registered since.
  EXPECT_EQ(WindowFromHandle(stale), nullptr);
}

TEST(WindowRegistryTest, LookupFromAnotherThread) {
  QWidget w;
  const int32_t h = RegisterWindow(&w);
  const QWidget* found = nullptr;
  // Joining before the comparison makes the write to found visible here and keeps w alive during
  // the lookup.
  std::thread([&] { found = WindowFromHandle(h); }).join();
  EXPECT_EQ(found, &w);
}

}  // namespace
