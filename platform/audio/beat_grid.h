#pragma once
// A steady beat, as a tempo and the time of one of its beats. The k-th beat
// after the origin falls at BeatOrigin + k * 60 / Bpm; beats before it at
// negative k. Times are seconds of std::chrono::steady_clock (its epoch),
// so a grid can be compared with any steady_clock::now() of the program.

struct TBeatGrid {
  // Beats a minute; 0 = no beat known.
  double Bpm = 0.0;
  // The time of one beat in std::chrono::steady_clock seconds.
  double BeatOrigin = 0.0;
};
