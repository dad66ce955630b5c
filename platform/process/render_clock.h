#pragma once
// The render clock: a clock of the program's own that stands in for the wall
// clock while a track is rendered into a video file. While it runs, every
// timer tick, every delayed pass of a thread element and every frame of a
// clip comes when this clock reaches its time, and the clock moves only
// when the render moves it. So the same inputs give the same frames, on a
// fast machine or a busy one, and a render runs as fast as the machine
// allows instead of in real time.
//
// Contract
// - Begin before the scheme is built: what decides between the wall clock
//   and this one (a timer, a thread element, a clip player) decides when it
//   is made. End after the scheme is gone.
// - Events: At schedules a call for a time; AdvanceTo fires the events due
//   up to its time in time order (those of one time in the order they were
//   scheduled), the clock standing at each event's time while it runs. An
//   event may schedule or cancel events, also ones due at once.
// - Followers: a thread that paces itself on the clock (a clip player)
//   joins as a follower and waits with WaitUntil. Before an event fires and
//   before AdvanceTo returns, every follower has come to rest: it waits for
//   a later time, or it has left. So whatever a clip shows at a time is on
//   its surface before anything of that time looks at it. A follower that
//   does not come to rest within kFollowerPatienceMs of wall time (a clip
//   whose reads stopped answering) is given up on: the clock goes on
//   without it and StalledFollowers counts it, for the render to fail.
//
// Threads: Begin, End, At, Cancel and AdvanceTo on the GUI thread only.
// Running, NowUs and the follower calls from any thread.

#include <cstdint>
#include <functional>

namespace render_clock {

// Whether the render clock stands in for the wall clock now.
bool Running();
// Starts the clock at 0.
void Begin();
// Back to the wall clock; events not yet due are dropped.
void End();

// Microseconds since Begin, as the render has moved the clock.
int64_t NowUs();

using TEventId = uint64_t;
// `fire` runs on the GUI thread when the clock reaches `dueUs` (at the next
// AdvanceTo when that time has passed already). Never 0.
TEventId At(int64_t dueUs, std::function<void()> fire);
// Drops an event not yet fired; nothing for one that fired or a stale id.
void Cancel(TEventId id);

// Moves the clock forward to `us` (never back), firing what falls due.
void AdvanceTo(int64_t us);

// Wall time a follower may work before the clock gives up on it.
constexpr int kFollowerPatienceMs = 10000;
// Followers given up on since Begin.
int StalledFollowers();

// A thread that paces itself on the clock. Made on the thread that starts
// the follower's work (so the clock waits for it from then on), used by
// that work's thread; destroying it leaves.
class TFollower {
 public:
  TFollower();
  ~TFollower();
  TFollower(const TFollower&) = delete;
  TFollower& operator=(const TFollower&) = delete;

  // Rests until the clock reaches `dueUs` (true) or `sliceMs` of wall time
  // have passed (false), so that the caller can look at its own stop flag.
  bool WaitUntil(int64_t dueUs, int sliceMs);
  // Stops pacing: the clock no longer waits for this thread.
  void Leave();
  // Leaves as one given up on (see StalledFollowers): its thread is held
  // in a read that does not return.
  void GiveUp();

 private:
  bool joined_ = false;
};

}  // namespace render_clock
