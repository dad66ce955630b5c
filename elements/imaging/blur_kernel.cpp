#include "elements/imaging/blur_kernel.h"

#include <cmath>

TBlurKernel MakeBlurKernel(double sigma) {
  TBlurKernel k;
  if (sigma == 0 || std::isnan(sigma)) return k;
  float* w = k.Weights + kMaxKernelOffset;

  for (int i = -kMaxKernelOffset; i <= kMaxKernelOffset; ++i) {
    const double d = i / sigma;
    w[i] = static_cast<float>(std::exp(-d * d / 2));
  }
  double sum = 0;
  for (int i = -kMaxKernelOffset; i <= kMaxKernelOffset; ++i) sum += w[i];
  for (int i = -kMaxKernelOffset; i <= kMaxKernelOffset; ++i) w[i] = static_cast<float>(w[i] / sum);

  // Drop offsets from the outside while the dropped share stays below half a
  // level of 255; the loop also drops the offset that crosses the bound.
  int r = kMaxKernelOffset;
  double tail = 0;
  while (tail < 1.0 / 510 && r > 1) {
    tail += 2.0 * w[r];
    --r;
  }

  sum = 0;
  for (int i = -r; i <= r; ++i) sum += w[i];
  for (int i = -r; i <= r; ++i) w[i] = static_cast<float>(w[i] / sum);
  k.Radius = r;
  return k;
}

bool KernelSumsExactInAnyOrder(const TBlurKernel& k) {
  if (k.Radius <= 0) return false;
  double total = 0;
  for (int i = -k.Radius; i <= k.Radius; ++i) {
    const float w = k.Weight(i);
    if (w == 0) continue;
    if (!std::isnormal(w) || w < 0) return false;
    // A float's last mantissa bit is worth 2^(exponent - 23).
    if (std::ilogb(w) - 23 < -45) return false;
    total += w;
  }
  // Terms are products with values up to 255; partial sums of non-negative
  // terms never exceed the full sum.
  return total * 255 < 256;
}
