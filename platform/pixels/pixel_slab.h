#pragma once
// Pixel memory for a cache that fills with many pictures at once (the
// rotation's kept turns), cut one after the other from one mapping that the
// system may back with 2 MB pages: filling it then takes a handful of page
// faults instead of one per 4 KB page. On some virtual machines a fault
// costs over 10 us, and the first frames would spend tens of milliseconds
// on them.
//
// A block is lent to a bitmap (TBitmap::SetSizeInBlock) and comes back when
// the bitmap lets go of it. Blocks are not reused one by one: once every
// block is back, the slab starts again from its beginning. The maker holds
// the slab through a TPixelSlabHold; the mapping is freed once the maker and
// every lent block have let go, so a bitmap may outlive the cache that made
// it.
//
// Threads: blocks may be lent and given back on any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/pixels/bitmap.h"

class TPixelSlab final : public TBlockLender {
 public:
  // The maker lets go of the slab through this.
  struct Release {
    void operator()(TPixelSlab* slab) const;
  };
  // A slab of `bytes` (at most 1 GiB); null when the memory cannot be
  // mapped or `bytes` is 0 or too large.
  static std::unique_ptr<TPixelSlab, Release> Make(size_t bytes);

  // A block of at least `bytes` (whole cache lines) after the last one
  // lent; null when the slab has no room left for it.
  uint8_t* Lend(size_t bytes);
  // Blocks out now.
  size_t Lent();
  void GiveBack(uint8_t* block) noexcept override;

 private:
  TPixelSlab(uint8_t* map, size_t bytes);
  ~TPixelSlab();

  uint8_t* const map_;
  const size_t bytes_;
  std::mutex mutex_;
  size_t used_ = 0;
  size_t lent_ = 0;
  bool released_ = false;
};

using TPixelSlabHold = std::unique_ptr<TPixelSlab, TPixelSlab::Release>;
