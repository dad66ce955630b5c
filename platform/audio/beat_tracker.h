#pragma once
// TBeatTracker: onsets, beats, tempo and a confidence from a live stream of
// mono samples, on aubio's phase vocoder (the spectrum of each hop).
//
// What it does with the sound, hop by hop (256 samples at 44.1 kHz, 5.8 ms):
// - An onset curve: the rise of the log energy in bands a quarter octave
//   wide (aubio's phase vocoder, 1024-sample window), less its recent mean;
//   the bands above 3 kHz (hats, cymbals) weigh less, and a second curve of
//   the low bands alone places the beats.
// - The tempo: a leaky autocorrelation of that curve (about 8 s of memory,
//   where aubio's own tracker looks at 6 s at a time), scored by a comb of
//   one, two and four periods for each candidate between 60 and 200 BPM in
//   tenths of a frame, weighed towards 120 BPM; an octave check (the double
//   period wins when the period's own pulse is weak against the double's);
//   a 4:3 check (a period of three quarters of the beat, or four thirds,
//   wins only when its best grid carries clearly more of the low bands'
//   onsets, above its other grids, than the comb's choice: a wrong period
//   drifts against the bar); a fine search of the period, its fourth
//   multiple making a frame of error a quarter frame; until the lock the
//   estimate is followed at once, after it a new tempo must stay ahead for
//   a second.
// - The beats: a cumulative beat score (each frame's low-band onset
//   strength plus the best score one period earlier, a beat's neighbours
//   weighed by how far their gap is from the period), projected half a beat
//   ahead to predict where the next beat falls; made again over the last
//   seconds with the new period when the tempo locks or changes. The beat is told when the
//   stream reaches that sample, not when it is heard, so a frame made on a
//   beat can be on time. Phase refinement: when the low bands of the last
//   eight beats fall clearly more on a grid shifted by some part of a beat
//   (tried frame by frame: off-beat kicks, a swung 16th, the "and"), by
//   the same part twice in a row, the beats move there.
// - "No tempo" (Bpm() is 0, no beats told): before about 2 s of sound, in
//   silence, and whenever the periodicity is too weak (speech, a held chord,
//   noise): no tempo is better than a wrong one.
// - Onsets: the first hop whose onset strength stands clearly above its
//   recent mean, told at once (a peak picker, aubio's among them, waits for
//   the peak a few hops later: about 20 ms instead of 6), at most one in
//   40 ms.
//
// External grid: SetGrid gives the beats from outside (taps, a shared
// session): while a grid is set, the beats told are the grid's, its tempo is
// the tempo, and the tracker goes on listening underneath; onsets still come
// from the sound.
//
// Threads: one thread at a time feeds it (the recording thread). Nothing is
// allocated once it is made: every buffer is sized by the constructor.

#include <cstddef>
#include <cstdint>
#include <memory>

// A beat grid given from outside: beats at Origin + k * 60 / Bpm (seconds
// of the tracker's stream time: samples fed / rate), for every whole k.
struct TStreamGrid {
  double Bpm = 0;
  double Origin = 0;
};

struct TBeatEvent {
  enum class TKind : uint8_t {
    Onset,
    Beat,
    HalfBeat,  // halfway between two beats
  };
  TKind Kind = TKind::Beat;
  // Stream time of the event, in samples fed since the start.
  int64_t Sample = 0;
  // For beats and half beats: the number of beats told before this one
  // (counting from 0; a half beat has its preceding beat's number).
  uint64_t BeatIndex = 0;
  // The tempo at the time: 0 for none.
  double Bpm = 0;
};

class TBeatTracker {
 public:
  using TSink = void (*)(void* user, const TBeatEvent& event);

  // `sampleRate`: 8 kHz to 192 kHz (the hop and window scale with it, so the
  // analysis costs the same per second). Events go to `sink`, on the
  // feeding thread, inside Feed.
  TBeatTracker(int sampleRate, TSink sink, void* user);
  ~TBeatTracker();
  TBeatTracker(const TBeatTracker&) = delete;
  TBeatTracker& operator=(const TBeatTracker&) = delete;

  // Feeds `count` samples. Events within them are told in stream order.
  void Feed(const int16_t* samples, size_t count);
  void Feed(const float* samples, size_t count);

  // The tempo heard (or the grid's), 0 when there is none.
  double Bpm() const;
  // How sure the tempo heard is, 0 to 1 (1 for a grid).
  double Confidence() const;
  // Where the stream stands between two beats, 0 to 1; 0 without a tempo.
  double Phase() const;
  // Whether the tempo heard is steady enough to tell beats.
  bool Locked() const;
  // Beats told so far.
  uint64_t Beats() const;
  // Samples fed so far.
  int64_t Position() const;
  int SampleRate() const;

  // Replaces the beats heard by `grid` (Bpm 0 or below clears it, as does
  // ClearGrid). Call from the feeding thread.
  void SetGrid(const TStreamGrid& grid);
  void ClearGrid();
  bool HasGrid() const;

  // Forgets all that was heard (the tempo, the beats): a new piece of music.
  void Reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
