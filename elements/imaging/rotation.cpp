/*
 * Turns a picture by a general angle in two steps that share one TRotationGeometry.
 * RotationGeometry computes the sine, the cosine, the size of the turned picture and the offsets
 * of its left and top edges; RotateForward24 then subtracts those offsets while it copies each
 * source pixel to its target. The caller sizes dst and fills its background in between, because
 * targets that no pixel reaches are left untouched.
 */
#include "elements/imaging/rotation.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "elements/imaging/bitmap24.h"

TRotationGeometry RotationGeometry(int32_t width, int32_t height, double a) {
  TRotationGeometry g;
  const double W = width, H = height;
  const double rad = a * std::numbers::pi / 180;
  const double c = std::cos(rad), s = std::sin(rad);
  g.Cos = c;
  g.Sin = s;
  auto rnd = [](double v) { return int32_t(RoundHalfEven(v)); };
  // Each quadrant has other corners leftmost and topmost, and XOff and YOff are their coordinates.
  // For 100 x 50 at 30 degrees, XOff is -25, Width is 25 + 87 = 112 and Height is 93.
  if (a <= 90) {
    g.YOff = 0;
    g.Height = rnd(W * s + H * c);
    g.XOff = rnd(-H * s);
    g.Width = std::abs(g.XOff) + rnd(W * c);
  } else if (a <= 180) {
    g.YOff = rnd(H * c);
    g.Height = std::abs(g.YOff) + rnd(W * s);
    g.XOff = rnd(W * c - H * s);
    g.Width = std::abs(g.XOff);
  } else if (a <= 270) {
    g.YOff = rnd(W * s + H * c);
    g.Height = std::abs(g.YOff);
    g.XOff = rnd(W * c);
    g.Width = std::abs(g.XOff) + rnd(-H * s);
  } else {
    g.YOff = rnd(W * s);
    g.Height = std::abs(g.YOff) + rnd(H * c);
    g.XOff = 0;
    g.Width = rnd(W * c - H * s);
  }
  return g;
}

void RotateForward24(const TBitmap& src, TBitmap& dst, const TRotationGeometry& g) {
  const int W = src.Width(), H = src.Height();
  const int dw = dst.Width(), dh = dst.Height();
  if (dst.Empty() || src.Empty()) return;
  uint8_t* const base = dst.Bits();
  const ptrdiff_t stride = dst.Stride();
  const double c = g.Cos, s = g.Sin;
  const double xoff = g.XOff, yoff = g.YOff;
  // x*cos and x*sin per column, the same products the mapping would form.
  std::vector<double> xc(static_cast<size_t>(W)), xs(static_cast<size_t>(W));
  std::vector<int32_t> cols(static_cast<size_t>(W)), rows(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    xc[size_t(x)] = double(x) * c;
    xs[size_t(x)] = double(x) * s;
  }
  for (int y = 0; y < H; ++y) {
    const double ys = double(y) * s, yc = double(y) * c;
    // Coordinates first (a loop the compiler vectorises), then the writes in
    // source order, since later pixels overwrite earlier ones.
    for (int x = 0; x < W; ++x) {
      cols[size_t(x)] = int32_t(RoundHalfEven((xc[size_t(x)] - ys) - xoff));
      rows[size_t(x)] = int32_t(RoundHalfEven((xs[size_t(x)] + yc) - yoff));
    }
    const uint8_t* sp = src.Row(y);
    for (int x = 0; x < W; ++x, sp += 3) {
      const int32_t col = cols[size_t(x)], row = rows[size_t(x)];
      // As unsigned, a negative column becomes huge, so one comparison rejects both sides.
      if (unsigned(col) >= unsigned(dw)) continue;
      // Loaded before the stores: byte stores could alias anything, which
      // would make the compiler reload the pixel and the row pointers.
      const uint8_t pb = sp[0], pg = sp[1], pr = sp[2];
      // Signed, because row can be -1 here: the offset is then used only with the stride added.
      const ptrdiff_t at = ptrdiff_t(row) * stride + ptrdiff_t(col) * 3;
      if (unsigned(row) < unsigned(dh)) {
        base[at] = pb;
        base[at + 1] = pg;
        base[at + 2] = pr;
      }
      // The second copy one row down covers targets that rounding would skip; a later source pixel
      // may overwrite it.
      if (unsigned(row + 1) < unsigned(dh)) {
        base[at + stride] = pb;
        base[at + stride + 1] = pg;
        base[at + stride + 2] = pr;
      }
    }
  }
}
