/*
 * Finds loud stretches in blocks of little-endian 16-bit samples and sends each out as one stream
 * on OnBurst. in_burst_, counter_ and burst_ persist between calls, so a burst may span many
 * blocks.
 */
#include "elements/media/volume_detector.h"

#include <algorithm>

void TQVVolumeDetector::Analyze(TData& v) {
  TStream* block = ReadStream(v, StreamPin, nullptr);
  if (!block) return;

  // The block's bytes, read in place when it is a memory stream (the
  // recorder's always is).
  const uint8_t* bytes;
  int64_t size;
  const int64_t position = block->Position();
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(block)) {
    bytes = memory->Bytes().data();
    size = memory->Size();
  } else {
    size = std::max<int64_t>(block->Size(), 0);
    if (scratch_.size() < static_cast<size_t>(size)) scratch_.resize(static_cast<size_t>(size));
    block->Seek(0);
    size = std::max<int64_t>(block->Read(scratch_.data(), size), 0);
    bytes = scratch_.data();
  }

  // A running burst takes the rest of the block before the scan, so the block in which it ends is
  // included whole.
  if (in_burst_ && position < size) Collect(bytes + position, size - position);

  const int32_t start = std::max<int32_t>(StartCount, 1);
  const int32_t stop = std::max<int32_t>(StopCount, 1);
  const int64_t samples = size / 2;
  int64_t scanned = size;
  for (int64_t i = 0; i < samples; ++i) {
    const auto sample = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // Widened first, so -32768 gives 32768, which int16_t cannot hold.
    const bool loud = (sample < 0 ? -int32_t(sample) : int32_t(sample)) > Threshold;
    if (!in_burst_) {
      // Quiet samples do not reset this count; within a burst, loud ones do reset the quiet count.
      if (loud && ++counter_ >= start) {
        // The triggering sample is left out: at i = 4 collecting starts at byte 10.
        const int64_t after = 2 * (i + 1);
        Collect(bytes + after, size - after);
        in_burst_ = true;
        counter_ = 0;
        scanned = after;
        break;
      }
    } else if (loud) {
      counter_ = 0;
    } else if (++counter_ >= stop) {
      burst_.Seek(0);
      FireStream(OnBurst, &burst_);
      burst_.SetSize(0);  // keeps the capacity
      counter_ = 0;
      in_burst_ = false;
    }
  }
  // Where reading the samples one by one would have left it.
  block->Seek(scanned);
}

void TQVVolumeDetector::Collect(const uint8_t* bytes, int64_t count) {
  // Once the burst is full, count drops to zero and further bytes are discarded.
  count = std::min(count, MaxBurstBytes - burst_.Size());
  if (count <= 0) return;
  burst_.Seek(burst_.Size());
  burst_.Write(bytes, count);
}
