// Opening an audio file and decoding its first second, as a stream does.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "fuzz/fuzz_files.h"
#include "platform/audio/audio_decoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kRate = 44100;
  AudioError error = AudioError::Ok;
  auto decoder = AudioFileDecoder::Open(WriteFuzzFile(data, size), kRate, error);
  if (!decoder) return 0;
  std::vector<float> frames;
  while (frames.size() < size_t(kRate) * 2 && decoder->DecodeMore(frames)) {
  }
  return 0;
}
