#pragma once
// Drum-machine songs made in memory, with the beat grid they were made on:
// the beat tracker's tests and its measurements (bench/beats_bench.cpp) use
// the same songs. Mono float samples, full scale 1.
//
// A song is bars of 16 steps (four beats) from a pattern: kick, snare,
// closed and open hat, each step on or off; swing delays the odd 16ths (or
// 8ths); every `fillEvery`-th bar ends in a snare roll, every
// `halfTimeEvery`-th bar has its snare on the third beat only, every
// `breakEvery`-th bar keeps only the hats; a bass note on every beat's
// first 16th plays under it when `bass` is set. The true beats are the
// quarter notes, from the first bar.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace drum_tracks {

struct TPattern {
  const char* Kick;   // 16 characters, 'x' on
  const char* Snare;  // 'x' on, 'g' a ghost note
  const char* Hat;    // 'x' closed, 'o' open
};

struct TSong {
  std::string Name;
  double Bpm = 120;
  TPattern Pattern;
  double Swing = 0;  // 0: straight; 0.33: odd 16ths a third of a step late
  bool SwingEighths = false;
  int FillEvery = 0;
  int HalfTimeEvery = 0;
  int BreakEvery = 0;
  bool Bass = false;
  double Seconds = 30;
  uint32_t Seed = 1;
};

struct TTrack {
  std::vector<float> Samples;
  std::vector<double> Beats;  // seconds
};

inline const TPattern kFourOnTheFloor{"x...x...x...x...", "....x.......x...", "..x...x...x...x."};
inline const TPattern kRock{"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x."};
inline const TPattern kBreakbeat{"x.........x.....", "....x..g.g..x..g", "xxxxxxxxxxxxxxxx"};
inline const TPattern kFunk{"x..x......x..x..", "....x..g....x...", "xxxxxxxoxxxxxxxo"};
inline const TPattern kHipHop{"x.....x...x.....", "....x.......x...", "x.x.x.x.x.x.x.x."};
inline const TPattern kDrumAndBass{"x.........x.....", "....x.......x...", "x.x.x.x.x.x.x.x."};
inline const TPattern kPunk{"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."};
inline const TPattern kElectro{"x..x..x...x.....", "....x.......x...", "..x...x...x...xo"};
// Patterns the tracker was not tuned on: reggaeton's dembow (the snare's
// 3-3-2 against a four-on-the-floor kick), a shuffle, and a trap bar (the
// snare on the third beat alone, hats on every 16th).
inline const TPattern kDembow{"x...x...x...x...", "...x..x....x..x.", "x.x.x.x.x.x.x.x."};
inline const TPattern kShuffle{"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."};
inline const TPattern kTrap{"x......x..x.....", "........x.......", "xxxxxxxxxxxxxxxx"};
inline const TPattern kClick{"x...x...x...x...", "................", "................"};

// The measured set: 80 to 160 BPM, every kind of bar the tracker must take.
inline std::vector<TSong> MeasuredSongs() {
  return {
      {"hiphop-80-swing", 80, kHipHop, 0.33, true, 8, 0, 0, true, 30, 11},
      {"breakbeat-88", 88, kBreakbeat, 0, false, 8, 0, 16, false, 30, 12},
      {"rock-96-fills", 96, kRock, 0, false, 4, 0, 0, true, 30, 13},
      {"funk-105-swing16", 105, kFunk, 0.2, false, 8, 0, 0, true, 30, 14},
      {"house-118", 118, kFourOnTheFloor, 0, false, 8, 0, 8, true, 30, 15},
      {"electro-124-halftime", 124, kElectro, 0, false, 0, 4, 0, true, 30, 16},
      {"techno-132-break", 132, kFourOnTheFloor, 0, false, 16, 0, 8, false, 30, 17},
      {"rock-142-halftime", 142, kRock, 0, false, 8, 4, 0, true, 30, 18},
      {"dnb-150", 150, kDrumAndBass, 0, false, 8, 0, 0, true, 30, 19},
      {"punk-160", 160, kPunk, 0, false, 4, 0, 0, false, 30, 20},
  };
}

// Songs for a check on what the tracker was not tuned on: the measured set's
// patterns at other tempi (other seeds), and new patterns.
inline std::vector<TSong> CheckSongs() {
  std::vector<TSong> songs;
  for (const TSong& measured : MeasuredSongs()) {
    for (double factor : {0.87, 1.13}) {
      TSong song = measured;
      song.Bpm = std::round(measured.Bpm * factor);
      if (song.Bpm < 80 || song.Bpm > 160) continue;
      song.Name = song.Name.substr(0, song.Name.find('-')) + "@" + std::to_string(int(song.Bpm));
      song.Seed += 100;
      songs.push_back(song);
    }
  }
  const std::vector<TSong> fresh = {
      {"dembow-92", 92, kDembow, 0, false, 8, 0, 0, true, 30, 31},
      {"dembow-100", 100, kDembow, 0, false, 8, 0, 16, true, 30, 32},
      {"shuffle-blues-84", 84, kShuffle, 0.33, true, 4, 0, 0, true, 30, 33},
      {"shuffle-blues-126", 126, kShuffle, 0.33, true, 8, 0, 0, false, 30, 34},
      {"trap-140", 140, kTrap, 0, false, 0, 0, 8, true, 30, 35},
      {"trap-150", 150, kTrap, 0, false, 8, 0, 0, false, 30, 36},
  };
  songs.insert(songs.end(), fresh.begin(), fresh.end());
  return songs;
}

class TNoise {
 public:
  explicit TNoise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// Adds one drum hit at sample `at`.
inline void AddHit(std::vector<float>& out, int64_t at, char kind, float level, int rate,
                   TNoise& noise) {
  const double pi = 3.14159265358979;
  int64_t length = rate / 2;
  double phase = 0;
  float lastNoise = 0;
  for (int64_t i = 0; i < length && at + i < static_cast<int64_t>(out.size()); ++i) {
    if (at + i < 0) continue;
    const double t = double(i) / rate;
    double x = 0;
    switch (kind) {
      case 'k': {  // a falling sine
        const double f = 50 + 100 * std::exp(-t * 30);
        phase += 2 * pi * f / rate;
        x = std::sin(phase) * std::exp(-t * 8) * 0.9;
        break;
      }
      case 's': {  // noise and a tone
        phase += 2 * pi * 190 / rate;
        x = (0.6 * noise.Next() + 0.4 * std::sin(phase)) * std::exp(-t * 22) * 0.7;
        break;
      }
      case 'h':
      case 'o': {  // high noise: the difference of white noise
        const float n = noise.Next();
        x = (n - lastNoise) * 0.25 * std::exp(-t * (kind == 'h' ? 60 : 9));
        lastNoise = n;
        break;
      }
      case 'b': {  // a bass note
        phase += 2 * pi * 55 / rate;
        x = std::sin(phase) * 0.35 * std::min(1.0, t * 200) * std::exp(-t * 4);
        break;
      }
    }
    out[static_cast<size_t>(at + i)] += static_cast<float>(x * level);
  }
}

inline TTrack MakeTrack(const TSong& song, int rate) {
  TTrack track;
  const int64_t total = static_cast<int64_t>(song.Seconds * rate);
  track.Samples.assign(static_cast<size_t>(total), 0.f);
  TNoise noise(song.Seed);
  const double beat = 60.0 / song.Bpm;
  const double step = beat / 4;
  const int bars = static_cast<int>(std::ceil(song.Seconds / (4 * beat)));
  for (int bar = 0; bar < bars; ++bar) {
    const bool fill = song.FillEvery > 0 && bar % song.FillEvery == song.FillEvery - 1;
    const bool half = song.HalfTimeEvery > 0 && bar % song.HalfTimeEvery == song.HalfTimeEvery - 1;
    const bool pause = song.BreakEvery > 0 && bar % song.BreakEvery == song.BreakEvery - 1;
    for (int s = 0; s < 16; ++s) {
      double t = (bar * 16 + s) * step;
      const bool odd = song.SwingEighths ? (s % 4 == 2) : (s % 2 == 1);
      if (odd) t += song.Swing * step * (song.SwingEighths ? 2 : 1);
      const int64_t at = static_cast<int64_t>(std::llround(t * rate));
      // A little humanising of the level, none of the time: a machine.
      const float level = 0.85f + 0.15f * (noise.Next() * 0.5f + 0.5f);
      if (!pause) {
        if (song.Pattern.Kick[s] == 'x' && !(half && s >= 8 && s != 8))
          AddHit(track.Samples, at, 'k', level, rate, noise);
        char sn = song.Pattern.Snare[s];
        if (half) sn = s == 8 ? 'x' : '.';
        if (fill && s >= 8) sn = (s % 2 == 0 || s >= 12) ? 'x' : 'g';
        if (sn == 'x') AddHit(track.Samples, at, 's', level, rate, noise);
        if (sn == 'g') AddHit(track.Samples, at, 's', level * 0.3f, rate, noise);
        if (song.Bass && s % 4 == 0) AddHit(track.Samples, at, 'b', level, rate, noise);
      }
      const char hat = song.Pattern.Hat[s];
      if (hat == 'x' || hat == 'o')
        AddHit(track.Samples, at, hat == 'x' ? 'h' : 'o', level, rate, noise);
    }
  }
  for (int k = 0; k * beat < song.Seconds - 1e-6; ++k) track.Beats.push_back(k * beat);
  float peak = 0;
  for (float x : track.Samples) peak = std::max(peak, std::abs(x));
  if (peak > 0.95f)
    for (float& x : track.Samples) x *= 0.95f / peak;
  return track;
}

// The share of true beats (after `from` seconds) hit by a told beat within
// `tolerance` seconds, and of told beats hitting a true one: their F-measure.
inline double FMeasure(const std::vector<double>& truth, const std::vector<double>& told,
                       double from = 2.0, double tolerance = 0.07) {
  std::vector<double> t, b;
  for (double x : truth)
    if (x >= from) t.push_back(x);
  for (double x : told)
    if (x >= from) b.push_back(x);
  if (t.empty() || b.empty()) return 0;
  std::vector<bool> used(t.size(), false);
  int hits = 0;
  for (double x : b) {
    for (size_t i = 0; i < t.size(); ++i)
      if (!used[i] && std::abs(t[i] - x) <= tolerance) {
        used[i] = true;
        ++hits;
        break;
      }
  }
  const double precision = double(hits) / b.size();
  const double recall = double(hits) / t.size();
  return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

}  // namespace drum_tracks
