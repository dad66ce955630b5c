#pragma once
// Equal blocks of pixel memory cut from one mapping that the system may back
// with 2 MB pages. A cache that fills with many pictures of one size at once
// (the rotation's kept turns) then takes a handful of page faults instead of
// one per 4 KB page: on some virtual machines a fault costs over 10 us, and
// the first frames would spend tens of milliseconds on them.
//
// A block is lent to a bitmap (TBitmap::SetSizeInBlock) and comes back when
// the bitmap lets go of it. The maker holds the slab through a
// TPixelSlabHold; the mapping is freed once the maker and every lent block
// have let go, so a bitmap may outlive the cache that made it.
//
// Threads: blocks may be lent and given back on any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/bitmap.h"

class TPixelSlab final : public TBlockLender {
 public:
  // The maker lets go of the slab through this.
  struct Release {
    void operator()(TPixelSlab* slab) const;
  };
  // Room for `count` blocks of at least `blockBytes` each; null when the
  // memory cannot be mapped or the request makes no sense.
  static std::unique_ptr<TPixelSlab, Release> Make(size_t blockBytes, size_t count);

  size_t BlockBytes() const { return blockBytes_; }
  // A free block, lowest first; null when every block is out.
  uint8_t* Lend();
  void GiveBack(uint8_t* block) noexcept override;

 private:
  TPixelSlab(uint8_t* map, size_t mapBytes, size_t blockBytes, size_t count);
  ~TPixelSlab();

  uint8_t* const map_;
  const size_t mapBytes_;
  const size_t blockBytes_;
  std::mutex mutex_;
  std::vector<uint32_t> free_;  // block numbers, the lowest at the back
  size_t lent_ = 0;
  bool released_ = false;
};

using TPixelSlabHold = std::unique_ptr<TPixelSlab, TPixelSlab::Release>;
