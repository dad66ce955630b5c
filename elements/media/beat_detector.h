#pragma once
// TQVBeatDetector: the beat tracker (platform/audio/beat_tracker.h) fed with
// the recorded blocks (16-bit signed little-endian mono samples, the
// recorder's memory mode), firing OnEvent for the sound events chosen to
// make frames: every beat, every second beat, every half beat or every
// onset. With none of them chosen (the bursts make the frames) it still
// listens, so the tempo is shown whatever drives the frames.
//
// The chosen events come from four pins (1 chosen, 0 not; the first that
// answers 1 wins, in the order below), read once per block: they must answer
// from any thread (a radio button's Checked does).
//
// External beats: SetGrid gives a beat grid on std::chrono::steady_clock
// (taps, a shared session) that replaces the beats heard until ClearGrid, or,
// for taps, until the music's own beat is found again (the tracker listens
// anew from the tap and locks again). Tap and ClearTaps keep the taps.
//
// Threads
// - Analyze on the recording thread, one block at a time; OnEvent fires
//   there (link it to a worker's Start, as the burst detector is). Nothing
//   is allocated per block.
// - Tap, ClearTaps, SetGrid, ClearGrid, TellTempo on the GUI thread; the
//   read-outs (Bpm, Confidence, Beats, Onsets, TempoText) from any thread.
//   The grid reaches the recording thread through atomics, never a lock.
// - Misuse: calling Analyze from two threads at once.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/audio/beat_grid.h"

class TBeatTracker;
struct TBeatEvent;

// Seconds of std::chrono::steady_clock now, as TBeatGrid counts them.
double SteadySeconds();

// What the events of the frames are.
enum class TSoundEvents : int32_t { Bursts, Beats, SecondBeats, HalfBeats, Onsets };

class TQVBeatDetector : public TElement {
 public:
  TQVBeatDetector();
  ~TQVBeatDetector() override;

  int32_t Freq = 44100;

  TLink BeatsPin;
  TLink SecondBeatsPin;
  TLink HalfBeatsPin;
  TLink OnsetsPin;
  // The block: the pin, else an incoming stream value.
  TLink StreamPin;
  // A chosen event (empty value), on the recording thread.
  TLink OnEvent;
  // The tempo's text when it changed ("128.0 BPM", "—"), by TellTempo.
  TLink OnTempo;

  // Analyses one block; without a stream does nothing.
  void Analyze(TData& v);
  // Fires OnTempo when the tempo's text changed since the last call.
  void TellTempo(TData& v);
  // Data outputs: 1 while the bursts make the frames (no event chosen);
  // the tempo's text.
  void BurstsChosen(TData& v);
  void TempoText(TData& v);

  // A tap on the beat: two or more within 2 s of each other set the tempo
  // (their mean interval, the last four intervals) and the phase (the last
  // tap is a beat).
  void Tap(TData& v);
  void ClearTaps(TData& v);
  // The beats from outside (Bpm 0 or below clears it).
  void SetGrid(const TBeatGrid& grid);
  void ClearGrid();
  // Called on the recording thread after every beat with the beats so far,
  // under this element's lock (short, and never SetBeatListener itself);
  // null for none. Any thread. For what follows the beats outside the
  // schemes (OSC's /flickerbox/beat).
  void SetBeatListener(std::function<void(uint64_t beats)> listener);

  TSoundEvents Chosen() const;
  double Bpm() const { return bpm_.load(std::memory_order_relaxed); }
  double Confidence() const { return confidence_.load(std::memory_order_relaxed); }
  uint64_t Beats() const { return beats_.load(std::memory_order_relaxed); }
  uint64_t Onsets() const { return onsets_.load(std::memory_order_relaxed); }
  bool Tapped() const { return tapped_.load(std::memory_order_relaxed); }
  // "128.0 BPM", or "—" without a tempo.
  static std::string TempoTextOf(double bpm);

 private:
  static void Event(void* self, const TBeatEvent& event);
  void Publish(double bpm, double beatOrigin, bool taps);
  void TakeGrid(int64_t blockEnd);

  std::unique_ptr<TBeatTracker> tracker_;
  std::vector<int16_t> scratch_;
  std::mutex listenerLock_;
  std::function<void(uint64_t)> beatListener_;
  TSoundEvents chosen_ = TSoundEvents::Bursts;

  // The grid, GUI thread to recording thread: a sequence count (odd while
  // written) around its fields.
  std::atomic<uint64_t> gridSequence_{0};
  std::atomic<double> gridBpm_{0};
  std::atomic<double> gridOrigin_{0};
  std::atomic<bool> gridFromTaps_{false};
  // Recording thread: the grid version it took, and the steady clock's
  // seconds at stream time 0, smoothed over the blocks.
  uint64_t takenSequence_ = 0;
  double streamStart_ = 0;
  bool streamStartKnown_ = false;
  int blocksSinceGrid_ = 0;
  bool tapGrid_ = false;

  std::atomic<double> bpm_{0};
  std::atomic<double> confidence_{0};
  std::atomic<uint64_t> beats_{0};
  std::atomic<uint64_t> onsets_{0};
  std::atomic<bool> tapped_{false};

  // GUI thread: the taps kept, and the tempo text last told.
  std::array<double, 5> taps_{};
  int tapCount_ = 0;
  std::string toldTempo_;
};
