/*
 * Blends one picture onto another row by row, four pixels at a time with a scalar loop for the
 * rest. AlphaBlendPicture clips the picture to the target and passes each visible row to the build
 * of BlendRowBody that BlendRow picked for this processor. Both loops round the same way, so a
 * pixel's result does not depend on which one handled it.
 */
#include "elements/imaging/alpha_blend.h"

#include <algorithm>
#include <cstring>

#include "platform/raster.h"

namespace {

typedef uint16_t V16 __attribute__((vector_size(32)));
typedef uint8_t V8 __attribute__((vector_size(16)));

// Division by 255 rounding to nearest, exact for 0 <= v <= 255 * 255; no
// intermediate exceeds 16 bits.
inline uint32_t Div255(uint32_t v) {
  // For example 190 * 135 = 25650, or 100.59 times 255: adding 128 gives 25778, its high byte 100
  // makes 25878, and the shift yields 101.
  v += 128;
  return (v + (v >> 8)) >> 8;
}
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
    // Copies byte 3 of each pixel, its alpha, over that pixel's four channels.
    const V16 alphaLanes = {3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15};
    for (; i + 4 <= n; i += 4) {
      V8 sb, db;
      std::memcpy(&sb, s + 4 * i, 16);
      std::memcpy(&db, d + 4 * i, 16);
      const V16 sv = __builtin_convertvector(sb, V16);
      const V16 dv = __builtin_convertvector(db, V16);
      V16 sa = __builtin_shuffle(sv, alphaLanes) * a16;
      Div255In(sa);
      V16 from = sv * a16;
      Div255In(from);
      V16 kept = dv * (top - sa);
      Div255In(kept);
      V16 out = from + kept;
      // The sum passes 255 when a colour channel is larger than its alpha allows: source 255 with
      // alpha 0 over 255 gives 510. The limit has to come before the narrowing, which would keep
      // the low byte, 254.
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
      // The two weights add up to 255, so the sum is at most 255 * 255 = 65025: it fits the 16-bit
      // lanes and needs no limit afterwards.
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

using TBlendRow = void (*)(uint8_t*, const uint8_t*, int32_t, uint32_t, bool);

TBlendRow BlendRow() {
  static const TBlendRow row = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &BlendRowAvx2 : &BlendRowPlain;
  }();
  return row;
}

}  // namespace

void AlphaBlendPicture(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src,
                       uint8_t constantAlpha, bool perPixelAlpha) {
  if (&dst == &src || src.Empty() || dst.Empty()) return;
  const int32_t w = src.Width(), h = src.Height();
  if (dst.PixelFormat() != pf32Bit || src.PixelFormat() != pf32Bit) {
    // The row code steps four bytes per pixel, so any other format goes to the platform's routine.
    AlphaBlend(dst, x, y, w, h, src, 0, 0, w, h, constantAlpha, perPixelAlpha);
    return;
  }
  // In 64 bits, because x + w can pass the 32-bit range. With x = -10, w = 50 and a target 30
  // wide, x0 is 0 and x1 is 30, and the source is read from its pixel 10 on.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(x) + w, dst.Width());
  const int64_t y1 = std::min<int64_t>(int64_t(y) + h, dst.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const TBlendRow blendRow = BlendRow();
  for (int64_t ty = y0; ty < y1; ++ty)
    blendRow(dst.Row(int32_t(ty)) + x0 * 4, src.Row(int32_t(ty - y)) + (x0 - x) * 4,
             int32_t(x1 - x0), constantAlpha, perPixelAlpha);
}
