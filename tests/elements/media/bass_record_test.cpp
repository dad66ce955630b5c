// The recording elements on the shared audio engine, with a "microphone"
// file read by SDL's disk driver: opening the device, blocks handed on in
// memory mode, the WAV file of file mode, and the header bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "elements/media/bass_record_center.h"
#include "elements/media/bass_record_start.h"
#include "platform/audio/audio_engine.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/platform/audio/audio_tools.h"
#include "tests/support/test_support.h"

namespace {

// Feeds the recording elements from a raw file in place of a microphone and compares what comes
// out with the bytes that went in. A test writes that file first, then opens the device with the
// center element, then starts the recorder; blocks reach the receiver from a capture thread while
// the test thread polls until enough has arrived. Results are compared after StopThreads, when the
// output no longer grows. The engine is shared by the whole process and is closed after each test.
class BassRecord : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    // Read by SDL's disk driver when a device opens; 0 removes the wait between blocks, so the
    // tests need not record in real time.
    setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  void TearDown() override {
    Audio().Shutdown();
    LogicTest::TearDown();
  }
  // A "microphone" of `bytes` bytes that are easy to tell apart.
  static std::vector<uint8_t> UseMicrophone(size_t bytes) {
    std::vector<uint8_t> mic(bytes);
    // The term i * 5 alone would repeat every 256 bytes. The slow term i / 251 shifts each round:
    // byte 0 is 1 and byte 256 is 1 + 1280 + 1, cut to 2. A block that is lost or handed on twice
    // therefore shows up in the comparison.
    for (size_t i = 0; i < mic.size(); ++i) mic[i] = static_cast<uint8_t>(1 + i * 5 + i / 251);
    const std::string path = TempDir() + "mic.raw";
    audio_tools::WriteFile(path, mic);
    // The driver takes the input path from here when it opens the device, so this must run before
    // the center's Init.
    setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
    return mic;
  }
};

// Copies each block it is handed, as a receiver must.
struct BlockCopier {
  std::mutex lock;
  std::vector<uint8_t> bytes;  // under lock
  bool allAtZero = true;       // under lock
  int64_t largest = 0;         // under lock
  // Atomic because the capture thread may set it outside the lock while the test thread reads it.
  std::atomic<bool> onGuiThread{false};
  // Taken when the object is built, so a BlockCopier must be made on the test thread for the
  // comparison in Take to mean anything.
  std::thread::id gui = std::this_thread::get_id();
  void Take(TData& v) {
    if (std::this_thread::get_id() == gui) onGuiThread = true;
    TStream* block = StreamOf(v);
    // A value that carries no stream is skipped and leaves the counters as they are.
    if (!block) return;
    std::lock_guard guard(lock);
    // Checked before Read below, which moves the position. Once false it stays false, so one block
    // handed on at another position is remembered.
    allAtZero = allAtZero && block->Position() == 0;
    largest = std::max(largest, block->Size());
    // The old length is where the new block goes; it is kept because resize changes the size
    // before Read fills the added part.
    const size_t at = bytes.size();
    bytes.resize(at + size_t(block->Size()));
    block->Read(bytes.data() + at, block->Size());
  }
  // Takes the lock, so it can be polled while blocks arrive, but must not be called by a thread
  // that already holds the lock.
  size_t Size() {
    std::lock_guard guard(lock);
    return bytes.size();
  }
};

TEST_F(BassRecord, CenterTakesDeviceZeroByDefaultAndAlwaysEndsWithOnDone) {
  const std::string deviceCode = "i:" + std::to_string(AudioErrorCode(AudioError::Device));
  const std::string takenCode =
      "i:" + std::to_string(AudioErrorCode(AudioError::AlreadyInitialised));
  const struct {
    int32_t property;
    bool pinLinked;
    int32_t pin;
    std::vector<std::string> log;
  } cases[] = {
      {-1, false, 0, {"done=empty"}},                        // device 0, the default
      {-1, false, 0, {"error=" + takenCode, "done=empty"}},  // already open
      {-1, true, 9, {"error=" + deviceCode, "done=empty"}},  // after Shutdown: no device 9
      {4, true, 0, {"error=" + deviceCode, "done=empty"}},   // the property wins
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i);
    if (i++ == 2) Audio().Shutdown();
    TQVBASS_RecordCenter center;
    center.Device = c.property;
    std::vector<std::string> log;
    Spy error(&log, "error"), done(&log, "done");
    Source pin{IntegerValue(c.pin)};
    if (c.pinLinked) center.DevicePin = LinkTo<&Source::Answer>(&pin);
    center.OnError = LinkTo<&Spy::Take>(&error);
    center.OnDone = LinkTo<&Spy::Take>(&done);
    TData v;
    center.Init(v);
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(BassRecord, WavHeaderBytes) {
  const std::vector<uint8_t> mono = {'R', 'I', 'F',  'F',  36,  0,   0,    0,    'W',  'A', 'V',
                                     'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,    1,   0,
                                     1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58, 0x01, 0,   2,
                                     0,   16,  0,    'd',  'a', 't', 'a',  0,    0,    0,   0};
  const auto header = TQVBASS_RecordStart::WavHeader(1, 44100);
  EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.end()), mono);
  const auto stereo = TQVBASS_RecordStart::WavHeader(2, 48000);
  EXPECT_EQ(stereo[22], 2);
  EXPECT_EQ(stereo[28] | stereo[29] << 8 | stereo[30] << 16, 192000);
  EXPECT_EQ(stereo[32], 4);
}

TEST_F(BassRecord, MemoryModeHandsOnEveryBlockFromTheCaptureThread) {
  // 44100 / 5 * 2 is 17640 bytes, a fifth of a second of 16-bit mono sound at 44100 Hz.
  const std::vector<uint8_t> mic = UseMicrophone(44100 / 5 * 2);
  TQVBASS_RecordCenter center;
  TData v;
  center.Init(v);
  TQVBASS_RecordStart recorder;
  BlockCopier copier;
  Spy started;
  recorder.OnData = LinkTo<&BlockCopier::Take>(&copier);
  recorder.OnStart = LinkTo<&Spy::Take>(&started);
  recorder.Start(v);
  EXPECT_EQ(started.got, (std::vector<std::string>{"empty"}));
  ASSERT_TRUE(recorder.IsRecording());
  // More bytes than the microphone file holds, so its whole content has passed and the comparison
  // at the end does not read beyond the copied bytes.
  ASSERT_TRUE(audio_tools::WaitUntil([&] { return copier.Size() > mic.size(); }));
  recorder.StopThreads();
  EXPECT_FALSE(recorder.IsRecording());
  const size_t atStop = copier.Size();
  // A block delivered after StopThreads returned would arrive in this pause and make the size
  // differ from atStop.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  std::lock_guard guard(copier.lock);
  // Reads the vector itself, as calling Size here would try to lock the mutex a second time on the
  // same thread.
  EXPECT_EQ(copier.bytes.size(), atStop);
  EXPECT_FALSE(copier.onGuiThread.load());
  EXPECT_TRUE(copier.allAtZero);
  // The limit counts frames and the size counts bytes; a mono 16-bit frame takes 2 bytes.
  EXPECT_LE(copier.largest, kRecordBlockFrames * 2);
  EXPECT_TRUE(std::equal(mic.begin(), mic.end(), copier.bytes.begin()));
}

TEST_F(BassRecord, FileModeWritesACompleteWavFile) {
  const std::vector<uint8_t> mic = UseMicrophone(4000);
  TQVBASS_RecordCenter center;
  TData v;
  center.Init(v);
  TQVBASS_RecordStart recorder;
  // Mode 0 records to a file; the memory mode test above leaves Mode at its default.
  recorder.Mode = 0;
  const std::string wav = TempDir() + "take.wav";
  Source name{TextValue(wav)};
  recorder.FileNamePin = LinkTo<&Source::Answer>(&name);
  recorder.Start(v);
  // The size from the file system: the file grows fast once the
  // microphone file has ended (silence at full speed).
  ASSERT_TRUE(audio_tools::WaitUntil([&] {
    struct stat info {};
    // Waits for more than 44 + 4000 + 8192 = 12236 bytes: the header, the whole microphone file
    // and some of the silence behind it.
    return stat(wav.c_str(), &info) == 0 && size_t(info.st_size) > 44 + mic.size() + 8192;
  }));
  recorder.StopThreads();

  // Read after StopThreads, so that the length and the two size fields in the header belong to the
  // same finished file.
  const std::vector<uint8_t> file = audio_tools::ReadFile(wav);
  const auto header = TQVBASS_RecordStart::WavHeader(1, 44100);
  ASSERT_GT(file.size(), 44 + mic.size());
  // Puts four bytes together, lowest first, as WAV stores its sizes.
  auto at32 = [&](size_t i) {
    return uint32_t(file[i]) | uint32_t(file[i + 1]) << 8 | uint32_t(file[i + 2]) << 16 |
           uint32_t(file[i + 3]) << 24;
  };
  // Compares bytes 8 to 39, from "WAVE" to "data". The sizes at 4 and 40 depend on the length of
  // the recording and are checked on their own below.
  EXPECT_TRUE(std::equal(header.begin() + 8, header.begin() + 40, file.begin() + 8));
  // The RIFF size leaves out the first 8 bytes and the data size the whole 44-byte header: a file
  // of 12244 bytes must hold 12236 and 12200.
  EXPECT_EQ(at32(4), file.size() - 8);
  EXPECT_EQ(at32(40), file.size() - 44);
  EXPECT_TRUE(std::equal(mic.begin(), mic.end(), file.begin() + 44));
}

TEST_F(BassRecord, StartWithoutADeviceStillFiresOnStartAndAStartAgainRestarts) {
  TQVBASS_RecordStart recorder;
  BlockCopier copier;
  Spy started;
  recorder.OnData = LinkTo<&BlockCopier::Take>(&copier);
  recorder.OnStart = LinkTo<&Spy::Take>(&started);
  TData v;
  recorder.Start(v);  // no RecordCenter yet
  // OnStart does not tell whether recording began, as it fires here as well; IsRecording does.
  EXPECT_FALSE(recorder.IsRecording());
  EXPECT_EQ(started.got.size(), 1u);

  TQVBASS_RecordCenter center;
  center.Init(v);
  recorder.Start(v);
  ASSERT_TRUE(recorder.IsRecording());
  // Makes sure the first recording is really delivering blocks before it is restarted.
  ASSERT_TRUE(audio_tools::WaitUntil([&] { return copier.Size() > 2048; }));
  recorder.Start(v);  // the running recording is stopped first
  EXPECT_TRUE(recorder.IsRecording());
  // Counts from after the restart, so the growth waited for next cannot be met by blocks copied
  // earlier.
  const size_t before = copier.Size();
  ASSERT_TRUE(audio_tools::WaitUntil([&] { return copier.Size() > before + 2048; }));
  // One for each Start: without a device, the first real one and the restart.
  EXPECT_EQ(started.got.size(), 3u);
}

}  // namespace
