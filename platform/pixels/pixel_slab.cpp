#include "platform/pixels/pixel_slab.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kMostBytes = size_t(1) << 30;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
}  // namespace

TPixelSlabHold TPixelSlab::Make(size_t bytes) {
  if (bytes == 0 || bytes > kMostBytes) return nullptr;
  bytes = RoundUp(bytes, kLargePage);
  // Map a large page more than needed, then keep only a part that starts
  // on a large-page boundary: only aligned 2 MB stretches can be backed by
  // large pages.
  void* raw =
      mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(raw);
  auto* map = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(start), kLargePage));
  const size_t head = size_t(map - start);
  if (head > 0) munmap(start, head);
  munmap(map + bytes, kLargePage - head);
  // Only a hint: where the system has no large pages, small ones serve.
  madvise(map, bytes, MADV_HUGEPAGE);
  return TPixelSlabHold(new TPixelSlab(map, bytes));
}

TPixelSlab::TPixelSlab(uint8_t* map, size_t bytes) : map_(map), bytes_(bytes) {}

TPixelSlab::~TPixelSlab() { munmap(map_, bytes_); }

uint8_t* TPixelSlab::Lend(size_t bytes) {
  if (bytes == 0 || bytes > bytes_) return nullptr;
  bytes = RoundUp(bytes, 64);
  std::lock_guard<std::mutex> lock(mutex_);
  if (bytes > bytes_ - used_) return nullptr;
  uint8_t* block = map_ + used_;
  used_ += bytes;
  ++lent_;
  return block;
}

size_t TPixelSlab::Lent() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lent_;
}

void TPixelSlab::GiveBack(uint8_t*) noexcept {
  bool last;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--lent_ == 0) used_ = 0;
    last = released_ && lent_ == 0;
  }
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
