#include "platform/audio/beat_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/drum_tracks.h"

// Allocations made by this thread while `countAllocations` is set.
namespace {
thread_local bool countAllocations = false;
thread_local int allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (countAllocations) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
constexpr int kRate = 44100;
using drum_tracks::TSong;

// What the tracker told, in seconds, and the tempo as it went.
struct TTold {
  std::vector<double> Beats;
  std::vector<double> Halves;
  std::vector<double> Onsets;
  std::vector<double> BeatTempi;
};

void Tell(void* user, const TBeatEvent& e) {
  auto* told = static_cast<TTold*>(user);
  const double t = double(e.Sample) / kRate;
  switch (e.Kind) {
    case TBeatEvent::TKind::Beat:
      told->Beats.push_back(t);
      told->BeatTempi.push_back(e.Bpm);
      break;
    case TBeatEvent::TKind::HalfBeat: told->Halves.push_back(t); break;
    case TBeatEvent::TKind::Onset: told->Onsets.push_back(t); break;
  }
}

// Feeds `samples` in the microphone's blocks of 256 (16-bit, as recorded).
void Feed(TBeatTracker& tracker, const std::vector<float>& samples) {
  std::vector<int16_t> block;
  for (size_t at = 0; at < samples.size(); at += 256) {
    const size_t n = std::min<size_t>(256, samples.size() - at);
    block.resize(n);
    for (size_t i = 0; i < n; ++i)
      block[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[at + i], -1.f, 1.f) * 32767));
    tracker.Feed(block.data(), n);
  }
}

TSong Clicks(double bpm, double seconds) {
  TSong song{"clicks", bpm, drum_tracks::kClick};
  song.Seconds = seconds;
  return song;
}

// The told beats' worst distance to a true beat, after `from` seconds.
double WorstMiss(const std::vector<double>& told, const std::vector<double>& truth, double from) {
  double worst = 0;
  for (double t : told) {
    if (t < from) continue;
    double best = 1e9;
    for (double x : truth) best = std::min(best, std::abs(t - x));
    worst = std::max(worst, best);
  }
  return worst;
}
}  // namespace

// Clicks and drum patterns, slow and fast: the tempo is the beat's (not its
// double, not its half), and every beat told after the lock lands on a true
// beat, predicted, not late.
TEST(BeatTracker, FindsTheTempoAndThePhaseWithoutOctaveErrors) {
  struct Row {
    TSong Song;
  };
  std::vector<TSong> rows = {Clicks(90, 14), Clicks(120, 14), Clicks(150, 14)};
  for (const TSong& song : drum_tracks::MeasuredSongs())
    if (song.Name == "house-118" || song.Name == "punk-160" || song.Name == "hiphop-80-swing" ||
        song.Name == "dnb-150")
      rows.push_back(song);
  for (TSong song : rows) {
    song.Seconds = std::min(song.Seconds, 14.0);
    SCOPED_TRACE(song.Name + " at " + std::to_string(song.Bpm));
    const drum_tracks::TTrack track = drum_tracks::MakeTrack(song, kRate);
    TTold told;
    TBeatTracker tracker(kRate, &Tell, &told);
    Feed(tracker, track.Samples);
    EXPECT_TRUE(tracker.Locked());
    EXPECT_NEAR(tracker.Bpm(), song.Bpm, 1.0);
    EXPECT_GT(tracker.Confidence(), 0.3);
    ASSERT_GE(told.Beats.size(), 10u);
    // From 10 s on, every beat within 20 ms of a true one.
    EXPECT_LT(WorstMiss(told.Beats, track.Beats, 10.0), 0.020);
    EXPECT_GE(drum_tracks::FMeasure(track.Beats, told.Beats, 8.2), 0.95);
    // Half beats halfway between.
    ASSERT_FALSE(told.Halves.empty());
    std::vector<double> halfGrid;
    for (double b : track.Beats) halfGrid.push_back(b + 30.0 / song.Bpm);
    EXPECT_LT(WorstMiss(told.Halves, halfGrid, 10.0), 0.020);
    EXPECT_FALSE(told.Onsets.empty());
  }
}

// A breakbeat's hits off the beat (a kick on the "and" of three, ghost
// snares) make a period of three quarters of its beat look as strong as the
// beat while only a bar or two has been heard: the tracker still locks on
// the beat itself within the first seconds, and its beats land on it from
// the fifth second on.
TEST(BeatTracker, ABreakbeatLocksOnItsBeatNotOnFourThirdsOfIt) {
  for (TSong song : drum_tracks::MeasuredSongs()) {
    if (song.Pattern.Kick != drum_tracks::kBreakbeat.Kick) continue;
    for (double bpm : {song.Bpm, 99.0}) {
      song.Bpm = bpm;
      song.Seconds = 12;
      SCOPED_TRACE(song.Name + " at " + std::to_string(bpm));
      const drum_tracks::TTrack track = drum_tracks::MakeTrack(song, kRate);
      TTold told;
      TBeatTracker tracker(kRate, &Tell, &told);
      const size_t at5 = static_cast<size_t>(5 * kRate);
      Feed(tracker, std::vector<float>(track.Samples.begin(), track.Samples.begin() + at5));
      EXPECT_NEAR(tracker.Bpm(), bpm, 1.0);
      Feed(tracker, std::vector<float>(track.Samples.begin() + at5, track.Samples.end()));
      EXPECT_GE(drum_tracks::FMeasure(track.Beats, told.Beats, 5.0), 0.9);
    }
  }
}

// A swung funk groove can lock with its beats on the swung 16th before the
// beat (a fifth of a beat early, no simple fraction of it): the grid still
// moves onto the beat within a few bars.
TEST(BeatTracker, ABeatLockedOnASwungSixteenthMovesOntoTheBeat) {
  TSong song{"funk", 91, drum_tracks::kFunk, 0.2, false, 8, 0, 0, true, 20, 3114};
  const drum_tracks::TTrack track = drum_tracks::MakeTrack(song, kRate);
  TTold told;
  TBeatTracker tracker(kRate, &Tell, &told);
  Feed(tracker, track.Samples);
  EXPECT_NEAR(tracker.Bpm(), 91, 1.0);
  EXPECT_GE(drum_tracks::FMeasure(track.Beats, told.Beats, 12.0), 0.9);
}

TEST(BeatTracker, FollowsATempoChange) {
  drum_tracks::TTrack first = drum_tracks::MakeTrack(
      {"a", 100, drum_tracks::kFourOnTheFloor, 0, false, 0, 0, 0, true, 12.0, 3}, kRate);
  drum_tracks::TTrack second = drum_tracks::MakeTrack(
      {"b", 130, drum_tracks::kFourOnTheFloor, 0, false, 0, 0, 0, true, 14.0, 4}, kRate);
  TTold told;
  TBeatTracker tracker(kRate, &Tell, &told);
  Feed(tracker, first.Samples);
  EXPECT_NEAR(tracker.Bpm(), 100, 1.0);
  Feed(tracker, second.Samples);
  EXPECT_NEAR(tracker.Bpm(), 130, 1.0);
  // The last beats on the new grid.
  std::vector<double> grid;
  for (double b : second.Beats) grid.push_back(b + 12.0);
  EXPECT_LT(WorstMiss(told.Beats, grid, 22.0), 0.020);
}

// No tempo is better than a wrong one: silence, a held chord, noise and
// onsets at random times give none and tell no beat; music that stops
// loses its tempo within a few seconds.
TEST(BeatTracker, NoTempoWithoutASteadyBeat) {
  const int n = kRate * 10;
  drum_tracks::TNoise noise(7);
  std::vector<float> silence(n, 0.f), chord(n), hiss(n), random(n, 0.f);
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    chord[i] = static_cast<float>(0.2 *
                                  (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t) +
                                   std::sin(2 * M_PI * 329.6 * t)) *
                                  std::min(1.0, t * 20));
    hiss[i] = 0.3f * noise.Next();
  }
  // Hits at random gaps, 0.1 to 0.9 s: speech-like, no period.
  for (double t = 0.2; t < 9.5; t += 0.1 + 0.8 * (noise.Next() * 0.5 + 0.5))
    drum_tracks::AddHit(random, static_cast<int64_t>(t * kRate), noise.Next() > 0 ? 's' : 'k', 0.8f,
                        kRate, noise);
  for (const auto& [name, sound] : {std::pair{"silence", &silence}, std::pair{"chord", &chord},
                                    std::pair{"noise", &hiss}, std::pair{"random hits", &random}}) {
    SCOPED_TRACE(name);
    TTold told;
    TBeatTracker tracker(kRate, &Tell, &told);
    Feed(tracker, *sound);
    EXPECT_EQ(tracker.Bpm(), 0);
    EXPECT_FALSE(tracker.Locked());
    EXPECT_TRUE(told.Beats.empty());
  }

  TTold told;
  TBeatTracker tracker(kRate, &Tell, &told);
  Feed(tracker, drum_tracks::MakeTrack(Clicks(120, 10), kRate).Samples);
  EXPECT_NEAR(tracker.Bpm(), 120, 1.0);
  Feed(tracker, std::vector<float>(kRate * 3, 0.f));
  EXPECT_EQ(tracker.Bpm(), 0);
  const size_t beats = told.Beats.size();
  Feed(tracker, std::vector<float>(kRate * 3, 0.f));
  EXPECT_EQ(told.Beats.size(), beats);
}

// A grid from outside replaces the beats heard, to the sample, and the
// beats heard come back once it is cleared.
TEST(BeatTracker, AGridGivenFromOutsideReplacesTheBeatsHeard) {
  TTold told;
  TBeatTracker tracker(kRate, &Tell, &told);
  Feed(tracker, drum_tracks::MakeTrack(Clicks(120, 8), kRate).Samples);
  told = {};
  // 100 BPM with a beat at 8.25 s: beats at 8.25, 8.85, 9.45 ...
  tracker.SetGrid({100, 8.25});
  EXPECT_EQ(tracker.Bpm(), 100);
  Feed(tracker, drum_tracks::MakeTrack(Clicks(120, 4), kRate).Samples);
  ASSERT_GE(told.Beats.size(), 5u);
  for (size_t i = 0; i < told.Beats.size(); ++i)
    EXPECT_NEAR(told.Beats[i], 8.25 + 0.6 * double(i), 1.0 / kRate) << i;
  ASSERT_FALSE(told.Halves.empty());
  EXPECT_NEAR(told.Halves[0], 8.55, 1.0 / kRate);
  // Moved by a little: no beat is told twice.
  const size_t before = told.Beats.size();
  tracker.SetGrid({100, 8.26});
  Feed(tracker, std::vector<float>(256, 0.f));
  EXPECT_EQ(told.Beats.size(), before);

  tracker.ClearGrid();
  told = {};
  const drum_tracks::TTrack more = drum_tracks::MakeTrack(Clicks(120, 6), kRate);
  Feed(tracker, more.Samples);
  EXPECT_NEAR(tracker.Bpm(), 120, 1.0);
  ASSERT_GE(told.Beats.size(), 6u);
  std::vector<double> grid;
  for (double b : more.Beats) grid.push_back(b + 12.0);
  EXPECT_LT(WorstMiss(told.Beats, grid, 14.0), 0.020);
  // A grid of no tempo is none.
  tracker.SetGrid({0, 1});
  EXPECT_FALSE(tracker.HasGrid());
}

// Once made, the tracker allocates nothing, whatever it hears and tells.
TEST(BeatTracker, AllocatesNothingPerBlock) {
  TTold told;
  told.Beats.reserve(1000);
  told.Halves.reserve(1000);
  told.Onsets.reserve(4000);
  told.BeatTempi.reserve(1000);
  TBeatTracker tracker(kRate, &Tell, &told);
  const drum_tracks::TTrack track = drum_tracks::MakeTrack(drum_tracks::MeasuredSongs()[4], kRate);
  std::vector<int16_t> pcm(track.Samples.size());
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lrint(track.Samples[i] * 32767));
  countAllocations = true;
  for (size_t at = 0; at < pcm.size(); at += 256)
    tracker.Feed(pcm.data() + at, std::min<size_t>(256, pcm.size() - at));
  tracker.SetGrid({100, 31.0});
  tracker.Feed(pcm.data(), 44100);
  tracker.ClearGrid();
  tracker.Feed(pcm.data(), 44100);
  countAllocations = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(told.Beats.size(), 40u);
}
