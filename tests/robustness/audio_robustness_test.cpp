// Tracks given to the stream element, as the audio player does with a
// picked file, while another track plays: every row is played or refused
// with its code, the other track keeps playing, nothing is left behind and
// a playlist never makes the engine open the file it names.

#include <gtest/gtest.h>

#include <QTest>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "elements/media/bass_channel_play.h"
#include "elements/media/bass_stream_create_file.h"
#include "platform/audio/audio_engine.h"
#include "platform/process/resource_store.h"
#include "tests/elements/media/video_fixtures.h"
#include "tests/robustness/robustness.h"
#include "tests/support/dispatch_scope.h"

namespace audio_robustness_test {

using namespace robustness;

// What the element reports: the code of OnError, or that it played.
struct Outputs {
  int Played = 0;
  int Ended = 0;
  std::vector<int32_t> Errors;
  void Play(TData&) { ++Played; }
  void End(TData&) { ++Ended; }
  void Error(TData& v) { Errors.push_back(v.IntValue); }
};

class AudioRobustness : public testing::Test {
 protected:
  void SetUp() override {
    // A few times faster than real time: the track playing meanwhile lasts
    // the whole table, a cut track runs out of what it read within a second.
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    ASSERT_TRUE(Audio().Init(-1, 44100));
    play_.Channel = stream_.StreamHandleField();
    play_.KeepPosition = 1;
    Connect<&TQVBASS_ChannelPlay::Play>(stream_.OnCreate, &play_);
    Connect<&Outputs::Play>(play_.OnPlay, &out_);
    Connect<&Outputs::End>(stream_.OnEnd, &out_);
    Connect<&Outputs::Error>(stream_.OnError, &out_);
  }
  void TearDown() override { Audio().Shutdown(); }

  void Create(const std::string& path) {
    TData v = TextValue(path);
    stream_.Create(v);
  }
  void Free() {
    TData v;
    stream_.Free(v);
  }

  // The track that plays all along: two minutes of a tone.
  AudioHandle StartCurrentTrack() {
    const std::string path = video_fixtures::MakeClip(
        "current.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=120",
                        "-c:a", "pcm_u8"});
    const AudioHandle current = Audio().CreateFileStream(path);
    EXPECT_NE(current, 0u) << LastAudioError();
    EXPECT_TRUE(Audio().Play(current, true));
    return current;
  }

  DispatchScope dispatch_;
  TQVBASS_StreamCreateFile stream_;
  TQVBASS_ChannelPlay play_;
  Outputs out_;
};

// The most memory the process has held at once, in kB.
long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

constexpr int32_t kPlayed = 0;
const int32_t kFileOpen = AudioErrorCode(AudioError::FileOpen);
const int32_t kFormat = AudioErrorCode(AudioError::Format);

TEST_F(AudioRobustness, EveryFileIsPlayedOrRefusedWhileTheCurrentTrackGoesOn) {
  const std::string dir = TempDir();
  const std::vector<uint8_t> track = ReadStoredResource("STREAM0").value();
  const std::string other = dir + "other.mp3";  // what the lists name
  WriteFile(other, track);
  const std::string wav = video_fixtures::MakeClip(
      "tone.wav", {"-f", "lavfi", "-i", "sine=frequency=220:duration=0.3", "-c:a", "pcm_s16le"});

  // An ID3 version 2 header claiming 256 MB (syncsafe 0x7f7f7f7f), then a
  // few bytes.
  std::vector<uint8_t> id3Huge = {'I', 'D', '3', 3,    0, 0, 0x7f, 0x7f, 0x7f, 0x7f, 'T',
                                  'I', 'T', '2', 0x7f, 0, 0, 0,    0,    0,    0,    'x'};
  // The tone with 721 MHz written as its sample rate (found by fuzzing):
  // making a resampler for it took seconds and hundreds of megabytes.
  std::vector<uint8_t> hugeRate = ReadFile(wav);
  const uint32_t rate = 0x2b001f40;
  std::memcpy(hugeRate.data() + 24, &rate, 4);
  // Five seconds of tone (441 KB) whose header says 1 Hz: resampled to the
  // output's 44.1 kHz every sample became 44100 frames, 788 MB in all.
  std::vector<uint8_t> oneHertz = ReadFile(video_fixtures::MakeClip(
      "long-tone.wav",
      {"-f", "lavfi", "-i", "sine=frequency=220:duration=5", "-c:a", "pcm_s16le", "-ac", "1"}));
  const uint32_t oneHertzRate = 1, oneHertzBytes = 2;
  std::memcpy(oneHertz.data() + 24, &oneHertzRate, 4);
  std::memcpy(oneHertz.data() + 28, &oneHertzBytes, 4);

  // A WAV whose LIST chunk claims about 4 GB (found by fuzzing): FFmpeg
  // took the size on trust and allocated and cleared gigabytes.
  const std::vector<uint8_t> hugeList = {
      'R',  'I', 'F',  'F', 0x66, 0x03, 0,    0,   'W',  'A',  'V',  'E',  'f',  'm',  't', ' ',
      0x10, 0,   0,    0,   0x01, 0,    0x01, 0,   0x40, 0x1f, 0x00, 0x2b, 0x40, 0x1f, 0,   0,
      0x01, 0,   0x08, 0,   'L',  'I',  'S',  'T', 0x1a, 0,    0,    0xfe, 'I',  'N',  'F', 'O',
      'I',  'S', 'F',  'T', 0x0e, 0,    0,    0,   'L',  'a',  'v',  'f',  '5',  '9',  '.', '2',
      '7',  '.', '1',  '0', '0',  0,    'd',  'a', 't',  'a',  ' ',  0x03, 'p',  'r',  'u', 'z'};

  struct Row {
    std::string name;
    std::vector<uint8_t> bytes;
    int32_t outcome;  // kPlayed or the error code
    bool namesOther = false;
  };
  const std::vector<Row> rows = {
      {"empty.mp3", {}, kFormat},
      {"text.mp3", Bytes("Dear diary, today I renamed a letter.\n"), kFormat},
      {"picture.mp3", ReadStoredResource("STREAM2").value(), kFormat},
      {"clip.mp3", ReadStoredResource("STREAM1").value(), kFormat},
      {"tone-wav.mp3", ReadFile(wav), kPlayed},
      {"rate-721mhz.wav", hugeRate, kFormat},
      {"rate-1hz.wav", oneHertz, kFormat},
      {"list-claims-4gb.wav", hugeList, kFormat},
      {"cut-in-tag.mp3", Cut(track, 10), kFormat},
      {"cut-after-tag.mp3", Cut(track, 200), kFormat},
      {"cut-short.mp3", Cut(track, track.size() / 64), kPlayed},
      {"id3-256mb.mp3", id3Huge, kFormat},
      {"list.mp3", Bytes("#EXTM3U\n#EXTINF:32,Other\n" + other + "\n"), kFormat, true},
      {"plain-list.mp3", Bytes(other + "\n"), kFormat, true},
      {"concat.mp3", Bytes("ffconcat version 1.0\nfile '" + other + "'\n"), kFormat, true},
      {"list.avi", Bytes("#EXTM3U\n" + other + "\n"), kFormat, true},
  };

  const AudioHandle current = StartCurrentTrack();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir + row.name;
    WriteFile(path, row.bytes);
    out_ = Outputs{};
    OpenWatch watch(other);
    Leftovers leftovers;
    const long peakBefore = PeakResidentKb();
    Create(path);
    EXPECT_LT(PeakResidentKb() - peakBefore, 256 * 1024) << "a size in the file taken on trust";
    if (row.outcome == kPlayed) {
      EXPECT_TRUE(out_.Errors.empty());
      EXPECT_EQ(out_.Played, 1);
      EXPECT_NE(stream_.StreamHandle(), 0u);
    } else {
      EXPECT_EQ(out_.Errors, std::vector<int32_t>{row.outcome});
      EXPECT_EQ(stream_.StreamHandle(), 0u);
    }
    if (row.namesOther) {
      EXPECT_FALSE(watch.Touched()) << "the file a list names was opened";
    }
    Free();
    leftovers.Check();
    EXPECT_TRUE(Audio().IsPlaying(current)) << "the current track stopped";
  }
  // No such file and a folder: refused as files that cannot be opened.
  for (const std::string& path : {dir + "missing.mp3", dir}) {
    out_ = Outputs{};
    Create(path);
    EXPECT_EQ(out_.Errors, std::vector<int32_t>{kFileOpen}) << path;
  }
  EXPECT_TRUE(Audio().IsPlaying(current));
}

// The file is cut to nothing while it plays: the stream plays what it had
// read, ends and says so; the current track goes on.
TEST_F(AudioRobustness, FileCutWhilePlayingEndsItsStreamOnly) {
  const std::string path = TempDir() + "cut-while-playing.mp3";
  WriteFile(path, ReadStoredResource("STREAM0").value());
  const AudioHandle current = StartCurrentTrack();
  Create(path);
  ASSERT_EQ(out_.Played, 1);
  QTest::qWait(50);
  std::filesystem::resize_file(path, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return out_.Ended > 0; }, 10000));
  EXPECT_FALSE(Audio().IsPlaying(stream_.StreamHandle()));
  EXPECT_TRUE(Audio().IsPlaying(current));
  Free();
}

}  // namespace audio_robustness_test
