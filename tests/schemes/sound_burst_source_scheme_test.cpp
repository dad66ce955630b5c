#include "schemes/sound_burst_source_scheme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "elements/logic/counter.h"
#include "elements/media/beat_detector.h"
#include "platform/audio/audio_engine.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/drum_tracks.h"
#include "tests/support/test_support.h"

namespace sound_burst_test {

constexpr int kRate = 44100;

// A "microphone" for SDL's disk driver: quiet noise with a loud burst of
// 10 ms at each of `startsMs`, 16-bit mono, read at about real speed.
void UseMicrophone(const std::vector<int>& startsMs, int lengthMs) {
  std::vector<int16_t> samples(size_t(lengthMs) * kRate / 1000);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(int(i * 37 % 2001) - 1000);
  for (int ms : startsMs)
    for (int i = 0; i < kRate / 100; ++i)
      samples[size_t(ms) * kRate / 1000 + size_t(i)] = static_cast<int16_t>(i % 2 ? -20000 : 20000);
  const std::string path = TempDir() + "mic.raw";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
  setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
  // One block of 256 frames every 6 ms: the sound arrives as it would live.
  setenv("SDL_DISKAUDIODELAY", "6", 1);
}

// A drum-machine song as the microphone, read quickly (a block a
// millisecond): the beat tracker needs seconds of music to lock.
void UseDrumsAsMicrophone(double bpm, double seconds) {
  drum_tracks::TSong song{"drums", bpm, drum_tracks::kFourOnTheFloor};
  song.Seconds = seconds;
  const drum_tracks::TTrack track = drum_tracks::MakeTrack(song, kRate);
  std::vector<int16_t> samples(track.Samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(std::lrint(track.Samples[i] * 32767));
  const std::string path = TempDir() + "drums.raw";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
  setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
}

// The choice of sound events, as the control window's radio buttons give it.
struct Choice {
  int chosen = 0;  // 1 beats, 2 second beats, 3 half beats, 4 onsets; else bursts
  void Beats(TData& v) { MakeInteger(v, chosen == 1); }
  void SecondBeats(TData& v) { MakeInteger(v, chosen == 2); }
  void HalfBeats(TData& v) { MakeInteger(v, chosen == 3); }
  void Onsets(TData& v) { MakeInteger(v, chosen == 4); }
};

// What leaves the scheme, in order, and on which thread.
struct Outputs {
  std::vector<std::string> log;
  bool allOnGuiThread = true;
  int frameMs = 0;  // how long a frame takes
  void Count(TData& v) {
    Note();
    log.push_back(ToText(v));
  }
  void Tempo(TData& v) {
    Note();
    tempi.push_back(v.Text);
  }
  std::vector<std::string> tempi;
  void Frame(TData&) {
    Note();
    log.push_back("frame");
    std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
  }
  void Note() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) allOnGuiThread = false;
  }
  int Frames() const {
    int n = 0;
    for (const std::string& s : log) n += s == "frame";
    return n;
  }
};

class SoundBurstTest : public testing::Test {
 protected:
  SoundBurstTest() {
    Box.emplace(nullptr);
    Box->SetPointCounts(sound_burst_source::kPoints);
    Connect<&Outputs::Count>(Box->Outputs[sound_burst_source::kBurstCount], &Out);
    Connect<&Outputs::Frame>(Box->Outputs[sound_burst_source::kSoundFrame], &Out);
    Connect<&Outputs::Tempo>(Box->Outputs[sound_burst_source::kTempo], &Out);
    Connect<&Choice::Beats>(Box->Pins[sound_burst_source::kBeatsChosen], &Chosen);
    Connect<&Choice::SecondBeats>(Box->Pins[sound_burst_source::kSecondBeatsChosen], &Chosen);
    Connect<&Choice::HalfBeats>(Box->Pins[sound_burst_source::kHalfBeatsChosen], &Chosen);
    Connect<&Choice::Onsets>(Box->Pins[sound_burst_source::kOnsetsChosen], &Chosen);
    Box->SetCreateScheme(&CreateSchemeOf<TSoundBurstSourceScheme>);
  }
  ~SoundBurstTest() override {
    Box.reset();
    Audio().Shutdown();
  }
  TSoundBurstSourceScheme& Scheme() {
    return *static_cast<TSoundBurstSourceScheme*>(Box->Current->Scheme);
  }
  // Opens the microphone and starts recording, as the control window does.
  void Listen() {
    ASSERT_TRUE(Audio().RecordInit(0));
    TData v;
    Box->Input(v, sound_burst_source::kRecordReady);
  }

  DispatchScope dispatch;
  Choice Chosen;
  Outputs Out;
  std::optional<TQVMultiElementEx> Box;
};

TEST_F(SoundBurstTest, EveryBurstGivesOneCountAndOneFrameOnTheGuiThread) {
  UseMicrophone({100, 250, 400, 550}, 800);
  Listen();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Out.Frames() == 4; }, 20000));
  QTest::qWait(300);  // the rest of the file: no more bursts
  EXPECT_EQ(Out.log,
            (std::vector<std::string>{"1", "frame", "2", "frame", "3", "frame", "4", "frame"}));
  EXPECT_TRUE(Out.allOnGuiThread);
}

TEST_F(SoundBurstTest, ABurstDuringAFrameIsDroppedAndTheCountWraps) {
  // The second burst ends while the first one's frame is being made.
  UseMicrophone({100, 130, 400}, 600);
  Out.frameMs = 80;
  Scheme().BurstCounter->Value = 1999999999;
  Listen();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Out.Frames() == 2; }, 20000));
  QTest::qWait(250);
  EXPECT_EQ(Out.log, (std::vector<std::string>{"2000000000", "frame", "0", "frame"}));
}

// With the beats chosen the frames come on the beats the recording thread
// hears, through the GUI thread, while the bursts are still counted but
// make no frame; the tempo is told on the GUI thread.
TEST_F(SoundBurstTest, ChosenBeatsMakeTheFramesAndTheBurstsOnlyCount) {
  UseDrumsAsMicrophone(120, 9);
  Chosen.chosen = 2;  // every second beat: fewer frames than bursts for sure
  Listen();
  TQVBeatDetector& beats = *Scheme().BeatDetector;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Out.Frames() >= 3; }, 30000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !Out.tempi.empty() && Out.tempi.back().find("BPM") != std::string::npos; },
      20000));
  const int frames = Out.Frames();
  const int told = static_cast<int>(beats.Beats());
  // A beat whose frame comes while the last one is being made is dropped,
  // never queued: at most one frame a second beat.
  EXPECT_LE(frames, (told + 1) / 2);
  const int counts = static_cast<int>(Out.log.size()) - frames;
  EXPECT_GT(counts, frames);
  EXPECT_TRUE(Out.allOnGuiThread);
  EXPECT_NEAR(std::atof(Out.tempi.back().c_str()), 120, 1.5) << Out.tempi.back();
}

}  // namespace sound_burst_test
