#include "platform/process/gui_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "tests/support/watchdog.h"

namespace {

TEST(GuiThreadTest, RunsDirectlyOnTheGuiThread) {
  EXPECT_TRUE(IsGuiThread());
  bool ran = false;
  EXPECT_TRUE(RunOnGuiThread([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(GuiThreadTest, WorkerCallsRunOnTheGuiThreadInOrderAndWait) {
  QThread* gui = QThread::currentThread();
  std::vector<int> order;  // touched only on the GUI thread
  std::atomic<int> answered{0};
  std::atomic<bool> allOnGui{true};
  std::thread worker([&] {
    EXPECT_FALSE(IsGuiThread());
    for (int i = 0; i < 20; ++i) {
      bool ok = RunOnGuiThread([&, i] {
        if (QThread::currentThread() != gui) allOnGui = false;
        order.push_back(i);
      });
      // The call has finished when RunOnGuiThread returns.
      if (ok && int(order.size()) == i + 1) ++answered;
    }
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answered.load() == 20; }, 10000));
  worker.join();
  EXPECT_TRUE(allOnGui.load());
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

TEST(GuiThreadTest, PostedCallsRunLaterInOrder) {
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(PostToGuiThread([&order, i] { order.push_back(i); }));
  });
  worker.join();
  EXPECT_TRUE(PostToGuiThread([&order] { order.push_back(5); }));
  EXPECT_TRUE(order.empty());  // nothing runs before the loop does
  EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 6; }, 20000));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(GuiThreadTest, TheGuiThreadWaitingForAWorkerServesTheWorkersCalls) {
  Watchdog watchdog("the GUI thread waiting for a worker that waits for it");
  std::atomic<bool> done{false};
  int served = 0;  // GUI thread
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) RunOnGuiThread([&] { ++served; });
    done = true;
    WakeGuiThreadWaiters();
  });
  ServeGuiThreadUntil([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(served, 3);
}

TEST(GuiThreadTest, ACallRunningANestedLoopLetsLaterCallsRun) {
  std::atomic<bool> laterRan{false};
  bool nestedSawIt = false;
  std::thread worker;
  ASSERT_TRUE(PostToGuiThread([&] {
    // Like a message box: a nested loop while other threads keep handing
    // work to the GUI thread.
    worker = std::thread([&] { RunOnGuiThread([&] { laterRan = true; }); });
    nestedSawIt = QTest::qWaitFor([&] { return laterRan.load(); }, 20000);
  }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return worker.joinable(); }, 20000));
  worker.join();
  EXPECT_TRUE(nestedSawIt);
}

// Workers draw into their windows every 200 us while a 1 ms timer of the
// GUI thread draws into another. The repaints the workers ask for reach the
// GUI thread through our own queue only: run under the tsan preset, this
// shows no worker touching Qt's event queue (whose locks ThreadSanitizer
// cannot see, so a worker posting to it is reported as a race).
TEST(GuiThreadTest, WorkersDrawingIntoWindowsNeverTouchQt) {
  constexpr int kWorkers = 3;
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
  std::vector<std::unique_ptr<TSurfaceWidget>> windows;
  std::vector<std::unique_ptr<PaintCounter>> counters;
  for (int i = 0; i <= kWorkers; ++i) {
    windows.push_back(std::make_unique<TSurfaceWidget>());
    windows.back()->resize(16, 12);
    windows.back()->show();
    counters.push_back(std::make_unique<PaintCounter>());
    windows.back()->installEventFilter(counters.back().get());
  }
  const int32_t timerHandle = windows[kWorkers]->Handle();

  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&stop, handle = windows[w]->Handle()] {
      for (uint32_t i = 0; !stop.load(); ++i) {
        WithSurface(handle, [i](TBitmap& b) { b.FillRect(b.Bounds(), (i & 0xFF) * 0x100); });
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      WithSurface(handle, [](TBitmap& b) { b.FillRect(b.Bounds(), 0x0000FF00); });
    });
  }
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    WithSurface(timerHandle, [](TBitmap& b) { b.FillRect(b.Bounds(), 0x00FF0000); });
  });
  timer.start(1);
  QTest::qWait(300);
  stop = true;
  for (std::thread& worker : workers) worker.join();
  timer.stop();
  std::vector<int> paintsBefore;
  for (const auto& counter : counters) paintsBefore.push_back(counter->paints);
  // The last drawing of each worker is repainted.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        for (int w = 0; w < kWorkers; ++w)
          if (counters[w]->paints == paintsBefore[w]) return false;
        return true;
      },
      5000));
  for (int w = 0; w < kWorkers; ++w)
    EXPECT_EQ(WindowPixel(windows[w]->Handle(), 3, 3), 0x0000FF00u) << w;
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(WindowPixel(timerHandle, 3, 3), 0x00FF0000u);
}

// Ending the main loop changes the process for good, so this runs in a
// child process of its own. Exit code 0 means every check held.
int CheckCallsAfterTheLoopEnded() {
  std::atomic<bool> waitingRan{false};
  std::atomic<int> waitingAnswer{-1};
  std::thread waiter;
  QTimer::singleShot(0, [&] {
    // A worker that queues its call while the loop still runs, then the loop
    // ends before it gets to the call: the worker must be let go.
    waiter =
        std::thread([&] { waitingAnswer = RunOnGuiThread([&] { waitingRan = true; }) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  waiter.join();  // hangs (and the test times out) if the waiter is not released
  if (waitingAnswer != 0 || waitingRan) return 1;
  // The abandoned call must not run later either.
  QCoreApplication::processEvents();
  if (waitingRan) return 2;
  std::atomic<int> lateAnswer{-1};
  std::atomic<bool> lateRan{false};
  std::thread late([&] { lateAnswer = RunOnGuiThread([&] { lateRan = true; }) ? 1 : 0; });
  late.join();
  if (lateAnswer != 0 || lateRan) return 3;
  if (PostToGuiThread([] {})) return 4;
  // The GUI thread itself still runs its own calls directly.
  bool direct = false;
  if (!RunOnGuiThread([&] { direct = true; }) || !direct) return 5;
  return 0;
}

TEST(GuiThreadDeathTest, CallsAfterTheLoopEndedAnswerFalseWithoutRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(CheckCallsAfterTheLoopEnded()), testing::ExitedWithCode(0), "");
}

}  // namespace
