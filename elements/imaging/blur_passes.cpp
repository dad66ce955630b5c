#include "elements/imaging/blur_passes.h"

#include <algorithm>
#include <cmath>

#include "platform/pixels/cpu_features.h"

namespace blur_detail {

namespace {

// The integer form of the paired sums (see TPassKernel), when every bound
// holds for channels up to 255 (pair sums up to 510).
void MakeIntegerSums(const TBlurKernel& k, TPassKernel& p) {
  const int r = k.Radius;
  // The smallest E with every weight * 2^E an integer; the weights are
  // multiples of 2^-45 (PairOffsets), so E <= 45.
  int e = 0;
  for (;; ++e) {
    if (e > 45) return;
    bool whole = true;
    for (int d = 0; d <= r && whole; ++d) {
      const double v = std::ldexp(double(k.Weight(d)), e);
      whole = v == std::floor(v);
    }
    if (whole) break;
  }
  int64_t big[kMaxKernelOffset + 2] = {};
  int64_t top = 0;
  for (int d = 0; d <= r; ++d) {
    big[d] = int64_t(std::ldexp(double(k.Weight(d)), e));
    top = std::max(top, big[d]);
  }
  int lowShift = 0;
  while ((top >> lowShift) >= (int64_t(1) << 15)) ++lowShift;
  if (lowShift > 15 || lowShift > e) return;
  const int64_t mask = (int64_t(1) << lowShift) - 1;
  int64_t hiMax = 0, loMax = 0;
  for (int d = 0; d <= r; ++d) {
    const int64_t most = d == 0 ? 255 : 510;
    hiMax += (big[d] >> lowShift) * most;
    loMax += (big[d] & mask) * most;
  }
  constexpr int64_t kInt32Max = 0x7FFFFFFF;
  if (loMax > kInt32Max || hiMax + (loMax >> lowShift) > kInt32Max) return;
  p.Pairs = (r + 2) / 2;
  for (int q = 0; q < p.Pairs; ++q) {
    const int64_t a = big[2 * q], b = big[2 * q + 1];
    p.HighPairs[q] = int32_t(uint32_t(a >> lowShift) | uint32_t(b >> lowShift) << 16);
    p.LowPairs[q] = int32_t(uint32_t(a & mask) | uint32_t(b & mask) << 16);
  }
  p.LowShift = lowShift;
  p.OutShift = e - lowShift;
  p.IntSums = true;
}

}  // namespace

TPassKernel MakePassKernel(const TBlurKernel& k) {
  TPassKernel p;
  p.R = k.Radius;
  p.PairOffsets = KernelSumsExactInAnyOrder(k);
  for (int i = 1; i <= k.Radius; ++i)
    if (k.Weight(i) != k.Weight(-i)) p.PairOffsets = false;
  for (int i = -k.Radius; i <= k.Radius; ++i) p.W[i + k.Radius] = k.Weight(i);
  if (p.PairOffsets) MakeIntegerSums(k, p);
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
    if (!Avx512SwitchedOff() && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq"))
      return Avx512Passes();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return Avx2Passes();
    return GenericPasses();
  }();
  return best;
}

}  // namespace blur_detail
