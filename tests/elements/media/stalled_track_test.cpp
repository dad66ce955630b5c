// A track on a file system whose reads stop answering (a network share
// that went away), through TQVBASS_StreamCreateFile: making its stream and
// freeing it hold the GUI thread no longer than the engine's bounds, the
// refusal is said in one line, and the next track plays. The file system is
// a real one (tests/support/stalling_fs.cpp, FUSE): it needs root and
// /dev/fuse, and the tests skip without them.

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "elements/media/bass_init.h"
#include "elements/media/bass_stream_create_file.h"
#include "platform/audio/audio_engine.h"
#include "platform/process/resource_store.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/elements/media/video_fixtures.h"
#include "tests/platform/audio/audio_tools.h"
#include "tests/support/stalling_share.h"
#include "tests/support/stderr_capture.h"

namespace stalled_track_test {

using Clock = std::chrono::steady_clock;

// Counts a stream's ends.
struct EndCounter {
  int* ends;
  void Take(TData&) { ++*ends; }
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class StalledTrack : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    // The device runs flat out for seconds here: nothing of it is kept.
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    TQVBASS_Init init;
    TData v;
    init.Init(v);
    ASSERT_TRUE(Audio().IsInitialised());
    before_ = video_fixtures::BaselineThreadCount();
  }
  void TearDown() override {
    Audio().Shutdown();
    LogicTest::TearDown();
  }
  // The first 1/`part` of the stored track (about 32 s of sound), as a file.
  static std::string Track(const std::string& name, size_t part = 1) {
    std::vector<uint8_t> bytes = ReadStoredResource("STREAM0").value();
    bytes.resize(bytes.size() / part);
    const std::string path = TempDir() + name;
    audio_tools::WriteFile(path, bytes);
    return path;
  }
  // The stream element plays a track from the local disk to its end.
  static void NextTrackPlaysToItsEnd() {
    TQVBASS_StreamCreateFile stream;
    int ends = 0;
    EndCounter spy{&ends};
    stream.OnEnd = LinkTo<&EndCounter::Take>(&spy);
    TData v = TextValue(Track("local.mp3", 32));  // 1 s of sound
    stream.Create(v);
    ASSERT_NE(stream.StreamHandle(), 0u);
    ASSERT_TRUE(Audio().Play(stream.StreamHandle(), true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 20000));
  }
  // Every thread the stalled track left behind ends once its read returns.
  void ThreadsLeftEnd() {
    EXPECT_TRUE(
        video_fixtures::WaitFor([&] { return video_fixtures::ThreadCount() == before_; }, 10000))
        << video_fixtures::ThreadCount() << " threads, " << before_ << " before";
  }

  int before_ = 0;
};

// The file stops answering before the track is opened ("загрузка mp3" of a
// file on a share that went away).
TEST_F(StalledTrack, ATrackThatNeverAnswersIsRefusedAfterTheWait) {
  StallingShare share(Track("far.mp3"));
  if (!share.Mounted()) GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
  TQVBASS_StreamCreateFile stream;
  Spy created, error;
  stream.OnCreate = LinkTo<&Spy::Take>(&created);
  stream.OnError = LinkTo<&Spy::Take>(&error);
  share.Stall();
  StderrCapture said;
  {
    AnswerIfHung breaker(share, std::chrono::seconds(60));
    TData v = TextValue(share.Path());
    const auto start = Clock::now();
    stream.Create(v);
    const double took = SecondsSince(start);
    EXPECT_GE(took, kAudioOpenWaitMs / 1000.0 * 0.9);
    EXPECT_LT(took, 30.0);
    std::printf("the stream of a track that never answers was refused in %.2f s\n", took);
  }
  EXPECT_EQ(stream.StreamHandle(), 0u);
  EXPECT_TRUE(created.got.empty());
  EXPECT_EQ(
      error.got,
      (std::vector<std::string>{"i:" + std::to_string(AudioErrorCode(AudioError::FileOpen))}));
  EXPECT_EQ(said.Lines("flickerbox: "), 1) << said.Text();
  EXPECT_NE(said.Text().find("flickerbox: cannot play the track " + share.Path() +
                             ": the file does not answer (nothing read in 5 s)"),
            std::string::npos)
      << said.Text();
  {
    AnswerIfHung breaker(share, std::chrono::seconds(60));
    NextTrackPlaysToItsEnd();
  }
  share.Answer();
  ThreadsLeftEnd();
}

// Reads stop while the track plays; the stream is freed (as the next
// "загрузка mp3" or the scheme's end does).
TEST_F(StalledTrack, AStreamWhoseReadsStopIsFreedWithinTheWait) {
  StallingShare share(Track("far.mp3"));
  if (!share.Mounted()) GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
  TQVBASS_StreamCreateFile stream;
  int ends = 0;
  EndCounter spy{&ends};
  stream.OnEnd = LinkTo<&EndCounter::Take>(&spy);
  TData v = TextValue(share.Path());
  stream.Create(v);
  const AudioHandle handle = stream.StreamHandle();
  ASSERT_NE(handle, 0u);
  // Stopped, the stream has filled its ring and reads nothing more; once it
  // plays it must read on, and that read is held.
  share.Stall();
  ASSERT_TRUE(Audio().Play(handle, false));
  ASSERT_TRUE(share.Holds(20000)) << "the stream should read on";
  {
    AnswerIfHung breaker(share, std::chrono::seconds(60));
    const auto start = Clock::now();
    stream.Free(v);
    const double took = SecondsSince(start);
    EXPECT_GE(took, kAudioStopWaitMs / 1000.0 * 0.9);
    EXPECT_LT(took, 30.0);
    std::printf("a stream held in a read was freed in %.2f s\n", took);
  }
  EXPECT_FALSE(Audio().IsPlaying(handle));
  {
    AnswerIfHung breaker(share, std::chrono::seconds(60));
    NextTrackPlaysToItsEnd();
  }
  // The abandoned thread's read returns: it runs no sync and ends.
  share.Answer();
  ThreadsLeftEnd();
  QTest::qWait(100);
  EXPECT_EQ(ends, 0);
}

}  // namespace stalled_track_test
