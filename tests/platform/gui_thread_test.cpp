#include "platform/gui_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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
  EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 6; }, 5000));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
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
    waiter = std::thread([&] {
      waitingAnswer = RunOnGuiThread([&] { waitingRan = true; }) ? 1 : 0;
    });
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
