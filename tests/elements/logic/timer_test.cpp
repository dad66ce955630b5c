// The timer element on a real event loop. Durations are never asserted
// beyond generous bounds; waits are for conditions.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QTimer>

#include "elements/logic/timer.h"
#include "tests/elements/logic/logic_fixture.h"

namespace {

using Timer = LogicTest;
using V = std::vector<std::string>;

constexpr int kPatience = 5000;  // ms; only reached when something is broken

TEST_F(Timer, AutoStopOneGivesOneTickThenStop) {
  TQVTimer timer;
  timer.SetIntervalProperty(10);
  timer.SetAutoStop(1);
  std::vector<std::string> log;
  Spy tick(&log, "tick"), stop(&log, "stop");
  Connect<&Spy::Take>(timer.OnTimer, &tick);
  Connect<&Spy::Take>(timer.OnStop, &stop);

  TData v;
  timer.Start(v);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stop.got.empty(); }, kPatience));
  EXPECT_FALSE(timer.IsRunning());
  QTest::qWait(100);  // ten more periods: nothing may follow
  EXPECT_EQ(log, (V{"tick=empty", "stop=empty"}));

  timer.Start(v);  // the countdown reloads
  ASSERT_TRUE(QTest::qWaitFor([&] { return stop.got.size() == 2; }, kPatience));
  EXPECT_EQ(log, (V{"tick=empty", "stop=empty", "tick=empty", "stop=empty"}));
}

TEST_F(Timer, StopOnAnIdleTimerStillFiresOnStop) {
  TQVTimer timer;
  Spy stop;
  Connect<&Spy::Take>(timer.OnStop, &stop);
  TData v;
  timer.Stop(v);
  EXPECT_EQ(stop.got, (V{"empty"}));
  EXPECT_FALSE(timer.IsRunning());
}

TEST_F(Timer, EnableRunsWithoutAutoStopCountdown) {
  TQVTimer timer;
  timer.SetIntervalProperty(5);
  timer.SetEnable(1);
  Spy tick;
  Connect<&Spy::Take>(timer.OnTimer, &tick);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tick.got.size() >= 3; }, kPatience));
  timer.SetEnable(0);
  EXPECT_FALSE(timer.IsRunning());
}

TEST_F(Timer, IntervalRestartsOnlyOnAChange) {
  TQVTimer timer;
  timer.SetIntervalProperty(1000);
  TData v;
  timer.Start(v);
  QTest::qWait(300);
  // Neither a second Start nor the same period restarts the period.
  timer.Start(v);
  TData same = IntegerValue(1000);
  timer.SetInterval(same);
  EXPECT_LT(timer.RemainingMs(), 950);
  EXPECT_EQ(Describe(same), "i:1000");  // not consumed
  TData longer = TextValue("4000");
  timer.SetInterval(longer);
  EXPECT_EQ(timer.Interval(), 4000);
  EXPECT_GT(timer.RemainingMs(), 3000);
}

// Behind OnTimer: the first tick runs a nested event loop until `nestedDone`
// says so, then posts a marker that runs once control is back in the outer
// event loop; later ticks are only logged. Stops the timer after the marker
// and one more tick.
struct NestingReceiver {
  TQVTimer* timer = nullptr;
  QObject context;
  std::function<bool()> nestedDone;
  std::vector<std::string> log;
  int depth = 0;
  int maxDepth = 0;
  bool markerSeen = false;

  void Tick(TData&) {
    maxDepth = std::max(maxDepth, ++depth);
    log.push_back("tick");
    if (log.size() == 1) {
      EXPECT_TRUE(QTest::qWaitFor(nestedDone, kPatience));
      QMetaObject::invokeMethod(
          &context,
          [this] {
            markerSeen = true;
            log.push_back("marker");
          },
          Qt::QueuedConnection);
    } else if (markerSeen) {
      TData none;
      timer->Stop(none);
    }
    --depth;
  }
  // Ticks handled after the nested one and before the marker.
  int TicksBeforeMarker() const {
    int n = 0;
    for (size_t i = 1; i < log.size() && log[i] == "tick"; ++i) ++n;
    return n;
  }
};

TEST_F(Timer, NestedLoopDropsTicksWithoutQueueTicks) {
  TQVTimer timer;
  timer.SetIntervalProperty(10);
  timer.QueueTicks = false;
  NestingReceiver receiver;
  receiver.timer = &timer;
  // A second timer of the same period stands in for the ticks that arrive
  // while the first one is nested: the element drops them without a trace.
  int proxyTicks = 0;
  QTimer proxy;
  proxy.setInterval(10);
  QObject::connect(&proxy, &QTimer::timeout, [&] { ++proxyTicks; });
  receiver.nestedDone = [&] { return proxyTicks >= 8; };
  Connect<&NestingReceiver::Tick>(timer.OnTimer, &receiver);
  TData v;
  timer.Start(v);
  proxy.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.IsRunning(); }, kPatience));

  EXPECT_EQ(receiver.maxDepth, 1);  // OnTimer is never re-entered
  // At most a tick that came in the nested loop's very last round is still
  // delivered after it; the others are gone.
  EXPECT_LE(receiver.TicksBeforeMarker(), 1);
  EXPECT_EQ(timer.Nesting(), 0);
}

TEST_F(Timer, NestedLoopQueuesTicksWithQueueTicks) {
  TQVTimer timer;
  timer.SetIntervalProperty(10);
  timer.QueueTicks = true;
  NestingReceiver receiver;
  receiver.timer = &timer;
  // The outer tick plus three that arrived while it was nested.
  receiver.nestedDone = [&] { return timer.Nesting() >= 4; };
  Connect<&NestingReceiver::Tick>(timer.OnTimer, &receiver);
  TData v;
  timer.Start(v);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.IsRunning(); }, kPatience));

  EXPECT_EQ(receiver.maxDepth, 1);
  // The waiting ticks were handled one after another before the outer tick
  // returned to the event loop.
  EXPECT_GE(receiver.TicksBeforeMarker(), 3);
  EXPECT_EQ(timer.Nesting(), 0);
}

TEST_F(Timer, AutoStopEndsQueuedTicksToo) {
  TQVTimer timer;
  timer.SetIntervalProperty(10);
  timer.QueueTicks = true;
  timer.SetAutoStop(2);
  NestingReceiver receiver;
  receiver.timer = &timer;
  receiver.nestedDone = [&] { return timer.Nesting() >= 4; };
  Connect<&NestingReceiver::Tick>(timer.OnTimer, &receiver);
  Spy stop;
  Connect<&Spy::Take>(timer.OnStop, &stop);
  TData v;
  timer.Start(v);
  ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.markerSeen; }, kPatience));
  QTest::qWait(50);
  EXPECT_EQ(receiver.log, (V{"tick", "tick", "marker"}));
  EXPECT_EQ(stop.got.size(), 1u);
  EXPECT_EQ(timer.Nesting(), 0);
}

TEST_F(Timer, DestroyingARunningTimerDropsItsTicks) {
  Spy tick;
  {
    TQVTimer timer;
    timer.SetIntervalProperty(10);
    Connect<&Spy::Take>(timer.OnTimer, &tick);
    TData v;
    timer.Start(v);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tick.got.empty(); }, kPatience));
  }
  const size_t seen = tick.got.size();
  QTest::qWait(50);
  EXPECT_EQ(tick.got.size(), seen);
}

}  // namespace
