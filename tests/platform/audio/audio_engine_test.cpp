// The audio engine on SDL's disk driver: what it plays is what FFmpeg
// decodes, files it must refuse are refused with a code, the end sync comes
// once, and the "microphone" file comes back in blocks.
#include "platform/audio/audio_engine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process/program_end.h"
#include "platform/process/resource_store.h"
#include "tests/platform/audio/audio_tools.h"
#include "tests/support/test_support.h"

using namespace audio_tools;

namespace {

// Writes the stored track into the test's own folder and returns its path. Tests that need a
// damaged copy read the resource's bytes themselves and cut those.
std::string StoredTrack() {
  const std::string path = TempDir() + "track.mp3";
  WriteFile(path, ReadStoredResource("STREAM0").value());
  return path;
}

// Counts end syncs for the tests. The engine is handed a raw pointer to it as the user argument,
// so it must live as long as a sync that points to it can still run.
struct EndCount {
  std::atomic<int> calls{0};
  std::atomic<AudioHandle> stream{0};
  static void Proc(AudioHandle, AudioHandle stream, void* user) {
    auto* self = static_cast<EndCount*>(user);
    // Stored before the count goes up: a test that sees calls above 0 can read the stream at once.
    self->stream = stream;
    ++self->calls;
  }
};

class AudioEngineTest : public testing::Test {
 protected:
  // Some tests have already shut the engine down to complete the disk file, so a second Shutdown
  // has to be harmless.
  void TearDown() override { engine.Shutdown(); }
  AudioEngine engine;
};

TEST_F(AudioEngineTest, StoredTrackPlaysWhatFFmpegDecodes) {
  // A millisecond per 4096-frame buffer: about 90 times faster than real
  // time, and slower than decoding, so the track plays without gaps.
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  const std::string track = StoredTrack();
  ASSERT_TRUE(engine.Init(-1, 44100));
  ASSERT_EQ(engine.OutputFrequency(), 44100);
  const AudioHandle stream = engine.CreateFileStream(track);
  ASSERT_NE(stream, 0u) << LastAudioError();
  EndCount end;
  // Set before Play, so that even a very short stream cannot end before its sync is in place.
  ASSERT_NE(engine.SetEndSync(stream, &EndCount::Proc, &end), 0u);
  EXPECT_FALSE(engine.IsPlaying(stream));
  ASSERT_TRUE(engine.Play(stream, false));
  ASSERT_TRUE(WaitUntil([&] { return end.calls.load() > 0; }, std::chrono::seconds(60)));
  // Checked as soon as the callback has counted, so the engine must stop reporting the stream as
  // playing no later than it runs the sync.
  EXPECT_FALSE(engine.IsPlaying(stream));
  // Once, however long the device goes on mixing silence afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(end.calls.load(), 1);
  EXPECT_EQ(end.stream.load(), stream);
  engine.Shutdown();  // closes the device: the disk file is complete

  const std::vector<float> reference = ReferenceDecode(track);
  // A decode that failed or stopped early would make the comparison below worthless, so at least
  // 30 s of stereo samples (2,646,000 floats) must be there.
  ASSERT_GT(reference.size(), 44100u * 2 * 30);  // the track is 32 s
  // Both sides go through the same filter, so the silence the device mixes around the track does
  // not count as a difference.
  const std::vector<float> played = SoundingFrames(ReadFloats(getenv("SDL_DISKAUDIOFILE")));
  const std::vector<float> expected = SoundingFrames(reference);
  // Has to stop the test on a mismatch: the loop below indexes played by the length of expected.
  ASSERT_EQ(played.size(), expected.size());
  // Samples must match exactly, with no tolerance. The reference is clamped first because decoded
  // floats may overshoot full scale: a decoded 1.2 must have been played as 1.0. Differences are
  // counted, so a bad run gives one failure and not millions.
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    if (played[i] != std::clamp(expected[i], -1.0f, 1.0f)) ++differing;
  EXPECT_EQ(differing, 0u);
}

TEST_F(AudioEngineTest, FilesThatAreNotPlayableAudioAreRefusedWithACode) {
  const std::string dir = TempDir();
  const std::vector<uint8_t> track = ReadStoredResource("STREAM0").value();
  const std::string good = StoredTrack();

  std::vector<uint8_t> id3Only = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  id3Only.resize(10 + 20, 0);
  // Syncsafe size 0x7f7f7f7f: 256 MB claimed, 30 bytes there.
  std::vector<uint8_t> id3Huge = {'I', 'D', '3', 3, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
  id3Huge.insert(id3Huge.end(), {'T', 'I', 'T', '2', 0x7f, 0, 0, 0, 0, 0, 0, 'x'});
  const std::vector<uint8_t> truncatedToTag(track.begin(), track.begin() + 100);
  // The header of an AVI file and nothing after it.
  std::vector<uint8_t> avi = {'R', 'I', 'F', 'F', 0xf0, 0,    0,  0, 'A', 'V', 'I',
                              ' ', 'L', 'I', 'S', 'T',  0xe4, 0,  0, 0,   'h', 'd',
                              'r', 'l', 'a', 'v', 'i',  'h',  56, 0, 0,   0};
  avi.resize(avi.size() + 56 + 64, 0);

  WriteFile(dir + "empty.mp3", {});
  WriteText(dir + "text.mp3", "These are not the bytes of a track.\n");
  WriteFile(dir + "id3only.mp3", id3Only);
  WriteFile(dir + "id3huge.mp3", id3Huge);
  WriteText(dir + "list.mp3", "#EXTM3U\n#EXTINF:32,Track\n" + good + "\n");
  WriteText(dir + "plainlist.mp3", good + "\n");
  WriteText(dir + "concat.mp3", "ffconcat version 1.0\nfile '" + good + "'\n");
  WriteFile(dir + "cut.mp3", truncatedToTag);
  WriteFile(dir + "avi.mp3", avi);
  WriteFile(dir + "clip.mp3", ReadStoredResource("STREAM1").value());
  WriteFile(dir + "picture.mp3", ReadStoredResource("STREAM2").value());
  ASSERT_EQ(mkfifo((dir + "fifo.mp3").c_str(), 0600), 0);

  const int32_t fileOpen = AudioErrorCode(AudioError::FileOpen);
  const int32_t format = AudioErrorCode(AudioError::Format);
  const struct {
    std::string name;
    int32_t code;
  } cases[] = {
      {"missing.mp3", fileOpen}, {"", fileOpen},          {"fifo.mp3", fileOpen},
      {"empty.mp3", format},     {"text.mp3", format},    {"id3only.mp3", format},
      {"id3huge.mp3", format},   {"list.mp3", format},    {"plainlist.mp3", format},
      {"concat.mp3", format},    {"cut.mp3", format},     {"avi.mp3", format},
      {"clip.mp3", format},      {"picture.mp3", format},
  };
  ASSERT_TRUE(engine.Init(-1, 44100));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.name.empty() ? dir : dir + c.name;
    EXPECT_EQ(engine.CreateFileStream(path), 0u);
    EXPECT_EQ(LastAudioError(), c.code);
  }
  // A name is a path, never an address or another protocol.
  for (const std::string& name :
       {std::string("http://127.0.0.1:9/x.mp3"), "concat:" + good + "|" + good, "file:" + good}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine.CreateFileStream(name), 0u);
    EXPECT_EQ(LastAudioError(), fileOpen);
  }
  // The good one still opens.
  EXPECT_NE(engine.CreateFileStream(good), 0u);
}

TEST_F(AudioEngineTest, TruncatedTrackPlaysWhatItHoldsAndEnds) {
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  std::vector<uint8_t> track = ReadStoredResource("STREAM0").value();
  track.resize(track.size() / 16);  // about 2 s of sound, cut mid-frame
  const std::string path = TempDir() + "cut.mp3";
  WriteFile(path, track);
  ASSERT_TRUE(engine.Init(-1, 44100));
  const AudioHandle stream = engine.CreateFileStream(path);
  ASSERT_NE(stream, 0u) << LastAudioError();
  EndCount end;
  // One sync serves both runs: it stays set after it has fired, so the count reaches 2 without a
  // second SetEndSync.
  ASSERT_NE(engine.SetEndSync(stream, &EndCount::Proc, &end), 0u);
  ASSERT_TRUE(engine.Play(stream, true));
  ASSERT_TRUE(WaitUntil([&] { return end.calls.load() == 1; }));
  // Played again after its end, it starts over and ends once more.
  ASSERT_TRUE(engine.Play(stream, false));
  ASSERT_TRUE(WaitUntil([&] { return end.calls.load() == 2; }));
  engine.Shutdown();
  const size_t sounding = SoundingFrames(ReadFloats(getenv("SDL_DISKAUDIOFILE"))).size();
  // Exactly twice the reference: a lost start or a missing tail in either run would change the
  // count.
  EXPECT_EQ(sounding, 2 * SoundingFrames(ReferenceDecode(path)).size());
}

TEST_F(AudioEngineTest, CallsOutOfOrderFailWithTheirCodes) {
  const std::string track = StoredTrack();
  EXPECT_EQ(engine.CreateFileStream(track), 0u);
  EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::NotInitialised));
  EXPECT_FALSE(engine.Start());
  EXPECT_EQ(engine.RecordStart(
                44100, 1, [](AudioHandle, const void*, uint32_t, void*) { return true; }, nullptr),
            0u);
  EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::NotInitialised));
  EXPECT_FALSE(engine.Init(0, 44100));
  EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::Device));
  EXPECT_FALSE(engine.Init(999, 44100));
  EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::Device));

  ASSERT_TRUE(engine.Init(-1, 44100));
  EXPECT_EQ(LastAudioError(), 0);
  EXPECT_TRUE(engine.Start());
  EXPECT_FALSE(engine.Init(-1, 44100));
  EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::AlreadyInitialised));
  for (AudioHandle bad : {AudioHandle{0}, AudioHandle{0x10000001}, AudioHandle{12345}}) {
    EXPECT_FALSE(engine.Play(bad, true));
    EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::Handle));
    EXPECT_FALSE(engine.FreeStream(bad));
    EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::Handle));
  }
  const AudioHandle stream = engine.CreateFileStream(track);
  ASSERT_NE(stream, 0u);
  EXPECT_TRUE(engine.FreeStream(stream));
  EXPECT_FALSE(engine.Play(stream, true));  // stale now
  EXPECT_EQ(AudioEngine::Version() >> 16, 0x0204u);
}

TEST_F(AudioEngineTest, RemovedSyncNeverRunsAndASyncMayFreeItsStream) {
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  std::vector<uint8_t> track = ReadStoredResource("STREAM0").value();
  track.resize(track.size() / 64);
  const std::string path = TempDir() + "short.mp3";
  WriteFile(path, track);
  ASSERT_TRUE(engine.Init(-1, 44100));

  const AudioHandle quiet = engine.CreateFileStream(path);
  EndCount removed;
  const AudioHandle sync = engine.SetEndSync(quiet, &EndCount::Proc, &removed);
  ASSERT_NE(sync, 0u);
  EXPECT_TRUE(engine.RemoveSync(quiet, sync));
  EXPECT_FALSE(engine.RemoveSync(quiet, sync));
  ASSERT_TRUE(engine.Play(quiet, true));
  // With its sync removed the stream has no callback to wait for, so its end is seen by polling.
  ASSERT_TRUE(WaitUntil([&] { return !engine.IsPlaying(quiet); }));

  // Frees a stream from inside that stream's own end sync. FreeStream must therefore not wait for
  // the running callback, which would be waiting for itself.
  struct SelfFree {
    AudioEngine* engine;
    std::atomic<int> freed{0};
    static void Proc(AudioHandle, AudioHandle stream, void* user) {
      auto* self = static_cast<SelfFree*>(user);
      if (self->engine->FreeStream(stream)) ++self->freed;
    }
  } selfFree{&engine};
  const AudioHandle freeing = engine.CreateFileStream(path);
  ASSERT_NE(engine.SetEndSync(freeing, &SelfFree::Proc, &selfFree), 0u);
  ASSERT_TRUE(engine.Play(freeing, true));
  ASSERT_TRUE(WaitUntil([&] { return selfFree.freed.load() == 1; }));
  // The count rises only after FreeStream has returned true, so the handle must already be stale
  // here.
  EXPECT_FALSE(engine.Play(freeing, true));
  // Checked only after the second stream has ended too, which gives a late call of the removed
  // sync time to show up.
  EXPECT_EQ(removed.calls.load(), 0);
  // The thread of the freed stream is joined by the next create.
  EXPECT_NE(engine.CreateFileStream(path), 0u);
}

// Collects what a recording delivers. The callback may run on the capture thread while the test
// polls, hence the lock and the atomics. It must be built on the test's thread, because gui takes
// the thread that constructs it; a single callback on that thread turns onOtherThread false for
// good.
struct Recording {
  std::mutex lock;
  std::vector<uint8_t> bytes;  // under lock
  size_t largestBlock = 0;     // under lock
  std::atomic<int> blocks{0};
  std::atomic<bool> onOtherThread{true};
  std::thread::id gui = std::this_thread::get_id();
  static bool Proc(AudioHandle, const void* data, uint32_t length, void* user) {
    auto* self = static_cast<Recording*>(user);
    if (std::this_thread::get_id() == self->gui) self->onOtherThread = false;
    std::lock_guard guard(self->lock);
    const auto* p = static_cast<const uint8_t*>(data);
    self->bytes.insert(self->bytes.end(), p, p + length);
    self->largestBlock = std::max<size_t>(self->largestBlock, length);
    ++self->blocks;
    return true;
  }
  // Takes the lock because an insert on the capture thread may be moving the vector's storage.
  size_t Size() {
    std::lock_guard guard(lock);
    return bytes.size();
  }
};

TEST_F(AudioEngineTest, MicrophoneFileComesBackInSmallBlocksOnTheCaptureThread) {
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  std::vector<uint8_t> mic(44100 * 2 / 4);  // a quarter second, mono 16 bit
  // The i / 300 term breaks the 256-byte period that i * 7 alone would have, so lost or repeated
  // blocks show up. Byte 0 is 0, but byte 512 is 3584 + 1, stored as 1.
  for (size_t i = 0; i < mic.size(); ++i) mic[i] = static_cast<uint8_t>(i * 7 + i / 300);
  const std::string path = TempDir() + "mic.raw";
  WriteFile(path, mic);
  // SDL's disk driver reads this name when it opens the capture device, so it must be set before
  // recording starts.
  setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);

  // Capture is set up on its own; playback's Init is not needed.
  ASSERT_TRUE(engine.RecordInit(0));
  EXPECT_FALSE(engine.RecordInit(0));
  EXPECT_EQ(LastAudioError(), AudioErrorCode(AudioError::AlreadyInitialised));
  Recording rec;
  const AudioHandle handle = engine.RecordStart(44100, 1, &Recording::Proc, &rec);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(engine.RecordStart(44100, 1, &Recording::Proc, &rec), 0u);
  // Waits for 2048 bytes more than the file holds, so that the check for silence at the end has
  // something to look at.
  ASSERT_TRUE(WaitUntil([&] { return rec.Size() >= mic.size() + 2048; }));
  ASSERT_TRUE(engine.RecordStop(handle));
  // Once RecordStop has returned, no callback may follow. With the delay at 0, a capture still
  // running would add blocks within the 20 ms.
  const int blocksAtStop = rec.blocks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(rec.blocks.load(), blocksAtStop);

  std::lock_guard guard(rec.lock);
  EXPECT_TRUE(rec.onOtherThread.load());
  // Two bytes to a frame: mono, 16 bit.
  EXPECT_LE(rec.largestBlock, size_t{kRecordBlockFrames} * 2);
  // Has to stop the test if it fails, as std::equal reads mic.size() bytes from the recording.
  ASSERT_GE(rec.bytes.size(), mic.size());
  EXPECT_TRUE(std::equal(mic.begin(), mic.end(), rec.bytes.begin()));
  // After the file, silence.
  EXPECT_TRUE(std::all_of(rec.bytes.begin() + long(mic.size()), rec.bytes.end(),
                          [](uint8_t b) { return b == 0; }));
}

TEST_F(AudioEngineTest, OfflineRecordingHandsTheFedBlocksOverOnTheFeedingThreadAndOpensNoDevice) {
  // No capture device could be opened with this driver.
  setenv("SDL_AUDIODRIVER", "flickerbox-none", 1);
  engine.UseOfflineCapture();
  const uint8_t block[] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(engine.FeedRecording(block, sizeof block));
  ASSERT_TRUE(engine.RecordInit(0));
  Recording rec;
  const AudioHandle handle = engine.RecordStart(22050, 2, &Recording::Proc, &rec);
  ASSERT_NE(handle, 0u);
  int32_t frequency = 0, channels = 0;
  ASSERT_TRUE(engine.RecordingFormat(&frequency, &channels));
  EXPECT_EQ(frequency, 22050);
  EXPECT_EQ(channels, 2);
  EXPECT_TRUE(engine.FeedRecording(block, sizeof block));
  // Blocks are passed on as fed, without being cut or gathered into whole frames: 6 bytes and then
  // 2 arrive as the 8 checked below.
  EXPECT_TRUE(engine.FeedRecording(block, 2));
  ASSERT_TRUE(engine.RecordStop(handle));
  EXPECT_FALSE(engine.FeedRecording(block, sizeof block));
  EXPECT_FALSE(engine.RecordingFormat(nullptr, nullptr));
  // The environment belongs to the whole process, and later tests need the disk driver again.
  setenv("SDL_AUDIODRIVER", "disk", 1);

  std::lock_guard guard(rec.lock);
  // The flag starts true, so false proves that the callback ran, and on this thread.
  EXPECT_FALSE(rec.onOtherThread.load());
  EXPECT_EQ(rec.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 1, 2}));
}

// Works on the shared engine without the fixture, so it has to do its own clean-up.
TEST(AudioEngineProcess, ProgramEndShutsTheSharedEngineDown) {
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  ASSERT_TRUE(Audio().Init(-1, 44100));
  ASSERT_TRUE(Audio().RecordInit(0));
  Recording rec;
  ASSERT_NE(Audio().RecordStart(44100, 1, &Recording::Proc, &rec), 0u);
  // Makes sure that capture is really running when the end steps come.
  ASSERT_TRUE(WaitUntil([&] { return rec.blocks.load() > 3; }));
  RunProgramEndSteps();
  EXPECT_FALSE(Audio().IsInitialised());
  const int blocks = rec.blocks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(rec.blocks.load(), blocks);
  // Usable again afterwards (tests and a second program run in one process).
  EXPECT_TRUE(Audio().Init(-1, 44100));
  // The shared engine outlives this test; left initialised, it would refuse the next Init.
  Audio().Shutdown();
}

}  // namespace
