// The render clock's followers: a thread that paces itself on the clock has
// done everything due by a time before the clock is seen standing there.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process/render_clock.h"

namespace {

TEST(RenderClock, FollowerHasDoneWhatIsDueBeforeTheClockMovesOn) {
  render_clock::Begin();
  std::mutex lock;
  std::vector<int64_t> done;  // the times the follower reached
  std::atomic<bool> stop{false};
  auto follower = std::make_unique<render_clock::TFollower>();
  std::thread worker([&] {
    // Work due every 30 ms of the clock, each piece slow on the wall clock.
    for (int64_t due = 0; due <= 300'000 && !stop; due += 30'000) {
      while (!follower->WaitUntil(due, 5))
        if (stop) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard guard(lock);
      done.push_back(due);
    }
    follower->Leave();
  });
  const auto reached = [&] {
    std::lock_guard guard(lock);
    return done.empty() ? int64_t(-1) : done.back();
  };
  render_clock::AdvanceTo(0);
  EXPECT_EQ(reached(), 0);
  render_clock::AdvanceTo(100'000);
  EXPECT_EQ(reached(), 90'000);
  int fired = 0;
  render_clock::At(150'000, [&] {
    // What is due at the event's own time is done before it fires.
    EXPECT_EQ(reached(), 150'000);
    ++fired;
  });
  render_clock::AdvanceTo(200'000);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(reached(), 180'000);
  render_clock::AdvanceTo(1'000'000);  // the follower has left by then
  EXPECT_EQ(reached(), 300'000);
  stop = true;
  worker.join();
  render_clock::End();
}

TEST(RenderClock, EventsFireInTimeOrderAndCanBeCancelled) {
  render_clock::Begin();
  std::vector<int> order;
  render_clock::At(20, [&] { order.push_back(2); });
  const auto dropped = render_clock::At(10, [&] { order.push_back(0); });
  render_clock::At(10, [&] {
    order.push_back(1);
    // Due at once: fires in this same advance.
    render_clock::At(10, [&] { order.push_back(3); });
  });
  render_clock::Cancel(dropped);
  render_clock::AdvanceTo(15);
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  render_clock::AdvanceTo(5);  // never back
  EXPECT_EQ(render_clock::NowUs(), 15);
  render_clock::AdvanceTo(20);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
  render_clock::End();
}

}  // namespace
