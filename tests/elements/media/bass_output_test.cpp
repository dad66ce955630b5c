// The output elements on the shared audio engine (SDL's disk driver):
// opening the device, the version check, streams made, replaced and freed,
// play with and without restart, and the end output on the GUI thread.
#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <cstdlib>
#include <vector>

#include "elements/media/bass_channel_play.h"
#include "elements/media/bass_init.h"
#include "elements/media/bass_stream_create_file.h"
#include "elements/media/bass_version.h"
#include "platform/audio/audio_engine.h"
#include "platform/process/resource_store.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/platform/audio/audio_tools.h"
#include "tests/support/test_support.h"

namespace {

// Drives the output elements directly through their public methods on one process-wide audio
// engine, so what a test does to that engine lasts until TearDown closes it. A test that needs
// sound first opens the device, then creates a stream, then plays it; the player gets the stream's
// handle through a link to the stream's field. Spies connected to the outputs record what was
// fired as short texts such as "empty" or "i:" and a code. Failures are checked in two ways, by
// the code sent to the error output and by asking the engine about a handle after the fact.
class BassOutput : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    // Has to be set before a device is opened, since SDL's disk driver reads it at that point.
    // With 0 the driver does not wait between buffers, so sound runs faster than real time.
    setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  // The engine and VersionSource are both shared state that outlives the fixture. Without the
  // reset, the next Init would find the device taken and a later version check would still ask
  // TestVersion.
  void TearDown() override {
    Audio().Shutdown();
    TQVBASS_Version::VersionSource = nullptr;
    LogicTest::TearDown();
  }
  // The first 1/`part` of the stored track, as a file.
  static std::string Track(size_t part = 1) {
    std::vector<uint8_t> bytes = ReadStoredResource("STREAM0").value();
    // Cuts the file by bytes, not by time: part 1 keeps it whole, part 32 keeps the first
    // thirty-second, rounded down. The part must not be 0.
    bytes.resize(bytes.size() / part);
    // The part is in the name, so tracks of different lengths do not overwrite each other.
    const std::string path = TempDir() + "track" + std::to_string(part) + ".mp3";
    audio_tools::WriteFile(path, bytes);
    return path;
  }
  // A failed ASSERT in a helper leaves the helper but not the test that called it, so after a
  // failure here the test's own checks run on a closed engine.
  void InitEngine() {
    TQVBASS_Init init;
    TData v;
    init.Init(v);
    ASSERT_TRUE(Audio().IsInitialised());
  }
};

TEST_F(BassOutput, InitOpensTheDeviceAtTheRateOfThePinOrProperty) {
  TQVBASS_Init init;
  Spy ok, error;
  init.OnInit = LinkTo<&Spy::Take>(&ok);
  init.OnError = LinkTo<&Spy::Take>(&error);
  // Answers the frequency pin when Init asks for it; 22050 must then come back from
  // OutputFrequency below.
  Source rate{IntegerValue(22050)};
  init.FreqPin = LinkTo<&Source::Answer>(&rate);
  TData v;
  init.Init(v);
  EXPECT_EQ(ok.got, (std::vector<std::string>{"empty"}));
  EXPECT_TRUE(error.got.empty());
  EXPECT_EQ(Audio().OutputFrequency(), 22050);

  // Twice: the device is taken; the code goes out, Start still runs.
  init.Init(v);
  EXPECT_EQ(error.got, (std::vector<std::string>{
                           "i:" + std::to_string(AudioErrorCode(AudioError::AlreadyInitialised))}));
  // Still one entry, from the first Init: the second one reported its error and did not fire
  // OnInit again.
  EXPECT_EQ(ok.got.size(), 1u);
}

TEST_F(BassOutput, InitFailureGoesOutAsTheCodeAndNothingElse) {
  TQVBASS_Init init;
  // A device number that does not exist here, so opening fails before anything is started.
  init.Device = 77;
  Spy ok, error;
  init.OnInit = LinkTo<&Spy::Take>(&ok);
  init.OnError = LinkTo<&Spy::Take>(&error);
  TData v;
  init.Init(v);
  EXPECT_TRUE(ok.got.empty());
  EXPECT_EQ(error.got,
            (std::vector<std::string>{"i:" + std::to_string(AudioErrorCode(AudioError::Device))}));
  EXPECT_FALSE(Audio().IsInitialised());
}

// VersionSource takes a plain function, which cannot carry a value of its own, so the version
// under test goes through this global.
uint32_t gVersion = 0;
uint32_t TestVersion() { return gVersion; }

// The upper 16 bits must equal 0x0204 and the lower 16 are ignored: 0x0204FFFF passes, 0x02050000
// does not. 0x00000204 has the right digits in the wrong half, and 0x12040000 shows that the top
// byte counts in full. The log holds eight entries, one for the engine's own version and seven
// from the loop, of which the first four are valid.
TEST_F(BassOutput, VersionTwoFourPassesWithAnyRevision) {
  TQVBASS_Version check;
  std::vector<std::string> log;
  Spy valid(&log, "valid"), invalid(&log, "invalid");
  check.OnValid = LinkTo<&Spy::Take>(&valid);
  check.OnInvalid = LinkTo<&Spy::Take>(&invalid);
  TData v;
  check.Check(v);  // the engine's own
  TQVBASS_Version::VersionSource = &TestVersion;
  for (uint32_t version : {0x02040000u, 0x0204FFFFu, 0x02040011u, 0x02030000u, 0x02050000u,
                           0x00000204u, 0x12040000u}) {
    gVersion = version;
    check.Check(v);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"valid=empty", "valid=empty", "valid=empty",
                                           "valid=empty", "invalid=empty", "invalid=empty",
                                           "invalid=empty", "invalid=empty"}));
}

TEST_F(BassOutput, StreamPlaysToItsEndAndReportsItOnTheGuiThread) {
  InitEngine();
  TQVBASS_StreamCreateFile stream;
  TQVBASS_ChannelPlay player;
  // Linked before there is a stream. The player must look up the handle when Play runs, because
  // Create fills the field later.
  player.Channel = stream.StreamHandleField();
  player.KeepPosition = 1;
  std::vector<std::string> log;
  Spy created(&log, "create"), played(&log, "play"), error(&log, "error");
  // Create fires OnCreate straight into Play, so playback has already begun when Create returns
  // and the log can be checked at once.
  stream.OnCreate = LinkTo<&TQVBASS_ChannelPlay::Play>(&player);
  player.OnPlay = LinkTo<&Spy::Take>(&played);
  stream.OnError = LinkTo<&Spy::Take>(&error);
  struct EndSpy {
    int calls = 0;
    bool onGui = true;
    // Compares the calling thread with the application's thread; one call from elsewhere is enough
    // to clear the flag for good.
    void Take(TData&) {
      ++calls;
      if (QThread::currentThread() != qApp->thread()) onGui = false;
    }
  } end;
  stream.OnEnd = LinkTo<&EndSpy::Take>(&end);

  // The name comes in as the incoming value, as FileName is left empty.
  TData name = TextValue(Track(32));  // 1 s of sound
  stream.Create(name);
  EXPECT_EQ(log, (std::vector<std::string>{"play=empty"}));
  ASSERT_NE(stream.StreamHandle(), 0u);
  EXPECT_TRUE(Audio().IsPlaying(stream.StreamHandle()));
  // Waits with the event loop running, which a plain sleep would not do; an end report handed over
  // to the GUI thread needs that loop to arrive. It gives up after 20 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return end.calls > 0; }, 20000));
  EXPECT_TRUE(end.onGui);
  // Leaves time for a second end report, so that the count of 1 below means something.
  QTest::qWait(30);
  EXPECT_EQ(end.calls, 1);
}

TEST_F(BassOutput, CreateReplacesTheStreamAndFreeEndsIt) {
  InitEngine();
  TQVBASS_StreamCreateFile stream;
  const std::string track = Track();
  TData v = TextValue(track);
  stream.Create(v);
  const uint32_t first = stream.StreamHandle();
  ASSERT_NE(first, 0u);
  // The first stream must be playing when it is replaced; otherwise the IsPlaying check below
  // would hold even if Create had left it alone.
  ASSERT_TRUE(Audio().Play(first, true));

  // This time the name comes from the property, with the incoming value emptied so that it cannot
  // supply one.
  stream.FileName = track;
  v = TData{};
  stream.Create(v);
  const uint32_t second = stream.StreamHandle();
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  // IsPlaying is false for a stopped stream as well as for a missing one. The error code read
  // right after it tells the two apart.
  EXPECT_FALSE(Audio().IsPlaying(first));
  EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::Handle));  // the first is gone

  stream.Free(v);
  EXPECT_EQ(stream.StreamHandle(), 0u);
  // The engine must refuse the old handle too: a field set to 0 alone would not show that the
  // stream was freed.
  EXPECT_FALSE(Audio().Play(second, true));
  // Free without a stream changes nothing.
  stream.Free(v);
  EXPECT_EQ(stream.StreamHandle(), 0u);

  stream.Create(v);
  ASSERT_NE(stream.StreamHandle(), 0u);
  const uint32_t third = stream.StreamHandle();
  // StopThreads has to free the stream as Free does, both in the field and in the engine.
  stream.StopThreads();
  EXPECT_EQ(stream.StreamHandle(), 0u);
  EXPECT_FALSE(Audio().Play(third, true));
}

// Covers an empty file, plain text, a picture and a path that does not exist. The first three can
// be opened but not decoded and give the Format code; the last gives FileOpen. The expected list
// follows the order of the loop.
TEST_F(BassOutput, BadFileGivesTheCodeAndPlayAfterItStillFiresOnPlay) {
  InitEngine();
  const std::string dir = TempDir();
  audio_tools::WriteFile(dir + "empty.mp3", {});
  audio_tools::WriteText(dir + "text.mp3", "not a track");
  audio_tools::WriteFile(dir + "picture.mp3", ReadStoredResource("STREAM2").value());
  TQVBASS_StreamCreateFile stream;
  TQVBASS_ChannelPlay player;
  player.Channel = stream.StreamHandleField();
  Spy created, error, played;
  stream.OnCreate = LinkTo<&Spy::Take>(&created);
  stream.OnError = LinkTo<&Spy::Take>(&error);
  player.OnPlay = LinkTo<&Spy::Take>(&played);
  const std::string format = "i:" + std::to_string(AudioErrorCode(AudioError::Format));
  const std::string fileOpen = "i:" + std::to_string(AudioErrorCode(AudioError::FileOpen));
  TData v = TextValue(Track());
  stream.Create(v);  // a good one first: a failed Create leaves no stream
  ASSERT_EQ(created.got.size(), 1u);
  for (const char* name : {"empty.mp3", "text.mp3", "picture.mp3", "missing.mp3"}) {
    v = TextValue(dir + name);
    stream.Create(v);
    // On the first pass this also shows that the good stream made above is gone, although the new
    // file could not be used.
    EXPECT_EQ(stream.StreamHandle(), 0u);
  }
  EXPECT_EQ(error.got, (std::vector<std::string>{format, format, format, fileOpen}));
  // Still the one from the good track, so a failed Create does not fire OnCreate.
  EXPECT_EQ(created.got.size(), 1u);
  // The channel field holds 0 by now, and OnPlay must fire all the same, with an empty value.
  player.Play(v);
  EXPECT_EQ(played.got, (std::vector<std::string>{"empty"}));
}

}  // namespace
