// From the microphone to the burst output, as the sound-burst source wires
// it: a "microphone" file with known bursts, recorded in memory mode and
// scanned by the detector, gives one OnBurst per burst with the bytes the
// detector promises (after the starting sample, up to the end of the block
// in which the burst ended).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "elements/media/bass_record_center.h"
#include "elements/media/bass_record_start.h"
#include "elements/media/volume_detector.h"
#include "platform/audio/audio_engine.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/platform/audio/audio_tools.h"
#include "tests/support/test_support.h"

namespace {

struct BurstCopies {
  std::mutex lock;
  std::vector<std::vector<uint8_t>> bursts;  // under lock
  void Take(TData& v) {
    TStream* s = StreamOf(v);
    std::vector<uint8_t> bytes(s ? size_t(s->Size()) : 0);
    if (s) s->Read(bytes.data(), s->Size());
    std::lock_guard guard(lock);
    bursts.push_back(std::move(bytes));
  }
  size_t Count() {
    std::lock_guard guard(lock);
    return bursts.size();
  }
};

TEST(BurstPath, EveryBurstOfTheMicrophoneGivesOneOnBurstWithItsBytes) {
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  constexpr int kBlock = kRecordBlockFrames;
  constexpr int kLoudLength = 300;  // spans a block boundary
  const int starts[] = {1000, 5000, 9100, 20000};
  std::vector<int16_t> samples(26000);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(int(i * 37 % 2001) - 1000);  // quiet, never silent
  for (int start : starts)
    for (int i = 0; i < kLoudLength; ++i)
      samples[size_t(start + i)] = static_cast<int16_t>(i % 2 ? -20000 : 20000);
  std::vector<uint8_t> mic(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    mic[i * 2] = static_cast<uint8_t>(samples[i] & 0xFF);
    mic[i * 2 + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
  }
  const std::string path = TempDir() + "mic.raw";
  audio_tools::WriteFile(path, mic);
  setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);

  EnableDispatch();
  TQVBASS_RecordCenter center;
  TQVBASS_RecordStart recorder;
  TQVVolumeDetector detector;
  detector.Threshold = 5000;
  detector.StartCount = 1;
  detector.StopCount = 100;
  BurstCopies copies;
  recorder.OnData = LinkTo<&TQVVolumeDetector::Analyze>(&detector);
  detector.OnBurst = LinkTo<&BurstCopies::Take>(&copies);
  TData v;
  center.Init(v);
  recorder.Start(v);
  ASSERT_TRUE(audio_tools::WaitUntil([&] { return copies.Count() >= 4; }));
  // Long enough after the file for a fifth one to show up if there were one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  recorder.StopThreads();
  DisableDispatch();
  Audio().Shutdown();

  std::lock_guard guard(copies.lock);
  ASSERT_EQ(copies.bursts.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const size_t from = size_t(starts[k] + 1) * 2;
    const size_t endSample = size_t(starts[k] + kLoudLength - 1 + 100);
    const size_t to = (endSample / kBlock + 1) * kBlock * 2;
    EXPECT_EQ(copies.bursts[k],
              std::vector<uint8_t>(mic.begin() + long(from), mic.begin() + long(to)));
  }
}

}  // namespace
