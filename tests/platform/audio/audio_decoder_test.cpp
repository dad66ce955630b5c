// Opening a track checks the file FFmpeg reads, not only its name: a name
// swapped for a FIFO between the check and the open is refused at once
// instead of waiting there for a writer.
#include "platform/audio/audio_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {
// 0.1 s of 16-bit mono silence at 44.1 kHz.
std::string SilentWav() {
  const uint32_t data = 4410 * 2;
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
  };
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) +
         le(88200, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

TEST(AudioDecoder, ATrackSwappedForAFifoWhileItOpensNeverWaits) {
  std::filesystem::create_directories(TempDir() + "swap");
  const std::string path = TempDir() + "swap/track.wav";
  NameSwapper swapper(path, SilentWav());
  int opened = 0;
  for (int i = 0; i < 1000 && swapper.Stuck() == 0; ++i) {
    AudioError error = AudioError::Ok;
    if (AudioFileDecoder::Open(path, 44100, error)) ++opened;
    swapper.Progress();
  }
  EXPECT_EQ(swapper.Stuck(), 0) << "an open waited in the FIFO";
  EXPECT_GT(opened, 0);
}
}  // namespace
