// Opening a clip and decoding its first frames, as the clip player does.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "fuzz/fuzz_files.h"
#include "platform/video/clip_reader.h"
#include "platform/video/video_frames.h"

// Each input becomes a file that the clip reader opens, and up to eight frames are then read; a
// size that VideoSizeAllowed refuses, on the reader or on a frame, traps so that the fuzzer
// records a crash.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto reader = TClipReader::Open(WriteFuzzFile(data, size));
  if (!reader) return 0;
  if (!VideoSizeAllowed(reader->Width(), reader->Height())) __builtin_trap();
  for (int i = 0; i < 8; ++i) {
    AVFrame* frame = nullptr;
    double seconds = 0;
    // Any result but Frame ends the run quietly, so the frame is only read after success.
    if (reader->Next(frame, seconds) != TClipReader::TRead::Frame) break;
    if (!VideoSizeAllowed(frame->width, frame->height)) __builtin_trap();
  }
  return 0;
}
