#include "elements/imaging/blur_passes.h"

namespace blur_detail {

TPassKernel MakePassKernel(const TBlurKernel& k) {
  TPassKernel p;
  p.R = k.Radius;
  p.PairOffsets = KernelSumsExactInAnyOrder(k);
  for (int i = 1; i <= k.Radius; ++i)
    if (k.Weight(i) != k.Weight(-i)) p.PairOffsets = false;
  for (int i = -k.Radius; i <= k.Radius; ++i) p.W[i + k.Radius] = k.Weight(i);
  return p;
}

void* TScratch::Grow(std::unique_ptr<void, Free>& p, size_t& cap, size_t bytes) {
  if (bytes <= cap && p) return p.get();
  const size_t want = ((bytes + 63) / 64) * 64 + 64;
  void* q = std::aligned_alloc(64, want);
  if (!q) return nullptr;
  p.reset(q);
  cap = want;
  return q;
}

// The widest build (8 lanes) works on six vectors at a time: 48 doubles.
constexpr size_t kLanes = 8;
constexpr size_t kStripDoubles = 48;

// The row pass keeps two lines as L segments of about width / L pixels
// with r pixels of context on each side, (width / L + 1 + 2r) * 6L doubles,
// most for the widest build, which also writes up to a chunk of 21 positions
// past the end; the column pass a strip of 6L doubles per row.
constexpr size_t kGatherOverrun = 21;
size_t RowPassDoubles(int width, int r) {
  return (size_t(width) / kLanes + 1 + 2 * size_t(r) + kGatherOverrun) * kStripDoubles;
}
size_t ColumnPassDoubles(int height, int r) { return size_t(height + 2 * r) * kStripDoubles; }

const TPassSet& BestPasses() {
  static const TPassSet best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
      return Avx512Passes();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
      return Avx2Passes();
    return GenericPasses();
  }();
  return best;
}

}  // namespace blur_detail
