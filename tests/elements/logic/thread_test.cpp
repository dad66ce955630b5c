// The thread element: worker passes, the running mark, the hand-over to the
// GUI thread and ending workers. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "elements/logic/thread.h"
#include "platform/process/gui_thread.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/support/watchdog.h"

namespace {

using Thread = LogicTest;
constexpr int kPatience = 5000;  // ms; only reached when something is broken

// A number for the calling thread, never reused within the process (thread
// ids are reused once a thread has been joined).
int ThreadSerial() {
  static std::atomic<int> next{0};
  thread_local const int serial = ++next;
  return serial;
}

// Records the thread of every call; can hold a call until released.
struct ThreadProbe {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::thread::id> threads;  // under lock
  std::vector<int> serials;              // under lock
  bool hold = false;                     // under lock
  std::atomic<int> calls{0};

  void Hit(TData&) {
    std::unique_lock guard(lock);
    threads.push_back(std::this_thread::get_id());
    serials.push_back(ThreadSerial());
    calls.fetch_add(1);
    changed.notify_all();
    changed.wait(guard, [&] { return !hold; });
  }
  void Release() {
    {
      std::lock_guard guard(lock);
      hold = false;
    }
    changed.notify_all();
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard guard(lock);
    return threads;
  }
  std::vector<int> Serials() {
    std::lock_guard guard(lock);
    return serials;
  }
};

bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kPatience); }

TEST_F(Thread, OnExecuteRunsOnceOnAnotherThread) {
  TQVThread element;
  element.Delay = 5;
  element.RunOnce = true;
  ThreadProbe execute;
  Connect<&ThreadProbe::Hit>(element.OnExecute, &execute);
  TData v;
  element.Start(v);
  ASSERT_TRUE(WaitFor([&] { return !element.IsRunning(); }));
  const auto threads = execute.Threads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST_F(Thread, StartDuringARunningPassIsIgnored) {
  TQVThread element;
  element.Delay = 5;
  element.RunOnce = true;
  element.Restart = false;
  ThreadProbe execute;
  execute.hold = true;
  Connect<&ThreadProbe::Hit>(element.OnExecute, &execute);
  TData v;
  element.Start(v);
  ASSERT_TRUE(WaitFor([&] { return execute.calls.load() == 1; }));
  element.Start(v);  // the pass is still inside OnExecute
  EXPECT_TRUE(element.IsRunning());
  execute.Release();
  ASSERT_TRUE(WaitFor([&] { return !element.IsRunning(); }));
  EXPECT_EQ(execute.calls.load(), 1);

  // Once the pass has finished, a Start makes a new worker.
  element.Start(v);
  ASSERT_TRUE(WaitFor([&] { return !element.IsRunning(); }));
  const auto threads = execute.Threads();
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_NE(threads[1], std::this_thread::get_id());
}

TEST_F(Thread, OnSyncExecuteRunsOnTheGuiThreadAfterOnExecute) {
  TQVThread element;
  element.Delay = 1;
  element.RunOnce = true;
  std::vector<std::string> log;  // written by turns: the worker waits
  struct Recorder {
    std::vector<std::string>* log;
    std::thread::id gui;
    void Execute(TData&) { log->push_back(std::this_thread::get_id() == gui ? "gui" : "worker"); }
  } recorder{&log, std::this_thread::get_id()};
  Connect<&Recorder::Execute>(element.OnExecute, &recorder);
  Connect<&Recorder::Execute>(element.OnSyncExecute, &recorder);
  TData v;
  element.Start(v);
  ASSERT_TRUE(WaitFor([&] { return !element.IsRunning(); }));
  EXPECT_EQ(log, (std::vector<std::string>{"worker", "gui"}));
}

TEST_F(Thread, DestroyingTheElementWhileAPassSleepsEndsTheWorkerFirst) {
  ThreadProbe execute;
  const auto begin = std::chrono::steady_clock::now();
  {
    TQVThread element;
    element.Delay = 60000;
    element.RunOnce = true;
    Connect<&ThreadProbe::Hit>(element.OnExecute, &execute);
    TData v;
    element.Start(v);
    EXPECT_TRUE(element.IsRunning());
  }
  // Generous: only a destructor that sat out the sleep would come near it.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
  EXPECT_EQ(execute.calls.load(), 0);
}

TEST_F(Thread, DestroyingTheElementWhileItsWorkerWaitsForTheGuiThread) {
  ThreadProbe sync;
  std::atomic<bool> executed{false};
  struct Flag {
    std::atomic<bool>* flag;
    void Set(TData&) { flag->store(true); }
  } flag{&executed};
  {
    TQVThread element;
    element.RunOnce = true;
    Connect<&Flag::Set>(element.OnExecute, &flag);
    Connect<&ThreadProbe::Hit>(element.OnSyncExecute, &sync);
    TData v;
    element.Start(v);
    // The GUI thread does not process events here, so the worker is on its
    // way to, or already in, its wait for the GUI thread.
    while (!executed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The hand-over left queued for the freed element does nothing.
  QTest::qWait(50);
  EXPECT_EQ(sync.calls.load(), 0);
}

TEST_F(Thread, RestartReplacesARunningWorker) {
  TQVThread element;
  element.Delay = 1;
  element.RunOnce = false;
  element.Restart = true;
  ThreadProbe execute;
  Connect<&ThreadProbe::Hit>(element.OnExecute, &execute);
  TData v;
  element.Start(v);
  ASSERT_TRUE(WaitFor([&] { return execute.calls.load() >= 3; }));
  element.Start(v);  // ends and joins the first worker before returning
  const size_t before = execute.Serials().size();
  ASSERT_TRUE(WaitFor([&] { return execute.Serials().size() >= before + 3; }));
  // Every pass after the Start came from the new worker only.
  const auto serials = execute.Serials();
  EXPECT_NE(serials.front(), serials.back());
  for (size_t i = before; i < serials.size(); ++i) EXPECT_EQ(serials[i], serials.back());
  EXPECT_TRUE(element.IsRunning());
}

TEST_F(Thread, StartFromInsideItsOwnPassIsIgnored) {
  TQVThread element;
  element.RunOnce = true;
  element.Restart = true;
  struct Again {
    TQVThread* element;
    std::atomic<int> calls{0};
    void Execute(TData& v) {
      calls.fetch_add(1);
      element->Start(v);  // would have to join itself
    }
  } again{&element};
  Connect<&Again::Execute>(element.OnExecute, &again);
  Connect<&Again::Execute>(element.OnSyncExecute, &again);
  TData v;
  element.Start(v);
  ASSERT_TRUE(WaitFor([&] { return !element.IsRunning(); }));
  EXPECT_EQ(again.calls.load(), 2);  // one OnExecute, one OnSyncExecute
}

TEST_F(Thread, StopThreadsEndsTheWorkerAndTheElementStaysUsable) {
  TQVThread element;
  element.Delay = 60000;
  element.RunOnce = true;
  ThreadProbe execute;
  Connect<&ThreadProbe::Hit>(element.OnExecute, &execute);
  TData v;
  element.Start(v);
  element.StopThreads();
  EXPECT_FALSE(element.IsRunning());
  element.StopThreads();  // nothing left to stop
  EXPECT_EQ(execute.calls.load(), 0);

  element.Delay = 1;
  element.Start(v);
  ASSERT_TRUE(WaitFor([&] { return !element.IsRunning(); }));
  EXPECT_EQ(execute.calls.load(), 1);
}

// The pass waits for the GUI thread in a plain hand-over (as an edit's text
// or a message box would) while the GUI thread ends the worker. The GUI
// thread serves the hand-over while it waits; the call it serves reaches the
// element being ended, which must neither wait for itself nor restart.
TEST_F(Thread, EndingAWorkerOnTheGuiThreadServesItsWaitForTheGuiThread) {
  TQVThread element;
  element.RunOnce = true;
  element.Restart = true;
  struct Asker {
    TQVThread* element;
    std::atomic<bool> asking{false};
    std::atomic<int> answered{0};
    bool sawRunning = false;  // GUI thread
    void Execute(TData&) {
      asking = true;
      const bool ran = RunOnGuiThread([this] {
        sawRunning = element->IsRunning();
        TData again;
        element->Start(again);
      });
      if (ran) answered.fetch_add(1);
    }
  } asker{&element};
  Connect<&Asker::Execute>(element.OnExecute, &asker);
  TData v;
  element.Start(v);
  while (!asker.asking.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    Watchdog watchdog("ending a worker that waits for the GUI thread");
    element.StopThreads();
  }
  EXPECT_EQ(asker.answered.load(), 1);
  EXPECT_TRUE(asker.sawRunning);
  EXPECT_FALSE(element.IsRunning()) << "the Start made while it was being ended is ignored";
  QTest::qWait(20);
  EXPECT_EQ(asker.answered.load(), 1);
}

TEST_F(Thread, NothingFiresWhileDispatchIsOff) {
  DisableDispatch();
  TQVThread element;
  element.RunOnce = true;
  ThreadProbe execute;
  Connect<&ThreadProbe::Hit>(element.OnExecute, &execute);
  TData v;
  element.Start(v);
  ASSERT_TRUE(WaitFor([&] { return !element.IsRunning(); }));
  EXPECT_EQ(execute.calls.load(), 0);
}

// Starts a worker whose OnSyncExecute is handed to the GUI thread while the
// GUI thread is busy, and ends the main event loop before it gets to it. Exit
// code 0 when the worker then gave up its wait by itself, before anyone
// ended it, and nothing fired on the GUI thread.
void EndTheLoopWhileAWorkerWaits() {
  EnableDispatch();
  std::atomic<bool> executed{false};
  std::atomic<int> synced{0};
  struct Probe {
    std::atomic<bool>* executed;
    std::atomic<int>* synced;
    void Execute(TData&) { executed->store(true); }
    void Sync(TData&) { synced->fetch_add(1); }
  } probe{&executed, &synced};
  auto element = std::make_unique<TQVThread>();
  element->RunOnce = true;
  Connect<&Probe::Execute>(element->OnExecute, &probe);
  Connect<&Probe::Sync>(element->OnSyncExecute, &probe);
  QTimer::singleShot(0, qApp, [&] {
    TData v;
    element->Start(v);
    while (!executed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (element->IsRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool ended = !element->IsRunning();
  element.reset();
  std::exit(!ended ? 2 : synced.load() != 0 ? 3 : 0);
}

// In a child process: the end of the main event loop cannot be undone.
TEST(ThreadShutdown, AWorkerWaitingForTheGuiThreadEndsWhenTheLoopEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndTheLoopWhileAWorkerWaits(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
