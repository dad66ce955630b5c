// Recording a window and the music: a real file, read back with
// libavformat. The output device is SDL's disk driver, at the pace of real
// time or as fast as it can go; in the second case the recorder must keep
// the music to the pictures' clock. Lengths are judged against what the
// recorder's own clock asked for, never against the wall: a busy machine
// runs the clock's thread late. Then the failures: a path that looks like
// an FFmpeg protocol, and a disk that fills while recording.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "bench/bench_support.h"
#include "elements/imaging/g_label.h"
#include "platform/audio/audio_engine.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "platform/recorder/show_recorder.h"
#include "tests/elements/imaging/tag_label_style.h"
#include "tests/platform/audio/audio_tools.h"
#include "tests/platform/pixels/jpeg_tools.h"
#include "tests/support/test_support.h"

namespace {
using namespace std::chrono_literals;

// `seconds` of a 440 Hz tone as a 16-bit stereo WAV file.
std::string MakeTone(double seconds) {
  const std::string path = TempDir() + "tone.wav";
  audio_tools::WriteToneWav(path, seconds);
  return path;
}

struct TProbe {
  int streams = 0;
  bool h264 = false;
  bool aac = false;
  double seconds = 0;
  int videoFrames = 0;
  // The first picture from a seek to 1.5 s, in seconds (-1: none).
  double seekLanded = -1;
};

// How many top-level boxes of `type` an MP4 file holds.
int Boxes(const std::string& path, const char* type) {
  const std::vector<uint8_t> bytes = audio_tools::ReadFile(path);
  int count = 0;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | bytes[at + i];
    if (size < 8) break;
    if (std::memcmp(&bytes[at + 4], type, 4) == 0) ++count;
    at += size;
  }
  return count;
}

TProbe Probe(const std::string& path) {
  TProbe probe;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, ("file:" + path).c_str(), nullptr, nullptr) < 0) return probe;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    probe.streams = static_cast<int>(format->nb_streams);
    int video = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVCodecID id = format->streams[i]->codecpar->codec_id;
      if (id == AV_CODEC_ID_H264) probe.h264 = true, video = static_cast<int>(i);
      if (id == AV_CODEC_ID_AAC) probe.aac = true;
    }
    probe.seconds = double(format->duration) / AV_TIME_BASE;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == video) ++probe.videoFrames;
      av_packet_unref(packet);
    }
    if (video >= 0 && av_seek_frame(format, -1, AV_TIME_BASE * 3 / 2, AVSEEK_FLAG_BACKWARD) >= 0) {
      while (av_read_frame(format, packet) >= 0) {
        const bool picture = packet->stream_index == video;
        if (picture)
          probe.seekLanded = double(packet->pts) * av_q2d(format->streams[video]->time_base);
        av_packet_unref(packet);
        if (picture) break;
      }
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return probe;
}

class ShowRecorder : public testing::Test {
 protected:
  void TearDown() override { Audio().Shutdown(); }

  // Shows a window that changes colour every few frames and records it for
  // `seconds` while a longer tone plays.
  void Record(const std::string& path, double seconds, bool realTime) {
    if (realTime) unsetenv("SDL_DISKAUDIODELAY");
    else setenv("SDL_DISKAUDIODELAY", "0", 1);
    TSurfaceWidget window;
    window.resize(64, 48);
    window.show();
    ASSERT_TRUE(Audio().Init(-1, 44100));
    const AudioHandle tone = Audio().CreateFileStream(MakeTone(seconds + 2));
    ASSERT_NE(tone, 0u);

    std::string error;
    ASSERT_TRUE(recorder.Open(path, 30, &error)) << error;
    recorder.Start(window.Handle());
    ASSERT_TRUE(Audio().Play(tone, true));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (uint32_t step = 0; std::chrono::steady_clock::now() < end; ++step) {
      WithSurface(window.Handle(), [step](TBitmap& b) { b.FillRect(b.Bounds(), step * 0x10305u); });
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(20ms);
    }
    recorder.Finish();
    EXPECT_EQ(recorder.Error(), "");
  }

  TShowRecorder recorder;
};

TEST_F(ShowRecorder, ThreeSecondsOfPicturesAndMusicInAnMp4) {
  const std::string path = TempDir() + "show.mp4";
  Record(path, 3.0, true);
  const TProbe probe = Probe(path);
  EXPECT_EQ(probe.streams, 2);
  EXPECT_TRUE(probe.h264);
  EXPECT_TRUE(probe.aac);
  const double asked = recorder.FramesAsked() / 30.0;
  EXPECT_GT(asked, 0.5);
  EXPECT_NEAR(probe.seconds, asked, 0.1);
  // Every frame the clock asked for is in the file or counted as dropped.
  EXPECT_EQ(probe.videoFrames + recorder.FramesDropped(), recorder.FramesAsked());
  EXPECT_EQ(probe.videoFrames, recorder.FramesWritten());
  // The tone reached the file, for about as long as the pictures last (the
  // device plays at the pace of real time, which a busy machine may miss
  // now and then: silence stands in, and the tone is shorter, never longer).
  const size_t sounding =
      audio_tools::SoundingFrames(audio_tools::ReferenceDecode(path)).size() / 2;
  EXPECT_GT(sounding, size_t(44100 * asked / 2));
  EXPECT_LT(sounding, size_t(44100 * (asked + 0.1)));
  // Written in fragments of a second, each beginning with a key frame, and
  // finished with an index of them: a seek lands on the second's start.
  EXPECT_GE(Boxes(path, "moof"), int(asked));
  EXPECT_EQ(Boxes(path, "mfra"), 1);
  EXPECT_GE(probe.seekLanded, 0.95);
  EXPECT_LE(probe.seekLanded, 1.5);
}

TEST_F(ShowRecorder, MatroskaFileAndRefusals) {
  const std::string path = TempDir() + "show.mkv";
  Record(path, 1.0, false);
  const TProbe probe = Probe(path);
  EXPECT_EQ(probe.streams, 2);
  const double asked = recorder.FramesAsked() / 30.0;
  EXPECT_GT(asked, 0.0);
  EXPECT_NEAR(probe.seconds, asked, 0.1);
  // The whole 3-second tone came out of the device at once: the music
  // still lasts as long as the pictures.
  const double music = audio_tools::ReferenceDecode(path).size() / 2 / 44100.0;
  EXPECT_NEAR(music, asked, 0.1);

  // A folder that does not exist, or a type that is not a video file: a
  // reason, and nothing left behind.
  for (const std::string& bad : {TempDir() + "none/show.mp4", TempDir() + "show.unknownext"}) {
    TShowRecorder refused;
    std::string error;
    EXPECT_FALSE(refused.Open(bad, 30, &error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(std::filesystem::exists(bad));
  }
  // Opened but never started (the program ended first): no file.
  {
    TShowRecorder unused;
    ASSERT_TRUE(unused.Open(TempDir() + "unused.mp4", 30, nullptr));
  }
  EXPECT_FALSE(std::filesystem::exists(TempDir() + "unused.mp4"));
}

// A file that cannot be made is refused with the system's reason for it.
TEST(ShowRecorderOpen, ACreateRefusalSaysWhy) {
  std::ofstream(TempDir() + "plain") << "x";
  std::filesystem::create_directories(TempDir() + "taken.mp4");
  const struct {
    std::string path, reason;
  } rows[] = {
      {TempDir() + "none/show.mp4", "No such file or directory"},
      {TempDir() + "plain/show.mp4", "Not a directory"},
      {TempDir() + "taken.mp4", "Is a directory"},
  };
  for (const auto& row : rows) {
    TShowRecorder refused;
    std::string error;
    EXPECT_FALSE(refused.Open(row.path, 30, &error));
    EXPECT_EQ(error, "cannot create " + row.path + ": " + row.reason);
  }
}

// A render at 120 frames a second hands in 30000 frames after its first
// 3000 (four minutes of show): the resident size stays where it was. An
// MP4 index of every frame would have grown by about 5 MB.
TEST_F(ShowRecorder, MemoryDoesNotGrowWithTheLengthOfARender) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers hold freed memory back for their checks: the resident size "
                  "grows with every allocation";
#endif
  TSurfaceWidget window;
  window.resize(32, 32);
  window.show();
  std::string error;
  ASSERT_TRUE(recorder.Open(TempDir() + "long.mp4", 120, &error)) << error;
  ASSERT_TRUE(recorder.StartOffline(32, 32, 44100)) << recorder.Error();
  std::vector<float> music(44100 / 120 * 2, 0.25f);
  auto add = [&](int frames) {
    for (int n = 0; n < frames; ++n) {
      WithSurface(window.Handle(),
                  [n](TBitmap& b) { b.FillRect(b.Bounds(), uint32_t(n) * 0x10305u); });
      if (!recorder.AddFrame(window.Handle(), music.data(), int64_t(music.size() / 2)))
        return false;
    }
    return true;
  };
  ASSERT_TRUE(add(3000)) << recorder.Error();
  const double before = ResidentMb().Now;
  ASSERT_TRUE(add(30000)) << recorder.Error();
  const double after = ResidentMb().Now;
  recorder.Finish();
  EXPECT_EQ(recorder.Error(), "");
  EXPECT_LT(after - before, 1.5) << before << " MB after 3000 frames, " << after
                                 << " MB after 33000";
  EXPECT_EQ(Probe(TempDir() + "long.mp4").videoFrames, 33000);
}

// The picture's colours reach the file: a window of the recording's size
// goes into the encoder's planes straight from its surface, one of another
// size through the scaler. Four colour bars, each read back from the
// middle of its bar in the first frame.
TEST_F(ShowRecorder, TheFileShowsTheWindowsColours) {
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  const uint32_t bars[] = {0xC02010, 0x20B040, 0x3050D0, 0xE0E0E0};  // 0xBBGGRR
  for (auto [width, height] : {std::pair{320, 240}, std::pair{250, 170}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    TSurfaceWidget window;
    window.resize(width, height);
    window.show();
    WithSurface(window.Handle(), [&](TBitmap& b) {
      for (int i = 0; i < 4; ++i)
        b.FillRect(TRect{b.Width() * i / 4, 0, b.Width() * (i + 1) / 4, b.Height()}, bars[i]);
    });
    const std::string path = TempDir() + "bars.mkv";
    TShowRecorder bars_recorder;
    std::string error;
    ASSERT_TRUE(bars_recorder.Open(path, 30, &error)) << error;
    ASSERT_TRUE(bars_recorder.StartOffline(320, 240, 44100)) << bars_recorder.Error();
    std::vector<float> music(44100 / 30 * 2, 0.0f);
    for (int n = 0; n < 3; ++n)
      ASSERT_TRUE(bars_recorder.AddFrame(window.Handle(), music.data(), int64_t(music.size() / 2)));
    bars_recorder.Finish();
    ASSERT_EQ(bars_recorder.Error(), "");
    const std::string frame = TempDir() + "bars.ppm";
    ASSERT_EQ(
        std::system(("ffmpeg -v error -y -i '" + path + "' -frames:v 1 '" + frame + "'").c_str()),
        0);
    const jpeg_tools::TPnm shot = jpeg_tools::ReadPnm(frame);
    ASSERT_EQ(shot.Width, 320);
    ASSERT_EQ(shot.Height, 240);
    for (int i = 0; i < 4; ++i) {
      const uint8_t* p = &shot.Pixels[(size_t(120) * 320 + 320 * i / 4 + 40) * 3];
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(p[ch], int(bars[i] >> (8 * ch) & 0xFF), 6) << "bar " << i << " channel " << ch;
    }
  }
}

// The tag labels are windows of their own over the output picture: the
// recording shows them where the screen does. A label "Test Title One" (the
// tag display's style) over a grey picture; a frame of the file has the
// label's black ground and its bright letters there, and grey elsewhere.
TEST_F(ShowRecorder, TheRecordingShowsTheLabelsOverThePicture) {
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  QWidget form;
  form.resize(320, 240);
  TSurfaceWidget picture(&form);
  picture.setGeometry(0, 0, 320, 240);
  WithSurface(picture.Handle(), [](TBitmap& b) { b.FillRect(b.Bounds(), 0x808080); });
  TqvGLabel label(&form);
  tag_label::Apply(label, tag_label::kCyan);
  label.Left = 40;
  label.Top = 100;
  label.Caption = "  Test Title One  ";
  label.Init();
  label.Control()->show();
  form.show();
  QCoreApplication::processEvents();
  const QRect place = label.Control()->geometry();
  ASSERT_GT(place.width(), 100);

  ASSERT_TRUE(Audio().Init(-1, 44100));
  const std::string path = TempDir() + "labels.mkv";
  std::string error;
  ASSERT_TRUE(recorder.Open(path, 30, &error)) << error;
  recorder.Start(picture.Handle());
  const auto end = std::chrono::steady_clock::now() + 500ms;
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(10ms);
  }
  recorder.Finish();
  ASSERT_EQ(recorder.Error(), "");

  const std::string frame = TempDir() + "labels.ppm";
  // The first frame: the label was there from the start of the recording.
  ASSERT_EQ(
      std::system(("ffmpeg -v error -y -i '" + path + "' -frames:v 1 '" + frame + "'").c_str()), 0);
  const jpeg_tools::TPnm shot = jpeg_tools::ReadPnm(frame);
  ASSERT_GT(shot.Width, 0);
  const double sx = shot.Width / 320.0, sy = shot.Height / 240.0;
  auto at = [&](int x, int y) {
    const uint8_t* p = &shot.Pixels[(size_t(y) * shot.Width + x) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  int dark = 0, bright = 0, inside = 0;
  const int right = std::min(int((place.right() - 1) * sx), shot.Width);
  for (int y = int((place.top() + 2) * sy); y < int((place.bottom() - 1) * sy); ++y)
    for (int x = int((place.left() + 2) * sx); x < right; ++x) {
      const auto c = at(x, y);
      ++inside;
      if (c[0] < 40 && c[1] < 40 && c[2] < 40) ++dark;
      if (c[1] > 120 && c[2] > 120) ++bright;  // the cyan letters
    }
  EXPECT_GT(dark, inside / 3) << "the label's black ground";
  EXPECT_GT(bright, 50) << "the letters of \"Test Title One\"";
  // Away from the label: the picture's grey.
  const auto grey = at(int(300 * sx), int(20 * sy));
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(grey[ch], 0x80, 12);
}

// A relative name with a colon is a file of that name, not a protocol
// FFmpeg would look for ("take" here, "12" in "12:30.mp4").
TEST_F(ShowRecorder, ANameWithAColonIsAFile) {
  ASSERT_EQ(chdir(TempDir().c_str()), 0);
  for (const char* name : {"take:1.mkv", "12:30.mp4"}) {
    SCOPED_TRACE(name);
    TShowRecorder colon;
    std::string error;
    ASSERT_TRUE(colon.Open(name, 30, &error)) << error;
    TSurfaceWidget window;
    window.resize(64, 48);
    window.show();
    colon.Start(window.Handle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return colon.FramesWritten() >= 3; }, 30000));
    colon.Finish();
    EXPECT_EQ(colon.Error(), "");
    EXPECT_EQ(Probe(TempDir() + name).streams, 2);
  }
}

// The disk fills while recording: said at once through the callback (the
// show goes on), nothing more is sampled, and the file is finished or
// removed; a device is never removed. Two kinds of full: a link to
// /dev/full, which refuses every write, and a regular file that may not
// grow past a size (the limit stands in for a small disk; SIGXFSZ is
// ignored, as a program that wants the error rather than its death does).
// An MP4 that filled the disk after seconds of a still picture keeps
// those seconds: it is cut back to its last whole fragment and plays.
TEST_F(ShowRecorder, AFullDiskStopsTheRecordingAtOnceAndLeavesNoBrokenFile) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full here";
  std::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    const char* name;
    bool device;      // a link to /dev/full, else a size limit
    bool stillFirst;  // 75 frames of a still picture before the noise
  };
  for (const Case& c : {Case{"full.mkv", true, false}, Case{"limited.mp4", false, false},
                        Case{"kept.mp4", false, true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = TempDir() + c.name;
    if (c.device) std::filesystem::create_symlink("/dev/full", path);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (!c.device) {
      rlimit small = before;
      small.rlim_cur = 256 * 1024;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }

    // Noise does not compress: the disk fills within a few frames.
    TSurfaceWidget window;
    window.resize(640, 480);
    window.show();
    TShowRecorder full;
    std::mutex lock;
    std::string said;
    bool saidRemoved = false;
    std::atomic<int> calls{0};
    full.SetFailureCallback([&](const std::string& why, bool removed) {
      std::lock_guard hold(lock);
      said = why;
      saidRemoved = removed;
      ++calls;
    });
    std::string error;
    ASSERT_TRUE(full.Open(path, 30, &error)) << error;
    full.Start(window.Handle());
    if (c.stillFirst) {
      WithSurface(window.Handle(), [](TBitmap& b) { b.FillRect(b.Bounds(), 0x336699); });
      ASSERT_TRUE(QTest::qWaitFor([&] { return full.FramesWritten() >= 75; }, 60000));
      ASSERT_EQ(calls.load(), 0) << "the still picture filled the disk";
    }
    std::mt19937 noise(7);
    const bool stopped = QTest::qWaitFor(
        [&] {
          WithSurface(window.Handle(), [&](TBitmap& b) {
            for (int y = 0; y < b.Height(); ++y) {
              auto* row = reinterpret_cast<uint32_t*>(b.Row(y));
              for (int x = 0; x < b.Width(); ++x) row[x] = noise();
            }
          });
          return calls.load() > 0;
        },
        60000);
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_TRUE(stopped) << "no word of the full disk while recording";
    // Stopped: the clock asks for no more frames.
    const int64_t asked = full.FramesAsked();
    QTest::qWait(200);
    EXPECT_LE(full.FramesAsked(), asked + 1);
    full.Finish();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_NE(full.Error(), "");
    {
      std::lock_guard hold(lock);
      EXPECT_EQ(said, full.Error());
      // ENOSPC from the device, EFBIG past the limit.
      EXPECT_TRUE(said.find("No space left on device") != std::string::npos ||
                  said.find("too large") != std::string::npos)
          << said;
      if (c.device) {
        EXPECT_FALSE(saidRemoved);
        EXPECT_TRUE(std::filesystem::is_symlink(path));
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
      } else if (c.stillFirst) {
        // Two whole fragments of a second at least: frames 0 to 59.
        EXPECT_FALSE(saidRemoved);
        const TProbe probe = Probe(path);
        EXPECT_EQ(probe.streams, 2);
        EXPECT_GE(probe.videoFrames, 60);
        EXPECT_LE(std::filesystem::file_size(path), 256u * 1024);
        const std::string errors = TempDir() + "decode.txt";
        EXPECT_EQ(
            std::system(("ffmpeg -v error -i '" + path + "' -f null - 2>'" + errors + "'").c_str()),
            0);
        EXPECT_EQ(audio_tools::ReadFile(errors).size(), 0u) << "a torn end";
      } else {
        // Finished and playable, or gone: never a file that does not play.
        EXPECT_TRUE(saidRemoved ? !std::filesystem::exists(path) : Probe(path).streams == 2);
      }
    }
  }
}
}  // namespace
