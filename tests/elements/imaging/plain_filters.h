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

#include "platform/pixels/bitmap.h"
#include "platform/pixels/raster.h"

namespace plain {

// --- Gaussian blur -----------------------------------------------------------

struct Kernel {
  int r = 0;
  float w[201] = {};  // offset i at w[i + 100]
};

// sigma must not be 0: at i = 0 the quotient would be 0/0, and the NaN would spread through the
// sum to every weight.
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
  // Cuts the tails pair by pair from offset 100 inward, dropping the pair that crosses the limit
  // too. With sigma 1 the pair at 4 brings tail to about 0.0003 and the pair at 3 to about 0.009,
  // so r ends as 2.
  while (tail < 1.0 / 510 && r > 1) {
    tail = tail + 2 * w[r];
    r = r - 1;
  }
  // Scales the kept weights back to a sum of 1, or the blur would darken. Entries beyond r keep
  // their old values and must not be read.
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
      if (acc < 0) v = 0;
      else if (acc >= 255) v = 255;
      else v = uint8_t(int(acc));
      out[size_t(i) * 3 + c] = v;
    }
  }
  std::memcpy(line, out.data(), out.size());
}

// Radius 0 (and NaN) hand out the unblurred copy.
inline void GaussianBlur(const TBitmap& src, TBitmap& dst, double sigma) {
  dst = src;
  // Comes before the early return, so even an unblurred result is 24-bit; BlurLine needs the
  // 3-byte step.
  dst.SetPixelFormat(pf24Bit);
  if (sigma == 0 || std::isnan(sigma) || dst.Empty()) return;
  const Kernel k = MakeKernel(sigma);
  const int w = dst.Width(), h = dst.Height();
  for (int y = 0; y < h; ++y) BlurLine(dst.Row(y), w, k);
  std::vector<uint8_t> col(size_t(h) * 3);
  // The columns start from row results already cut to bytes, so swapping the two passes could
  // change the output.
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) std::memcpy(&col[size_t(y) * 3], dst.Row(y) + x * 3, 3);
    BlurLine(col.data(), h, k);
    for (int y = 0; y < h; ++y) std::memcpy(dst.Row(y) + x * 3, &col[size_t(y) * 3], 3);
  }
}

// --- Glow ---------------------------------------------------------------------

// The glow of a 24-bit copy of src; key is 0x00BBGGRR. divisor != 0.
inline TBitmap Glow(const TBitmap& src, int divisor, uint32_t key) {
  TBitmap res = src;
  res.SetPixelFormat(pf24Bit);
  const int w = res.Width(), h = res.Height();
  std::vector<int32_t> dark(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = res.Row(y) + x * 3;
      const bool isKey =
          p[0] == uint8_t(key >> 16) && p[1] == uint8_t(key >> 8) && p[2] == uint8_t(key);
      dark[size_t(y) * w + x] = isKey ? 0 : 255 - (p[0] + p[1] + p[2]) / 3;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0, count = 0;
      for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy)
        for (int xx = std::max(0, x - 2); xx <= std::min(w - 1, x + 2); ++xx) {
          sum += dark[size_t(yy) * w + xx];
          ++count;
        }
      const int avg = sum / count;
      uint8_t* p = res.Row(y) + x * 3;
      for (int c = 0; c < 3; ++c) {
        double v = std::nearbyint(double(avg) / divisor + p[c]);
        p[c] = uint8_t(std::clamp(v, 0.0, 255.0));
      }
    }
  return res;
}

// --- Rotation -------------------------------------------------------------------

inline int Round(double v) { return int(std::nearbyint(v)); }

// The rotation of a 24-bit source by a degrees onto colour bg (0x00BBGGRR).
inline TBitmap Rotate(const TBitmap& src, double a, uint32_t bg) {
  while (a >= 360) a = a - 360;
  while (a < 0) a = a + 360;
  const int W = src.Width(), H = src.Height();
  // 89.6 counts as an exact quarter turn, but 359.7 rounds to 360, which is not in the list, and
  // takes the general path.
  const int e = Round(a);
  if (e == 0 || e == 90 || e == 180 || e == 270) {
    TBitmap r = src;
    // Each pass is one clockwise quarter turn: the top left pixel lands at the top right.
    for (int i = 0; i < e / 90; ++i) {
      TBitmap t(r.Height(), r.Width(), pf24Bit);
      for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
          std::memcpy(t.Row(x) + (r.Height() - 1 - y) * 3, r.Row(y) + x * 3, 3);
      r = t;
    }
    return r;
  }
  const double c = std::cos(a * M_PI / 180), s = std::sin(a * M_PI / 180);
  int xoff, yoff, w, h;
  // Each quadrant takes the least rotated x and y as offsets, so that the picture starts at 0. For
  // 100 x 50 at 45 degrees, xoff is -35, w is 35 + 71 = 106 and h is 106.
  if (a <= 90) {
    yoff = 0;
    h = Round(W * s + H * c);
    xoff = Round(-H * s);
    w = std::abs(xoff) + Round(W * c);
  } else if (a <= 180) {
    yoff = Round(H * c);
    h = std::abs(yoff) + Round(W * s);
    xoff = Round(W * c - H * s);
    w = std::abs(xoff);
  } else if (a <= 270) {
    yoff = Round(W * s + H * c);
    h = std::abs(yoff);
    xoff = Round(W * c);
    w = std::abs(xoff) + Round(-H * s);
  } else {
    yoff = Round(W * s);
    h = std::abs(yoff) + Round(H * c);
    xoff = 0;
    w = Round(W * c - H * s);
  }
  TBitmap r(w, h + 2, pf24Bit);
  r.FillRect(r.Bounds(), bg);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int col = Round(x * c - y * s - xoff);
      const int row = Round(x * s + y * c - yoff);
      // Source pixels are thrown forward, which can leave gaps; writing the row below as well
      // fills many of them, and later pixels overwrite earlier ones. The extra rows in r make room
      // for this.
      for (int rr : {row, row + 1})
        if (col >= 0 && col < w && rr >= 0 && rr < h + 2)
          std::memcpy(r.Row(rr) + col * 3, src.Row(y) + x * 3, 3);
    }
  return r;
}

// --- Alpha shadow -----------------------------------------------------------------

// Every step with bitmaps and the platform's raster operations. key is
// 0x00BBGGRR.
inline TBitmap AlphaShadow(const TBitmap& src, int dx, int dy, uint32_t key, double blur,
                           int opacity) {
  const int W = src.Width(), H = src.Height();
  TBitmap mask = src;
  mask.SetPixelFormat(pf24Bit);
  ConvertToMask(mask, key);
  mask.SetPixelFormat(pf24Bit);
  TBitmap result(W, H);
  TBitmap work = src;
  DrawMasked(result, 0, 0, work, mask);
  work.SetPixelFormat(pf24Bit);
  TBitmap shade(W, H);
  // Without blur, dx, dy and opacity play no part.
  if (blur != 0) {
    BitBlt(work, dx, dy, work.Width(), work.Height(), mask, 0, 0, ropInvertedCopy);
    plain::GaussianBlur(work, shade, blur);
    shade.SetPixelFormat(pf32Bit);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* p = shade.Row(y) + x * 4;
        if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
          const uint8_t v = uint8_t(p[0] * opacity / 255);
          p[0] = p[1] = p[2] = v;
          p[3] = 0;
        }
      }
    BitBlt(shade, 0, 0, W, H, mask, 0, 0, ropSourceAndNotDest);
  } else {
    shade = mask;
    shade.SetPixelFormat(pf32Bit);
  }
  // After the blur branch this inverts mask AND NOT shade into shade OR NOT mask: shade survives
  // where the mask is 255, and 255 stands where it is 0.
  InvertRect(shade, shade.Bounds());
  result.SetPixelFormat(pf32Bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* a = shade.Row(y) + x * 4;
      uint8_t* p = result.Row(y) + x * 4;
      // Colours are stored premultiplied by the alpha: 200 under a shade of 100 becomes 78.
      p[0] = uint8_t(p[0] * a[0] / 255);
      p[1] = uint8_t(p[1] * a[1] / 255);
      p[2] = uint8_t(p[2] * a[2] / 255);
      p[3] = a[0];
    }
  return result;
}

}  // namespace plain
