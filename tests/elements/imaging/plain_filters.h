#pragma once
// Plain, obviously-correct versions of the filters and transforms, written
// straight from their definitions with no attention to speed. The tests
// compare the element library against them byte for byte; the benchmarks
// time them as the baseline.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"

namespace plain {

// --- Gaussian blur -----------------------------------------------------------

struct Kernel {
  int r = 0;
  float w[201] = {};  // offset i at w[i + 100]
};

inline Kernel MakeKernel(double sigma) {
  Kernel k;
  float* w = k.w + 100;
  for (int i = -100; i <= 100; ++i) {
    double d = i / sigma;
    w[i] = float(std::exp(-d * d / 2));
  }
  double sum = 0;
  for (int i = -100; i <= 100; ++i) sum += w[i];
  for (int i = -100; i <= 100; ++i) w[i] = float(w[i] / sum);
  int r = 100;
  double tail = 0;
  while (tail < 1.0 / 510 && r > 1) {
    tail = tail + 2 * w[r];
    r = r - 1;
  }
  sum = 0;
  for (int i = -r; i <= r; ++i) sum += w[i];
  for (int i = -r; i <= r; ++i) w[i] = float(w[i] / sum);
  k.r = r;
  return k;
}

// One line of n pixels, 3 bytes each, blurred in place.
inline void BlurLine(uint8_t* line, int n, const Kernel& k) {
  std::vector<uint8_t> out(size_t(n) * 3);
  const float* w = k.w + 100;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) {
      double acc = 0;
      for (int o = -k.r; o <= k.r; ++o) {
        int j = std::clamp(i - o, 0, n - 1);
        acc += double(w[o]) * line[j * 3 + c];
      }
      uint8_t v;
      if (acc < 0)
        v = 0;
      else if (acc >= 255)
        v = 255;
      else
        v = uint8_t(int(acc));
      out[size_t(i) * 3 + c] = v;
    }
  }
  std::memcpy(line, out.data(), out.size());
}

// Radius 0 (and NaN) hand out the unblurred copy.
inline void GaussianBlur(const TBitmap& src, TBitmap& dst, double sigma) {
  dst = src;
  dst.SetPixelFormat(pf24Bit);
  if (sigma == 0 || std::isnan(sigma) || dst.Empty()) return;
  const Kernel k = MakeKernel(sigma);
  const int w = dst.Width(), h = dst.Height();
  for (int y = 0; y < h; ++y) BlurLine(dst.Row(y), w, k);
  std::vector<uint8_t> col(size_t(h) * 3);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) std::memcpy(&col[size_t(y) * 3], dst.Row(y) + x * 3, 3);
    BlurLine(col.data(), h, k);
    for (int y = 0; y < h; ++y) std::memcpy(dst.Row(y) + x * 3, &col[size_t(y) * 3], 3);
  }
}

}  // namespace plain
