#pragma once
// The Gaussian kernel of the blur: 32-bit weights built exactly as the blur
// defines them, so that every caller (the fast passes, the reference in the
// tests) sums the very same numbers.

#include <cstdint>

constexpr int kMaxKernelOffset = 100;

struct TBlurKernel {
  // Kernel radius r: offsets -r..r are used. 0 means "no kernel": the
  // standard deviation was 0 or not a number, and the blur hands out an
  // unblurred copy.
  int Radius = 0;
  // Offsets -100..100 at index offset + 100.
  float Weights[2 * kMaxKernelOffset + 1] = {};

  float Weight(int offset) const { return Weights[offset + kMaxKernelOffset]; }
};

// Builds the kernel for the standard deviation `sigma` (a negative sigma
// acts like its absolute value). The result has 1 <= Radius <= 99 unless
// sigma is 0 or NaN, which give Radius 0.
TBlurKernel MakeBlurKernel(double sigma);

// True when every sum of products weight * channel (channels 0..255, or sums
// of two channels) over the kernel is exact in 64-bit reals whatever the
// order of the additions: every non-zero weight is a multiple of 2^-45 in its
// float form and the total stays below 256. The fast passes reorder the sums
// (pairing the symmetric offsets) only when this holds.
bool KernelSumsExactInAnyOrder(const TBlurKernel& k);
