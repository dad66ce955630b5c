// The beat detector on blocks made here, as the recorder hands them on:
// which events it fires for each choice, the tempo's text, taps and a grid
// from outside.

#include "elements/media/beat_detector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/stream.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/drum_tracks.h"

namespace {
constexpr int kRate = 44100;

// The four choice pins, answering as the radio buttons would.
struct TChoice {
  int Chosen = 0;  // 0 bursts, 1 beats, 2 second beats, 3 half beats, 4 onsets
  void Beats(TData& v) { MakeInteger(v, Chosen == 1); }
  void SecondBeats(TData& v) { MakeInteger(v, Chosen == 2); }
  void HalfBeats(TData& v) { MakeInteger(v, Chosen == 3); }
  void Onsets(TData& v) { MakeInteger(v, Chosen == 4); }
};

struct TCount {
  int Events = 0;
  std::vector<std::string> Tempi;
  void Event(TData&) { ++Events; }
  void Tempo(TData& v) { Tempi.push_back(v.Text); }
};

class BeatDetectorTest : public testing::Test {
 protected:
  BeatDetectorTest() {
    Connect<&TChoice::Beats>(Detector.BeatsPin, &Choice);
    Connect<&TChoice::SecondBeats>(Detector.SecondBeatsPin, &Choice);
    Connect<&TChoice::HalfBeats>(Detector.HalfBeatsPin, &Choice);
    Connect<&TChoice::Onsets>(Detector.OnsetsPin, &Choice);
    Connect<&TCount::Event>(Detector.OnEvent, &Count);
    Connect<&TCount::Tempo>(Detector.OnTempo, &Count);
  }
  // Hands `samples` on in blocks of 256, as the recorder does.
  void Play(const std::vector<float>& samples) {
    for (size_t at = 0; at < samples.size(); at += 256) {
      const size_t n = std::min<size_t>(256, samples.size() - at);
      Block.SetSize(0);
      Block.Seek(0);
      for (size_t i = 0; i < n; ++i) {
        const auto s = static_cast<int16_t>(std::lrint(samples[at + i] * 32767));
        const uint8_t bytes[2] = {static_cast<uint8_t>(s & 0xFF),
                                  static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF)};
        Block.Write(bytes, 2);
      }
      Block.Seek(0);
      TData v;
      MakeStream(v, &Block);
      Detector.Analyze(v);
    }
  }
  static std::vector<float> Drums(double bpm, double seconds) {
    drum_tracks::TSong song{"drums", bpm, drum_tracks::kFourOnTheFloor};
    song.Seconds = seconds;
    return drum_tracks::MakeTrack(song, kRate).Samples;
  }

  DispatchScope Dispatch;
  TQVBeatDetector Detector;
  TChoice Choice;
  TCount Count;
  TMemoryStream Block;
};
}  // namespace

TEST_F(BeatDetectorTest, FiresTheChosenEventsOnly) {
  const std::vector<float> drums = Drums(120, 12);
  struct Row {
    int chosen;
    const char* name;
  };
  for (const Row row : {Row{0, "bursts"}, Row{1, "beats"}, Row{2, "second beats"},
                        Row{3, "half beats"}, Row{4, "onsets"}}) {
    SCOPED_TRACE(row.name);
    TQVBeatDetector detector;
    Choice.Chosen = row.chosen;
    Count = {};
    Connect<&TChoice::Beats>(detector.BeatsPin, &Choice);
    Connect<&TChoice::SecondBeats>(detector.SecondBeatsPin, &Choice);
    Connect<&TChoice::HalfBeats>(detector.HalfBeatsPin, &Choice);
    Connect<&TChoice::Onsets>(detector.OnsetsPin, &Choice);
    Connect<&TCount::Event>(detector.OnEvent, &Count);
    TData chosen;
    detector.BurstsChosen(chosen);
    EXPECT_EQ(chosen.IntValue, row.chosen == 0);
    for (size_t at = 0; at < drums.size(); at += 256) {
      std::vector<uint8_t> bytes;
      for (size_t i = at; i < std::min(drums.size(), at + 256); ++i) {
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(drums[i] * 32767)));
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>(s >> 8));
      }
      TMemoryStream block(std::move(bytes));
      TData v;
      MakeStream(v, &block);
      detector.Analyze(v);
    }
    const auto beats = static_cast<int>(detector.Beats());
    const auto onsets = static_cast<int>(detector.Onsets());
    EXPECT_GE(beats, 12);
    EXPECT_GE(onsets, beats);
    EXPECT_NEAR(detector.Bpm(), 120, 1);
    switch (row.chosen) {
      case 0: EXPECT_EQ(Count.Events, 0); break;
      case 1: EXPECT_EQ(Count.Events, beats); break;
      case 2: EXPECT_EQ(Count.Events, (beats + 1) / 2); break;
      case 3: EXPECT_NEAR(Count.Events, 2 * beats, 1); break;
      case 4: EXPECT_EQ(Count.Events, onsets); break;
    }
  }
}

TEST_F(BeatDetectorTest, TheTempoTextIsToldWhenItChanges) {
  TData v;
  Detector.TellTempo(v);
  Play(Drums(128, 8));
  Detector.TellTempo(v);
  Detector.TellTempo(v);
  Play(std::vector<float>(kRate * 3, 0.f));
  Detector.TellTempo(v);
  ASSERT_EQ(Count.Tempi.size(), 3u);
  EXPECT_EQ(Count.Tempi[0], "\xE2\x80\x94");
  EXPECT_EQ(Count.Tempi[1].substr(0, 3), "128") << Count.Tempi[1];
  EXPECT_EQ(Count.Tempi[1].substr(Count.Tempi[1].size() - 6), ".0 BPM") << Count.Tempi[1];
  EXPECT_EQ(Count.Tempi[2], "\xE2\x80\x94");
  EXPECT_EQ(TQVBeatDetector::TempoTextOf(127.96), "128.0 BPM");
}

// Two taps set the tempo; the music's own beat, found again, takes over;
// cleared taps give the tempo heard back.
TEST_F(BeatDetectorTest, TapsSetTheTempoUntilTheMusicsBeatIsFoundAgain) {
  Play(Drums(100, 8));
  ASSERT_NEAR(Detector.Bpm(), 100, 1);
  TData v;
  Detector.Tap(v);
  Play(std::vector<float>(256, 0.f));
  EXPECT_FALSE(Detector.Tapped()) << "one tap is no tempo";
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Detector.Tap(v);
  EXPECT_TRUE(Detector.Tapped());
  Play(std::vector<float>(256, 0.f));
  // 400 ms apart: 150 BPM, less for a sleep that overslept on a loaded
  // machine (the taps count while they are less than 2 s apart).
  EXPECT_GT(Detector.Bpm(), 30);
  EXPECT_LE(Detector.Bpm(), 150.5);
  EXPECT_EQ(Detector.Confidence(), 1.0);
  // The tap made the tracker listen anew: the drums are heard again after a
  // few seconds, and take over.
  Play(Drums(100, 2));
  EXPECT_TRUE(Detector.Tapped());
  Play(Drums(100, 6));
  EXPECT_FALSE(Detector.Tapped());
  EXPECT_NEAR(Detector.Bpm(), 100, 1);

  // Taps, then cleared: the tempo heard comes back at once.
  Detector.Tap(v);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Detector.Tap(v);
  Play(std::vector<float>(256, 0.f));
  EXPECT_TRUE(Detector.Tapped());
  Detector.ClearTaps(v);
  Play(std::vector<float>(256, 0.f));
  EXPECT_FALSE(Detector.Tapped());
  EXPECT_NE(Detector.Bpm(), 200);
}

// A grid from outside (a shared session): its tempo at once, its beats
// told, and the beats heard back once it is cleared.
TEST_F(BeatDetectorTest, AnOutsideGridReplacesTheBeatsHeard) {
  Choice.Chosen = 1;
  Play(Drums(120, 8));
  ASSERT_NEAR(Detector.Bpm(), 120, 1);
  Detector.SetGrid({140, SteadySeconds()});
  Play(std::vector<float>(256, 0.f));
  EXPECT_EQ(Detector.Bpm(), 140);
  Detector.ClearGrid();
  Play(std::vector<float>(256, 0.f));
  EXPECT_NEAR(Detector.Bpm(), 120, 1);
  Detector.SetGrid({NAN, 0});
  Play(std::vector<float>(256, 0.f));
  EXPECT_NEAR(Detector.Bpm(), 120, 1);
}
