// The timer and the thread element on the render clock: ticks and passes
// come when the render moves the clock there, never by the wall clock.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "elements/logic/thread.h"
#include "elements/logic/timer.h"
#include "platform/process/render_clock.h"
#include "tests/elements/logic/logic_fixture.h"

namespace {

class RenderClockElements : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    render_clock::Begin();
  }
  void TearDown() override {
    render_clock::End();
    LogicTest::TearDown();
  }
};

// Notes the clock's time (ms) and the thread of every value that reaches it.
struct ClockSpy {
  std::vector<std::string>* log;
  std::string name;
  void Take(TData&) {
    log->push_back(name + "@" + std::to_string(render_clock::NowUs() / 1000) +
                   (std::this_thread::get_id() == gui ? "" : "/worker"));
  }
  std::thread::id gui = std::this_thread::get_id();
};

using V = std::vector<std::string>;

TEST_F(RenderClockElements, TimerTicksWhenTheClockReachesEachPeriod) {
  TQVTimer timer;
  timer.SetIntervalProperty(100);
  timer.SetAutoStop(3);
  V log;
  ClockSpy tick{&log, "tick"}, stop{&log, "stop"};
  Connect<&ClockSpy::Take>(timer.OnTimer, &tick);
  Connect<&ClockSpy::Take>(timer.OnStop, &stop);
  TData v;
  timer.Start(v);
  EXPECT_EQ(timer.RemainingMs(), 100);

  render_clock::AdvanceTo(99'000);
  EXPECT_TRUE(log.empty());
  // However long the wall clock takes, nothing comes before the clock moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  render_clock::AdvanceTo(99'999);
  EXPECT_TRUE(log.empty());

  render_clock::AdvanceTo(250'000);
  EXPECT_EQ(log, (V{"tick@100", "tick@200"}));
  // A new period restarts from now: 250 + 40.
  timer.SetIntervalProperty(40);
  render_clock::AdvanceTo(1'000'000);
  EXPECT_EQ(log, (V{"tick@100", "tick@200", "tick@290", "stop@290"}));
  EXPECT_FALSE(timer.IsRunning());
}

TEST_F(RenderClockElements, TimersOfOneTimeTickInTheOrderTheyWereStarted) {
  TQVTimer first, second;
  first.SetIntervalProperty(50);
  second.SetIntervalProperty(25);
  V log;
  ClockSpy a{&log, "a"}, b{&log, "b"};
  Connect<&ClockSpy::Take>(first.OnTimer, &a);
  Connect<&ClockSpy::Take>(second.OnTimer, &b);
  first.SetEnable(1);
  second.SetEnable(1);
  render_clock::AdvanceTo(100'000);
  first.SetEnable(0);
  render_clock::AdvanceTo(125'000);
  EXPECT_EQ(log, (V{"b@25", "a@50", "b@50", "b@75", "a@100", "b@100", "b@125"}));
}

TEST_F(RenderClockElements, ThreadPassComesOnTheGuiThreadAfterItsDelayAndDropsStartsMeanwhile) {
  TQVThread thread;
  thread.Delay = 5;
  thread.RunOnce = true;
  V log;
  ClockSpy execute{&log, "execute"}, sync{&log, "sync"};
  Connect<&ClockSpy::Take>(thread.OnExecute, &execute);
  Connect<&ClockSpy::Take>(thread.OnSyncExecute, &sync);
  TData v;
  render_clock::AdvanceTo(10'000);
  thread.Start(v);
  EXPECT_TRUE(thread.IsRunning());
  render_clock::AdvanceTo(12'000);
  thread.Start(v);  // a burst while the pass waits: dropped
  render_clock::AdvanceTo(20'000);
  EXPECT_EQ(log, (V{"execute@15", "sync@15"}));
  EXPECT_FALSE(thread.IsRunning());

  thread.Start(v);
  thread.StopThreads();
  render_clock::AdvanceTo(40'000);
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
