#include "platform/process/render_clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace render_clock {
namespace {
struct Waiter {
  const TFollower* follower;
  // -1 while the follower works; else the time it rests until.
  int64_t due;
};

struct Clock {
  std::atomic<bool> running{false};
  std::atomic<int64_t> now{0};

  // GUI thread only.
  std::map<std::pair<int64_t, TEventId>, std::function<void()>> events;
  // Gives Cancel the due time it needs to rebuild an event's key; both maps gain and lose entries
  // together.
  std::map<TEventId, int64_t> dueOf;
  TEventId serial = 0;

  std::mutex lock;
  std::condition_variable changed;
  std::vector<Waiter> followers;  // under lock
  std::atomic<int> stalled{0};

  // Caller holds lock.
  bool AllAtRest() const {
    const int64_t at = now.load();
    return std::all_of(followers.begin(), followers.end(),
                       [at](const Waiter& w) { return w.due > at; });
  }
  void MoveTo(int64_t us) {
    {
      std::lock_guard guard(lock);
      now.store(us);
    }
    changed.notify_all();
    std::unique_lock guard(lock);
    if (changed.wait_for(guard, std::chrono::milliseconds(kFollowerPatienceMs),
                         [this] { return AllAtRest(); })) {
      return;
    }
    // Held in a read that does not return: the clock must not wait for it
    // for ever. Dropped from the list, it paces itself no more (its
    // WaitUntil answers at once), and its own Leave finds nothing to do.
    const int64_t at = now.load();
    const auto working = [at](const Waiter& w) { return w.due <= at; };
    stalled.fetch_add(int(std::count_if(followers.begin(), followers.end(), working)));
    followers.erase(std::remove_if(followers.begin(), followers.end(), working), followers.end());
  }
};

Clock& TheClock() {
  static Clock clock;
  return clock;
}
}  // namespace

bool Running() { return TheClock().running.load(); }

void Begin() {
  Clock& c = TheClock();
  c.stalled.store(0);
  c.events.clear();
  c.dueOf.clear();
  c.now.store(0);
  c.running.store(true);
}

void End() {
  Clock& c = TheClock();
  c.running.store(false);
  c.events.clear();
  c.dueOf.clear();
  c.changed.notify_all();
}

int64_t NowUs() { return TheClock().now.load(); }

int StalledFollowers() { return TheClock().stalled.load(); }

TEventId At(int64_t dueUs, std::function<void()> fire) {
  Clock& c = TheClock();
  const TEventId id = ++c.serial;
  c.events.emplace(std::make_pair(dueUs, id), std::move(fire));
  c.dueOf.emplace(id, dueUs);
  return id;
}

void Cancel(TEventId id) {
  Clock& c = TheClock();
  const auto it = c.dueOf.find(id);
  if (it == c.dueOf.end()) return;
  c.events.erase(std::make_pair(it->second, id));
  c.dueOf.erase(it);
}

void AdvanceTo(int64_t us) {
  Clock& c = TheClock();
  while (!c.events.empty() && c.events.begin()->first.first <= us) {
    auto first = c.events.begin();
    // An overdue event fires at the present time: due 300 with the clock at 500 gives 500.
    const int64_t due = std::max(first->first.first, c.now.load());
    std::function<void()> fire = std::move(first->second);
    // Both entries go before the call runs, so it may schedule or cancel events freely.
    c.dueOf.erase(first->first.second);
    c.events.erase(first);
    c.MoveTo(due);
    fire();
  }
  c.MoveTo(std::max(us, c.now.load()));
}

TFollower::TFollower() {
  Clock& c = TheClock();
  std::lock_guard guard(c.lock);
  c.followers.push_back({this, -1});
  joined_ = true;
}

TFollower::~TFollower() { Leave(); }

void TFollower::Leave() {
  Clock& c = TheClock();
  {
    std::lock_guard guard(c.lock);
    if (!joined_) return;
    joined_ = false;
    c.followers.erase(std::remove_if(c.followers.begin(), c.followers.end(),
                                     [this](const Waiter& w) { return w.follower == this; }),
                      c.followers.end());
  }
  c.changed.notify_all();
}

void TFollower::GiveUp() {
  Clock& c = TheClock();
  bool joined = false;
  {
    std::lock_guard guard(c.lock);
    joined = joined_ && std::any_of(c.followers.begin(), c.followers.end(),
                                    [this](const Waiter& w) { return w.follower == this; });
  }
  if (joined) c.stalled.fetch_add(1);
  Leave();
}

bool TFollower::WaitUntil(int64_t dueUs, int sliceMs) {
  Clock& c = TheClock();
  std::unique_lock guard(c.lock);
  auto self = std::find_if(c.followers.begin(), c.followers.end(),
                           [this](const Waiter& w) { return w.follower == this; });
  if (self == c.followers.end()) return true;
  self->due = dueUs;
  c.changed.notify_all();
  const bool reached = c.changed.wait_for(guard, std::chrono::milliseconds(sliceMs), [&] {
    return c.now.load() >= dueUs || !c.running.load();
  });
  // The vector may have moved while this thread slept.
  self = std::find_if(c.followers.begin(), c.followers.end(),
                      [this](const Waiter& w) { return w.follower == this; });
  // Also after a timeout: the clock stays held until this follower waits again or leaves.
  if (self != c.followers.end()) self->due = -1;
  return reached;
}

}  // namespace render_clock
