/*
 * Lends equal-sized blocks out of one anonymous memory mapping and tracks the unused ones in a
 * list of indices guarded by the slab's mutex. The slab stays alive while blocks are still lent:
 * whichever comes last, the holder's release or the final GiveBack, deletes it and unmaps the
 * memory.
 */
#include "platform/pixel_slab.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kMostBytes = size_t(1) << 30;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
}  // namespace

TPixelSlabHold TPixelSlab::Make(size_t blockBytes, size_t count) {
  if (blockBytes == 0 || count == 0 || count > UINT32_MAX) return nullptr;
  blockBytes = RoundUp(blockBytes, 64);
  // Compared by division, so that blockBytes * count below cannot overflow.
  if (blockBytes > kMostBytes / count) return nullptr;
  const size_t bytes = RoundUp(blockBytes * count, kLargePage);
  // Map a large page more than needed, then keep only a part that starts
  // on a large-page boundary: only aligned 2 MB stretches can be backed by
  // large pages.
  void* raw = mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(raw);
  auto* map = reinterpret_cast<uint8_t*>(
      RoundUp(reinterpret_cast<uintptr_t>(start), kLargePage));
  // If the mapping starts 0.5 MB past a boundary, head is 1.5 MB and 0.5 MB is cut from the end;
  // if it is already aligned, the whole spare page goes from the end.
  const size_t head = size_t(map - start);
  if (head > 0) munmap(start, head);
  if (kLargePage - head > 0) munmap(map + bytes, kLargePage - head);
  // Only a hint: where the system has no large pages, small ones serve.
  madvise(map, bytes, MADV_HUGEPAGE);
  return TPixelSlabHold(new TPixelSlab(map, bytes, blockBytes, count));
}

TPixelSlab::TPixelSlab(uint8_t* map, size_t mapBytes, size_t blockBytes, size_t count)
    : map_(map), mapBytes_(mapBytes), blockBytes_(blockBytes) {
  // Room for every index up front, so that returning a block in the noexcept GiveBack need not
  // allocate.
  free_.reserve(count);
  for (size_t i = count; i > 0; --i) free_.push_back(uint32_t(i - 1));
}

TPixelSlab::~TPixelSlab() { munmap(map_, mapBytes_); }

uint8_t* TPixelSlab::Lend() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (free_.empty()) return nullptr;
  const uint32_t i = free_.back();
  free_.pop_back();
  ++lent_;
  return map_ + size_t(i) * blockBytes_;
}

void TPixelSlab::GiveBack(uint8_t* block) noexcept {
  bool last;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(uint32_t(size_t(block - map_) / blockBytes_));
    --lent_;
    last = released_ && lent_ == 0;
  }
  // Deleted only after the guard is gone, since the mutex it unlocks is part of the slab.
  if (last) delete this;
}

void TPixelSlab::Release::operator()(TPixelSlab* slab) const {
  bool last;
  {
    std::lock_guard<std::mutex> lock(slab->mutex_);
    slab->released_ = true;
    last = slab->lent_ == 0;
  }
  if (last) delete slab;
}
