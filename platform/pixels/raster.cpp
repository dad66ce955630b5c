#include "platform/pixels/raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/pixels/cpu_features.h"
#include "platform/pixels/keyed_rows.h"
#include "platform/pixels/pixel_rows.h"
#include "platform/pixels/system_colors.h"

using namespace pixel_rows;

namespace {

// Clips a w x h transfer at (x, y) from (sx, sy) against both bitmaps.
// Answers false when nothing remains.
bool ClipTransfer(const TBitmap& dst, const TBitmap& src, int32_t& x, int32_t& y, int32_t& w,
                  int32_t& h, int32_t& sx, int32_t& sy) {
  if (w <= 0 || h <= 0) return false;
  int64_t x0 = x, y0 = y, x1 = int64_t(x) + w, y1 = int64_t(y) + h;
  const int64_t ox = int64_t(sx) - x, oy = int64_t(sy) - y;
  x0 = std::max<int64_t>({x0, 0, -ox});
  y0 = std::max<int64_t>({y0, 0, -oy});
  x1 = std::min<int64_t>({x1, dst.Width(), src.Width() - ox});
  y1 = std::min<int64_t>({y1, dst.Height(), src.Height() - oy});
  if (x0 >= x1 || y0 >= y1) return false;
  x = int32_t(x0);
  y = int32_t(y0);
  w = int32_t(x1 - x0);
  h = int32_t(y1 - y0);
  sx = int32_t(x0 + ox);
  sy = int32_t(y0 + oy);
  return true;
}

// Copies `rows` rows of `bytes` each from one block of rows to another.
// A tile's rows lie a whole frame's width apart, a gap the processor's own
// prefetching does not bridge: the source and target rows a few ahead are
// asked for while one is copied (cutting the tiles of a frame out of a
// 3840 x 2160 picture and drawing them into the surface took 40 % less
// time so on this project's machines).
void CopyRowsAhead(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride,
                   size_t bytes, int32_t rows) {
  constexpr int32_t kAhead = 4;
  constexpr size_t kLine = 64;
  for (int32_t r = 0; r < rows; ++r) {
    if (r + kAhead < rows) {
      const uint8_t* nextSrc = src + size_t(r + kAhead) * srcStride;
      uint8_t* nextDst = dst + size_t(r + kAhead) * dstStride;
      for (size_t b = 0; b < bytes; b += kLine) {
        __builtin_prefetch(nextSrc + b, 0);
        __builtin_prefetch(nextDst + b, 1);
      }
    }
    std::memcpy(dst + size_t(r) * dstStride, src + size_t(r) * srcStride, bytes);
  }
}

inline uint32_t ApplyOp(TRasterOp op, uint32_t s, uint32_t d) {
  switch (op) {
    case ropCopy: return s;
    case ropInvertedCopy: return ~s;
    case ropAnd: return s & d;
    case ropXor: return s ^ d;
    case ropSourceAndNotDest: return s & ~d;
    case ropDestInvert: return ~d;
  }
  return s;
}

template <TRasterOp Op>
void OpLoop(uint32_t* d, const uint32_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = ApplyOp(Op, s[i], d[i]);
}

void OpRow(TRasterOp op, uint32_t* d, const uint32_t* s, int32_t n) {
  switch (op) {
    case ropCopy: std::memcpy(d, s, size_t(n) * 4); break;
    case ropInvertedCopy: OpLoop<ropInvertedCopy>(d, s, n); break;
    case ropAnd: OpLoop<ropAnd>(d, s, n); break;
    case ropXor: OpLoop<ropXor>(d, s, n); break;
    case ropSourceAndNotDest: OpLoop<ropSourceAndNotDest>(d, s, n); break;
    case ropDestInvert: OpLoop<ropDestInvert>(d, s, n); break;
  }
}

// Operations that read the target row and write it back keep the target's
// bytes where they leave the colour alone. That matters for 8-bit targets:
// there a pixel whose index has no palette entry, or whose colour an
// earlier entry repeats, would come back as another index. BeforeRow gives
// the buffer that keeps the row as read (null where rewriting the same
// colour gives the same bytes); ReadTargetRow fills both.
uint32_t* BeforeRow(const TBitmap& dst, int32_t n) {
  return dst.PixelFormat() == pf8Bit ? Scratch(5, n) : nullptr;
}

void ReadTargetRow(const TBitmap& dst, int32_t y, int32_t x, int32_t n, uint32_t* d,
                   uint32_t* before) {
  ReadRow(dst, y, x, n, d);
  if (before) std::memcpy(before, d, size_t(n) * 4);
}

// Division by 255 with rounding, exact for 0 <= v <= 255 * 255.
inline uint32_t Div255(uint32_t v) {
  v += 128;
  return (v + (v >> 8)) >> 8;
}

// The 1:1 blend of 32-bit rows, byte for byte the general loop of
// AlphaBlend below.
typedef uint16_t V16 __attribute__((vector_size(32)));
typedef uint8_t V8 __attribute__((vector_size(16)));

// By reference: a 32-byte vector passed by value would depend on the clone's
// instruction set.
[[gnu::always_inline]] inline void Div255In(V16& v) {
  v += 128;
  v = (v + (v >> 8)) >> 8;
}

// Four pixels (16 channels) per step. Inlined into an AVX2 build and a
// plain x86-64 build, chosen once at run time (not with an ifunc: resolvers
// run before the sanitizers' run-times are ready).
[[gnu::always_inline]] inline void BlendRowBody(uint8_t* d, const uint8_t* s, int32_t n,
                                                uint32_t ca, bool perPixel) {
  const uint16_t a16 = uint16_t(ca);
  const V16 zero = {};
  const V16 top = zero + 255;
  int32_t i = 0;
  if (perPixel) {
#if !defined(__clang__)
    const V16 alphaLanes = {3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15};
#endif
    // Pictures with per-pixel alpha are mostly fully transparent (all zero,
    // leaving the target as it is) or fully opaque (alpha 255 at full
    // constant alpha, giving the source as it is): such groups of four skip
    // the arithmetic, with the very bytes it would give.
    constexpr uint64_t kAlphas = 0xFF000000FF000000u;
    for (; i + 4 <= n; i += 4) {
      uint64_t lo, hi;
      std::memcpy(&lo, s + 4 * i, 8);
      std::memcpy(&hi, s + 4 * i + 8, 8);
      if ((lo | hi) == 0) continue;
      if (ca == 255 && (lo & hi & kAlphas) == kAlphas) {
        std::memcpy(d + 4 * i, s + 4 * i, 16);
        continue;
      }
      V8 sb, db;
      std::memcpy(&sb, s + 4 * i, 16);
      std::memcpy(&db, d + 4 * i, 16);
      const V16 sv = __builtin_convertvector(sb, V16);
      const V16 dv = __builtin_convertvector(db, V16);
      // Each pixel's alpha into all four of its lanes (clang, which builds
      // the fuzzing targets, names GCC's shuffle differently).
#if defined(__clang__)
      V16 sa =
          __builtin_shufflevector(sv, sv, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15) *
          a16;
#else
      V16 sa = __builtin_shuffle(sv, alphaLanes) * a16;
#endif
      Div255In(sa);
      V16 from = sv * a16;
      Div255In(from);
      V16 kept = dv * (top - sa);
      Div255In(kept);
      V16 out = from + kept;
      out = out > top ? top : out;
      const V8 ob = __builtin_convertvector(out, V8);
      std::memcpy(d + 4 * i, &ob, 16);
    }
    for (; i < n; ++i) {
      const uint32_t keep = 255 - Div255(s[4 * i + 3] * ca);
      for (int c = 0; c < 4; ++c)
        d[4 * i + c] = uint8_t(
            std::min<uint32_t>(Div255(s[4 * i + c] * ca) + Div255(d[4 * i + c] * keep), 255));
    }
  } else {
    const uint16_t keep = uint16_t(255 - ca);
    for (; i + 4 <= n; i += 4) {
      V8 sb, db;
      std::memcpy(&sb, s + 4 * i, 16);
      std::memcpy(&db, d + 4 * i, 16);
      V16 out = __builtin_convertvector(sb, V16) * a16 + __builtin_convertvector(db, V16) * keep;
      Div255In(out);
      const V8 ob = __builtin_convertvector(out, V8);
      std::memcpy(d + 4 * i, &ob, 16);
    }
    for (; i < n; ++i)
      for (int c = 0; c < 4; ++c)
        d[4 * i + c] = uint8_t(Div255(s[4 * i + c] * ca + d[4 * i + c] * uint32_t(keep)));
  }
}

__attribute__((target("avx2"))) void BlendRowAvx2(uint8_t* d, const uint8_t* s, int32_t n,
                                                  uint32_t ca, bool perPixel) {
  BlendRowBody(d, s, n, ca, perPixel);
}

void BlendRowPlain(uint8_t* d, const uint8_t* s, int32_t n, uint32_t ca, bool perPixel) {
  BlendRowBody(d, s, n, ca, perPixel);
}

#if defined(__x86_64__)
// Sixteen pixels a step. The moving pictures are keyed, so nearly every
// group of sixteen is made of pixels that are all zero (the target stays)
// or opaque at full constant alpha (the source as it is): such a group is
// one masked store. A group holding any other pixel goes through the
// four-pixel steps, so every byte is the one the general loop gives.
__attribute__((target("avx512f,avx512bw,avx2"))) void BlendRowAvx512(uint8_t* d, const uint8_t* s,
                                                                     int32_t n, uint32_t ca,
                                                                     bool perPixel) {
  int32_t i = 0;
  if (perPixel && ca == 255) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i alpha = _mm512_set1_epi32(int(0xFF000000u));
    for (; i + 16 <= n; i += 16) {
      const __m512i px = _mm512_loadu_si512(s + 4 * i);
      const __mmask16 empty = _mm512_cmpeq_epi32_mask(px, zero);
      const __mmask16 opaque = _mm512_cmpeq_epi32_mask(_mm512_and_si512(px, alpha), alpha);
      if (uint16_t(empty | opaque) == 0xFFFF) {
        _mm512_mask_storeu_epi32(d + 4 * i, opaque, px);
        continue;
      }
      BlendRowBody(d + 4 * i, s + 4 * i, 16, ca, perPixel);
    }
  }
  BlendRowBody(d + 4 * i, s + 4 * i, n - i, ca, perPixel);
}
#endif

using TBlendRow = void (*)(uint8_t*, const uint8_t*, int32_t, uint32_t, bool);

TBlendRow BlendRow() {
#if defined(__x86_64__)
  if (CpuHasAvx512Bw()) return &BlendRowAvx512;
#endif
  return CpuHasAvx2() ? &BlendRowAvx2 : &BlendRowPlain;
}

}  // namespace

void BitBlt(TBitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const TBitmap& src,
            int32_t sx, int32_t sy, TRasterOp op) {
  if (op == ropDestInvert) {
    if (w > 0 && h > 0)
      InvertRect(dst, TRect{x, y, int32_t(std::min<int64_t>(int64_t(x) + w, INT32_MAX)),
                            int32_t(std::min<int64_t>(int64_t(y) + h, INT32_MAX))});
    return;
  }
  if (&dst == &src) return;
  if (!ClipTransfer(dst, src, x, y, w, h, sx, sy)) return;
  if (op == ropCopy && dst.PixelFormat() == src.PixelFormat() &&
      (dst.PixelFormat() != pf8Bit || dst.Palette() == src.Palette())) {
    const size_t bpp = size_t(dst.BytesPerPixel());
    // The target's version changes once, not once a row (see AlphaBlend).
    uint8_t* target = dst.Bits();
    const size_t stride = size_t(dst.Stride());
    CopyRowsAhead(target + size_t(y) * stride + size_t(x) * bpp, stride,
                  src.Row(sy) + size_t(sx) * bpp, size_t(src.Stride()), size_t(w) * bpp, h);
    return;
  }
  TRowReader reader(src);
  TRowWriter writer(dst);
  const bool direct = dst.PixelFormat() == pf32Bit;
  uint32_t* work = direct ? nullptr : Scratch(0, w);
  const bool convertInPlace = direct && op == ropCopy && src.PixelFormat() != pf32Bit;
  const bool readsTarget = !direct && op != ropCopy && op != ropInvertedCopy;
  uint32_t* before = readsTarget ? BeforeRow(dst, w) : nullptr;
  for (int32_t r = 0; r < h; ++r) {
    if (convertInPlace) {
      // A plain copy into a 32-bit target converts straight into its row.
      reader.Read(sy + r, sx, w, Pixels32(dst, y + r) + x);
      continue;
    }
    const uint32_t* s = reader.Read(sy + r, sx, w, Scratch(1, w));
    uint32_t* d = direct ? Pixels32(dst, y + r) + x : work;
    if (readsTarget) ReadTargetRow(dst, y + r, x, w, d, before);
    OpRow(op, d, s, w);
    if (readsTarget) writer.WriteChanged(y + r, x, w, d, before);
    else if (!direct) writer.Write(y + r, x, w, d);
  }
}

void InvertRect(TBitmap& dst, const TRect& r) {
  const int32_t x0 = std::max(r.Left, 0), y0 = std::max(r.Top, 0);
  const int32_t x1 = std::min(r.Right, dst.Width()), y1 = std::min(r.Bottom, dst.Height());
  if (x0 >= x1 || y0 >= y1) return;
  if (dst.PixelFormat() == pf8Bit) {
    // Inverting palette colours needs a nearest match per pixel.
    TRowWriter writer(dst);
    uint32_t* buf = Scratch(0, x1 - x0);
    for (int32_t y = y0; y < y1; ++y) {
      ReadRow(dst, y, x0, x1 - x0, buf);
      for (int32_t i = 0; i < x1 - x0; ++i) buf[i] = ~buf[i];
      writer.Write(y, x0, x1 - x0, buf);
    }
    return;
  }
  const size_t bpp = size_t(dst.BytesPerPixel());
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* p = dst.Row(y) + size_t(x0) * bpp;
    const size_t n = size_t(x1 - x0) * bpp;
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(~p[i]);
  }
}

void Draw(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src) {
  BitBlt(dst, x, y, src.Width(), src.Height(), src, 0, 0, ropCopy);
}

void DrawTransparent(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src, uint32_t transparent) {
  int32_t w = src.Width(), h = src.Height(), sx = 0, sy = 0;
  if (&dst == &src || !ClipTransfer(dst, src, x, y, w, h, sx, sy)) return;
  const uint32_t key = ColorToPixel(ResolveColor(transparent));
  TRowReader reader(src);
  TRowWriter writer(dst);
  const bool direct = dst.PixelFormat() == pf32Bit;
  uint32_t* work = direct ? nullptr : Scratch(0, w);
  uint32_t* before = direct ? nullptr : BeforeRow(dst, w);
  for (int32_t r = 0; r < h; ++r) {
    const uint32_t* s = reader.Read(sy + r, sx, w, Scratch(1, w));
    uint32_t* d = direct ? Pixels32(dst, y + r) + x : work;
    if (!direct) ReadTargetRow(dst, y + r, x, w, d, before);
    for (int32_t i = 0; i < w; ++i)
      if ((s[i] & 0x00FFFFFFu) != key) d[i] = s[i];
    if (!direct) writer.WriteChanged(y + r, x, w, d, before);
  }
}

void DrawMasked(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src, const TBitmap& mask) {
  int32_t w = src.Width(), h = src.Height(), sx = 0, sy = 0;
  if (&dst == &src || &dst == &mask || !ClipTransfer(dst, src, x, y, w, h, sx, sy)) return;
  TRowReader reader(src);
  TRowReader maskReader(mask);
  TRowWriter writer(dst);
  const bool direct = dst.PixelFormat() == pf32Bit;
  uint32_t* work = direct ? nullptr : Scratch(0, w);
  uint32_t* before = direct ? nullptr : BeforeRow(dst, w);
  uint32_t* m = Scratch(2, w);
  for (int32_t r = 0; r < h; ++r) {
    const uint32_t* s = reader.Read(sy + r, sx, w, Scratch(1, w));
    // The mask lines up with the picture; what lies past it counts as black.
    std::fill(m, m + w, 0u);
    const int32_t my = sy + r;
    if (my < mask.Height() && sx < mask.Width()) {
      const int32_t mn = std::min(w, mask.Width() - sx);
      const uint32_t* mr = maskReader.Read(my, sx, mn, Scratch(3, mn));
      std::memcpy(m, mr, size_t(mn) * 4);
    }
    uint32_t* d = direct ? Pixels32(dst, y + r) + x : work;
    if (!direct) ReadTargetRow(dst, y + r, x, w, d, before);
    for (int32_t i = 0; i < w; ++i)
      if ((m[i] & 0x00FFFFFFu) != 0x00FFFFFFu) d[i] = s[i];
    if (!direct) writer.WriteChanged(y + r, x, w, d, before);
  }
}

void ConvertToMask(TBitmap& bmp, uint32_t color) {
  const uint32_t key = ColorToPixel(ResolveColor(color));
  TBitmap mask(bmp.Width(), bmp.Height(), pf8Bit);
  mask.SetPalette({0x000000u, 0xFFFFFFu});
  if (!bmp.Empty() && !mask.Empty()) {
    TRowReader reader(bmp);
    uint32_t* buf = Scratch(0, bmp.Width());
    for (int32_t y = 0; y < bmp.Height(); ++y) {
      const uint32_t* s = reader.Read(y, 0, bmp.Width(), buf);
      uint8_t* o = mask.Row(y);
      for (int32_t x = 0; x < bmp.Width(); ++x) o[x] = (s[x] & 0x00FFFFFFu) == key ? 1 : 0;
    }
  }
  mask.SetBrushColor(bmp.BrushColor());
  bmp.Swap(mask);
}

void AlphaBlend(TBitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const TBitmap& src,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint8_t constantAlpha,
                bool perPixelAlpha) {
  if (&dst == &src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Windows refuses a source rectangle that leaves the source.
  if (sx < 0 || sy < 0 || int64_t(sx) + sw > src.Width() || int64_t(sy) + sh > src.Height()) return;
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + w, dst.Width()));
  const int32_t y1 = int32_t(std::min<int64_t>(int64_t(y) + h, dst.Height()));
  if (x0 >= x1 || y0 >= y1) return;
  const int32_t n = x1 - x0;
  const uint32_t ca = constantAlpha;
  if (src.Keyed()) {
    if (w == sw && h == sh && ca == 255 && perPixelAlpha && dst.PixelFormat() == pf32Bit) {
      // Drawn 1:1 at full opacity, a keyed picture only keeps target pixels
      // or puts its opaque ones in their place: straight from the pixels it
      // shares, one change of the target's version for all its rows.
      const size_t bpp = size_t(src.BytesPerPixel());
      uint8_t* target = dst.Bits();
      const size_t stride = size_t(dst.Stride());
      for (int32_t ty = y0; ty < y1; ++ty)
        DrawKeyedPixels(src.Row(sy + (ty - y)) + (size_t(sx) + size_t(x0 - x)) * bpp,
                        src.PixelFormat(), target + size_t(ty) * stride + size_t(x0) * 4, n,
                        src.Key());
      return;
    }
    // Any other blend is that of the picture it stands for (a copy is it).
    const TBitmap plain(src);
    AlphaBlend(dst, x, y, w, h, plain, sx, sy, sw, sh, constantAlpha, perPixelAlpha);
    return;
  }
  if (w == sw && h == sh && dst.PixelFormat() == pf32Bit && src.PixelFormat() == pf32Bit) {
    const TBlendRow blendRow = BlendRow();
    // One change of the target's version for all its rows: each writable
    // Row() draws a new one, a shared counter that costs more than a short
    // row's blending.
    uint8_t* target = dst.Bits();
    const size_t stride = size_t(dst.Stride());
    for (int32_t ty = y0; ty < y1; ++ty)
      blendRow(target + size_t(ty) * stride + size_t(x0) * 4,
               src.Row(sy + (ty - y)) + (int64_t(sx) + x0 - x) * 4, n, ca, perPixelAlpha);
    return;
  }
  // Source column of each target column (nearest; the identity when the
  // sizes agree).
  int32_t* xs = reinterpret_cast<int32_t*>(Scratch(4, n));
  for (int32_t i = 0; i < n; ++i)
    xs[i] = sx + int32_t((__int128(2 * (int64_t(x0) - x + i) + 1) * sw) / (int64_t(2) * w));
  TRowReader reader(src);
  TRowWriter writer(dst);
  const bool direct = dst.PixelFormat() == pf32Bit;
  uint32_t* work = direct ? nullptr : Scratch(0, n);
  uint32_t* before = direct ? nullptr : BeforeRow(dst, n);
  for (int32_t ty = y0; ty < y1; ++ty) {
    const int32_t srow =
        sy + int32_t((__int128(2 * (int64_t(ty) - y) + 1) * sh) / (int64_t(2) * h));
    const uint32_t* s = reader.Read(srow, 0, src.Width(), Scratch(1, src.Width()));
    uint32_t* d = direct ? Pixels32(dst, ty) + x0 : work;
    if (!direct) ReadTargetRow(dst, ty, x0, n, d, before);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t sp = s[xs[i]], dp = d[i];
      uint32_t out = 0;
      if (perPixelAlpha) {
        const uint32_t sa = Div255((sp >> 24) * ca);
        const uint32_t keep = 255 - sa;
        for (int sh8 = 0; sh8 < 32; sh8 += 8) {
          const uint32_t v =
              Div255(((sp >> sh8) & 0xFF) * ca) + Div255(((dp >> sh8) & 0xFF) * keep);
          out |= std::min<uint32_t>(v, 255) << sh8;
        }
      } else {
        const uint32_t keep = 255 - ca;
        for (int sh8 = 0; sh8 < 32; sh8 += 8) {
          const uint32_t v = Div255(((sp >> sh8) & 0xFF) * ca + ((dp >> sh8) & 0xFF) * keep);
          out |= std::min<uint32_t>(v, 255) << sh8;
        }
      }
      d[i] = out;
    }
    if (!direct) writer.WriteChanged(ty, x0, n, d, before);
  }
}

void GradientFill(TBitmap& dst, const TRect& r, uint32_t from, uint32_t to, bool horizontal) {
  const int32_t x0 = std::max(r.Left, 0), y0 = std::max(r.Top, 0);
  const int32_t x1 = std::min(r.Right, dst.Width()), y1 = std::min(r.Bottom, dst.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const uint32_t a = ResolveColor(from), b = ResolveColor(to);
  // In 64 bits: a rectangle may span more than the 32-bit range.
  const int64_t n = horizontal ? int64_t(r.Right) - r.Left : int64_t(r.Bottom) - r.Top;
  auto at = [&](int64_t i) {
    uint32_t c = 0;
    for (int sh = 0; sh < 24; sh += 8) {
      const int64_t ca = (a >> sh) & 0xFF, cb = (b >> sh) & 0xFF;
      c |= uint32_t(ca + (cb - ca) * i / n) << sh;
    }
    return c;
  };
  if (horizontal) {
    TRowWriter writer(dst);
    uint32_t* row = Scratch(0, x1 - x0);
    for (int32_t x = x0; x < x1; ++x) row[x - x0] = ColorToPixel(at(int64_t(x) - r.Left));
    for (int32_t y = y0; y < y1; ++y) writer.Write(y, x0, x1 - x0, row);
  } else {
    for (int32_t y = y0; y < y1; ++y) dst.FillRect(TRect{x0, y, x1, y + 1}, at(int64_t(y) - r.Top));
  }
}

namespace {

// Pixel (x, y) of one turn lands on (h - 1 - y, x); dst is sized already.
template <int B>
void TurnPixels(const TBitmap& src, TBitmap& dst, int turns) {
  const int32_t w = src.Width(), h = src.Height();
  if (turns == 0) {
    for (int32_t y = 0; y < h; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(w) * B);
    return;
  }
  if (turns == 2) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* s = src.Row(y);
      uint8_t* d = dst.Row(h - 1 - y) + size_t(w - 1) * B;
      for (int32_t x = 0; x < w; ++x, s += B, d -= B) std::memcpy(d, s, B);
    }
    return;
  }
  // Row Y of the result is column Y of the source, read bottom to top (one
  // turn) or top to bottom from the right-hand column (three turns).
  const size_t stride = size_t(src.Stride());
  for (int32_t Y = 0; Y < w; ++Y) {
    uint8_t* d = dst.Row(Y);
    const uint8_t* column = src.Row(0) + size_t(turns == 1 ? Y : w - 1 - Y) * B;
    for (int32_t X = 0; X < h; ++X, d += B)
      std::memcpy(d, column + size_t(turns == 1 ? h - 1 - X : X) * stride, B);
  }
}

}  // namespace

bool TurnQuarters(const TBitmap& src, TBitmap& dst, int turns) {
  if (&src == &dst) {
    TBitmap out;
    if (!TurnQuarters(src, out, turns)) return false;
    dst.Swap(out);
    return true;
  }
  turns &= 3;
  const int32_t w = src.Width(), h = src.Height();
  const bool swap = turns == 1 || turns == 3;
  if (!dst.SetSize(swap ? h : w, swap ? w : h, src.PixelFormat())) return false;
  if (src.PixelFormat() == pf8Bit) dst.SetPalette(src.Palette());
  if (dst.Empty()) return true;
  switch (src.BytesPerPixel()) {
    case 1: TurnPixels<1>(src, dst, turns); break;
    case 3: TurnPixels<3>(src, dst, turns); break;
    default: TurnPixels<4>(src, dst, turns); break;
  }
  return true;
}

void RotateQuarterClockwise(TBitmap& bmp) {
  TBitmap out;
  // A turn that cannot be held leaves the bitmap empty in its new size.
  if (!TurnQuarters(bmp, out, 1)) out.SetSize(0, 0, bmp.PixelFormat());
  if (bmp.PixelFormat() == pf8Bit) out.SetPalette(bmp.Palette());
  out.SetBrushColor(bmp.BrushColor());
  bmp.Swap(out);
}
