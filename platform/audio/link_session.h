#pragma once
// A place in an Ableton Link session on the local network: tempo and beat
// phase shared with DJ software, live-coding tools and phones. Link finds
// its peers by UDP multicast (224.76.78.75, port 20808) on every interface
// that is up, and keeps the beat grid of all peers aligned.
//
// Threads: every call may come from any thread, concurrently (Link's own
// thread-safe application calls; none of them is meant for an audio
// callback). The change callback runs on Link's own thread, never on the
// GUI thread: it must not touch Qt or the elements.

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/audio/beat_grid.h"

class TLinkSession {
 public:
  // Joins at once; `bpm` is the tempo offered while no peer is there
  // (clamped to Link's range; 120 when it is not a number).
  explicit TLinkSession(double bpm = 120.0);
  // Leaves the session; no change callback runs after it returns.
  ~TLinkSession();
  TLinkSession(const TLinkSession&) = delete;
  TLinkSession& operator=(const TLinkSession&) = delete;

  // The session's tempo and the time of its latest beat at or before now
  // (the beat, not the bar: Link's phase with a quantum of one beat), in
  // steady_clock seconds.
  TBeatGrid Grid() const;
  // Other programs in the session (0 = alone).
  size_t Peers() const;
  // Offers a tempo (a tapped one) to the session from now on; every peer
  // follows it. Clamped to Link's range, 20 to 999 BPM.
  void ProposeTempo(double bpm);

  // Called on Link's thread when the session's tempo or its number of peers
  // changes; an empty function stops the calls. It must not call
  // SetChangeCallback itself; the other calls are fine.
  using TChangeCallback = std::function<void(double bpm, size_t peers)>;
  void SetChangeCallback(TChangeCallback callback);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};
