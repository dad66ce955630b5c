#pragma once
// The two passes of the Gaussian blur over bands of a 24-bit picture, in
// several instruction-set builds chosen at run time.
//
// Every build gives the same bytes: each output channel is the sum of
// weight * input over the kernel in 64-bit reals, truncated to 0..255.
// A product of a 32-bit weight and a channel (or of a weight and the sum of
// two channels) is exact in a 64-bit real, so a fused multiply-add rounds
// exactly like the separate multiply and add. The sums run in the order of
// the offsets -r..r, except where KernelSumsExactInAnyOrder holds: then
// every partial sum is exact, so the passes pair offset -k with +k and
// halve the multiplications without changing a byte.
//
// Threads: a pass touches only the rows (row pass) or columns (column pass)
// of its band and its own scratch, so bands run on different threads at
// once; the caller makes sure no column pass starts before every row pass
// of the picture has ended.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "elements/imaging/blur_kernel.h"

namespace blur_detail {

// The kernel in the form the passes read: 64-bit copies of the weights,
// index t = offset + r.
struct TPassKernel {
  int R = 0;
  bool PairOffsets = false;
  alignas(64) double W[2 * kMaxKernelOffset + 1] = {};

  // The same sums in integers, for the passes of the widest build.
  // With PairOffsets every weight is w_d = W_d / 2^E for integers W_d, so a
  // paired sum is S / 2^E with S = W_0 x_0 + sum_d W_d (x_-d + x_d), exactly
  // what the 64-bit reals hold, and the output is floor(S / 2^E). Split
  // W_d = H_d 2^LowShift + L_d with H_d, L_d below 2^15, the sums
  // hi = sum H_d s_d and lo = sum L_d s_d fit in 32 bits, and
  //   floor(S / 2^E) = (hi + (lo >> LowShift)) >> OutShift
  // with OutShift = E - LowShift. Set only where every bound holds (see
  // MakePassKernel); the halves of offsets 2p and 2p + 1 (0 past R) share a
  // word, lower half first, as the 16-bit multiply-add reads them.
  bool IntSums = false;
  int LowShift = 0;
  int OutShift = 0;
  int Pairs = 0;
  int32_t HighPairs[kMaxKernelOffset / 2 + 1] = {};
  int32_t LowPairs[kMaxKernelOffset / 2 + 1] = {};
};
TPassKernel MakePassKernel(const TBlurKernel& k);

// The picture: the destination rows (24-bit) and, for the row pass only, the
// rows it reads (3 or 4 bytes per pixel; may be the destination rows
// themselves). The row pass reads a source row whole before it writes the
// destination row.
struct TPassImage {
  const uint8_t* const* SrcRows = nullptr;
  int SrcBytesPerPixel = 3;
  uint8_t* const* Rows = nullptr;
  int Width = 0;
  int Height = 0;
};

// Growable 64-byte aligned storage owned by one worker; grows, never shrinks.
// Null when memory is exhausted; the blur reserves every worker's scratch on
// the calling thread before it starts them, so the passes never see null.
class TScratch {
 public:
  double* Doubles(size_t n) { return static_cast<double*>(Grow(d_, dCap_, n * sizeof(double))); }

 private:
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  static void* Grow(std::unique_ptr<void, Free>& p, size_t& cap, size_t bytes);
  std::unique_ptr<void, Free> d_;
  size_t dCap_ = 0;
};

// Scratch a pass needs for a picture of the given size, in doubles.
size_t RowPassDoubles(int width, int r);
size_t ColumnPassDoubles(int height, int r);

using TRowPass = void (*)(const TPassImage& img, int y0, int y1, const TPassKernel& k, TScratch& s);
using TColumnPass = void (*)(const TPassImage& img, int x0, int x1, const TPassKernel& k,
                             TScratch& s);

struct TPassSet {
  TRowPass Rows;
  TColumnPass Columns;
  const char* Name;
};

// The builds: plain x86-64 (SSE2), x86-64-v3 (AVX2 + FMA), AVX-512.
TPassSet GenericPasses();
TPassSet Avx2Passes();
TPassSet Avx512Passes();
// The widest build this processor runs (decided once).
const TPassSet& BestPasses();

}  // namespace blur_detail
