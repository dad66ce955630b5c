#include "platform/audio/link_session.h"

#include <ableton/Link.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace {
using TLinkClock = ableton::Link::Clock;
using std::chrono::microseconds;
using std::chrono::steady_clock;

// Link keeps its own clock (CLOCK_MONOTONIC_RAW on Linux, which no time
// adjustment slews); the program's is steady_clock (CLOCK_MONOTONIC). The
// two run apart by up to the adjustment's rate, so the offset is read anew
// for every conversion, not once: one Link reading between two steady ones,
// the tightest of a few tries, which puts the error below the width of that
// bracket (a microsecond or two) instead of whatever a preemption between
// two reads would add.
struct TClockPair {
  microseconds Link{0};
  double Steady = 0.0;  // steady_clock seconds at the same moment
};

double SteadySeconds(steady_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

TClockPair ReadClocks(const TLinkClock& clock) {
  TClockPair best;
  auto narrowest = steady_clock::duration::max();
  for (int i = 0; i < 4; ++i) {
    const auto before = steady_clock::now();
    const microseconds link = clock.micros();
    const auto after = steady_clock::now();
    if (after - before < narrowest) {
      narrowest = after - before;
      best.Link = link;
      best.Steady =
          SteadySeconds(before) + std::chrono::duration<double>(after - before).count() / 2;
    }
  }
  return best;
}

constexpr double kMinBpm = 20.0;
constexpr double kMaxBpm = 999.0;
}  // namespace

struct TLinkSession::TImpl {
  explicit TImpl(double bpm)
      : Bpm(std::isfinite(bpm) ? std::clamp(bpm, kMinBpm, kMaxBpm) : 120.0), Link(Bpm) {}

  // Link's thread says one of the two at a time; the other is the latest
  // it said.
  template <typename TValue>
  void Changed(TValue& value, TValue now) {
    std::lock_guard lock(CallbackLock);
    value = now;
    if (Callback) Callback(Bpm, Peers);
  }

  // Declared before Link, so that they outlive Link's thread, which calls
  // Changed. Both are written under the lock.
  std::mutex CallbackLock;
  TChangeCallback Callback;
  double Bpm;
  size_t Peers = 0;
  ableton::Link Link;
};

TLinkSession::TLinkSession(double bpm) : Impl(std::make_unique<TImpl>(bpm)) {
  TImpl* impl = Impl.get();
  Impl->Link.setTempoCallback([impl](double bpm) { impl->Changed(impl->Bpm, bpm); });
  Impl->Link.setNumPeersCallback(
      [impl](std::size_t peers) { impl->Changed(impl->Peers, size_t(peers)); });
  Impl->Link.enable(true);
}

TLinkSession::~TLinkSession() {
  // Leaving says goodbye to the peers and stops Link's thread; the callbacks
  // are gone after it.
  Impl->Link.enable(false);
}

TBeatGrid TLinkSession::Grid() const {
  const TClockPair now = ReadClocks(Impl->Link.clock());
  const auto state = Impl->Link.captureAppSessionState();
  TBeatGrid grid;
  grid.Bpm = state.tempo();
  const double beat = std::floor(state.beatAtTime(now.Link, 1.0));
  const microseconds at = state.timeAtBeat(beat, 1.0);
  grid.BeatOrigin = now.Steady + std::chrono::duration<double>(at - now.Link).count();
  return grid;
}

size_t TLinkSession::Peers() const { return Impl->Link.numPeers(); }

void TLinkSession::ProposeTempo(double bpm) {
  if (!std::isfinite(bpm)) return;
  auto state = Impl->Link.captureAppSessionState();
  state.setTempo(std::clamp(bpm, kMinBpm, kMaxBpm), Impl->Link.clock().micros());
  Impl->Link.commitAppSessionState(state);
}

void TLinkSession::SetChangeCallback(TChangeCallback callback) {
  std::lock_guard lock(Impl->CallbackLock);
  Impl->Callback = std::move(callback);
}
