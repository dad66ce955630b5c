#pragma once
// TQVVolumeDetector: finds bursts of loud sound in recorded blocks of 16-bit
// signed little-endian mono samples and fires once per burst with the bytes
// of the burst.
//
// A burst starts when StartCount loud samples (absolute value above
// Threshold) have been seen since the last burst, quiet ones not counting
// against them; it ends after StopCount consecutive quiet samples. Its
// bytes are those after the starting sample in its block, every later block
// whole, and the block in which it ends whole (the samples after the end
// included). State and counter carry over from block to block. A trailing
// odd byte of a block is no sample: it is never scanned (it still belongs
// to a burst's bytes).
//
// Threads: runs on the recording thread, one block at a time. No Qt, no
// locks, and no allocation per block: the scan is one pass over the block's
// bytes, and the burst buffer only grows (it is truncated, never shrunk below
// its capacity). A burst longer than MaxBurstBytes keeps its first
// MaxBurstBytes bytes, so a sound that never falls quiet cannot exhaust the
// memory.
//
// OnBurst hands out the element's own buffer, positioned at 0; it is emptied
// as soon as the fire returns, so a receiver that keeps the bytes copies
// them. Misuse: calling Analyze again, or changing the block, from inside
// OnBurst.

#include <cstdint>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"
#include "engine/stream.h"

class TQVVolumeDetector : public TElement {
 public:
  // Loud: |sample| > Threshold (so -32768 is loud for any Threshold below
  // 32768).
  int32_t Threshold = 0;
  // Loud samples since the last burst that start one (at least 1 is used).
  int32_t StartCount = 0;
  // Consecutive quiet samples that end a burst (at least 1 is used).
  int32_t StopCount = 0;
  // Bytes a single burst keeps at most.
  int64_t MaxBurstBytes = int64_t(16) << 20;

  // The block: the pin, else an incoming stream value; no default.
  TLink StreamPin;
  TLink OnBurst;

  // Scans one block; without a stream does nothing.
  void Analyze(TData& v);

  bool InBurst() const { return in_burst_; }
  int32_t Counter() const { return counter_; }
  const TMemoryStream& BurstBuffer() const { return burst_; }

 private:
  // Appends what still fits under MaxBurstBytes.
  void Collect(const uint8_t* bytes, int64_t count);

  bool in_burst_ = false;
  TMemoryStream burst_;
  int32_t counter_ = 0;
  // The block's bytes when it is no memory stream; reused, never shrunk.
  std::vector<uint8_t> scratch_;
};
