#include "platform/pixels/keyed_rows.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/pixels/cpu_features.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Whether a row makes the premultiplied pixels or draws them.
enum class TKeyedOp { Key, Draw };

inline uint32_t SourcePixel(const uint8_t* from, TPixelFormat format, int32_t x) {
  if (format == pf24Bit) return Load24(from + size_t(x) * 3);
  uint32_t p;
  std::memcpy(&p, from + size_t(x) * 4, 4);
  return p & 0x00FFFFFFu;
}

template <TKeyedOp Op>
void RowPlain(const uint8_t* from, TPixelFormat format, uint8_t* to32, int32_t x, int32_t n,
              uint32_t key) {
  for (; x < n; ++x) {
    const uint32_t p = SourcePixel(from, format, x);
    if (p == key) {
      if constexpr (Op == TKeyedOp::Key) std::memset(to32 + size_t(x) * 4, 0, 4);
      continue;
    }
    const uint32_t out = p | kOpaque;
    std::memcpy(to32 + size_t(x) * 4, &out, 4);
  }
}

#if defined(__x86_64__)
// The shuffle that spreads four 24-bit pixels (twelve bytes) over four words.
#define FB_SPREAD24 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1

// Four pixels a step. Each 24-bit step reads 16 bytes for 12: it stops while
// they lie inside the row.
template <TKeyedOp Op>
__attribute__((target("ssse3"))) void RowSsse3(const uint8_t* from, TPixelFormat format,
                                               uint8_t* to32, int32_t n, uint32_t key) {
  const __m128i spread = _mm_setr_epi8(FB_SPREAD24);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i keys = _mm_set1_epi32(int(key));
  const __m128i opaque = _mm_set1_epi32(int(kOpaque));
  const bool packed = format == pf24Bit;
  int32_t x = 0;
  for (; packed ? x + 6 <= n : x + 4 <= n; x += 4) {
    const __m128i px =
        packed
            ? _mm_shuffle_epi8(
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(x) * 3)), spread)
            : _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(x) * 4)),
                            colour);
    const __m128i keyed = _mm_cmpeq_epi32(px, keys);
    __m128i out = _mm_andnot_si128(keyed, _mm_or_si128(px, opaque));
    __m128i* d = reinterpret_cast<__m128i*>(to32 + size_t(x) * 4);
    if constexpr (Op == TKeyedOp::Draw)
      out = _mm_or_si128(out, _mm_and_si128(keyed, _mm_loadu_si128(d)));
    _mm_storeu_si128(d, out);
  }
  RowPlain<Op>(from, format, to32, x, n, key);
}

// Eight pixels a step: a 24-bit step loads twelve bytes into each 128-bit
// lane and spreads both lanes with the same shuffle; it reads 28 bytes for
// 24.
template <TKeyedOp Op>
__attribute__((target("avx2"))) void RowAvx2(const uint8_t* from, TPixelFormat format,
                                             uint8_t* to32, int32_t n, uint32_t key) {
  const __m256i spread = _mm256_setr_epi8(FB_SPREAD24, FB_SPREAD24);
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i keys = _mm256_set1_epi32(int(key));
  const __m256i opaque = _mm256_set1_epi32(int(kOpaque));
  [[maybe_unused]] const __m256i all = _mm256_set1_epi32(-1);
  const bool packed = format == pf24Bit;
  int32_t x = 0;
  for (; packed ? x + 10 <= n : x + 8 <= n; x += 8) {
    __m256i px;
    if (packed) {
      const uint8_t* p = from + size_t(x) * 3;
      px = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
      px = _mm256_shuffle_epi8(px, spread);
    } else {
      px = _mm256_and_si256(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + size_t(x) * 4)), colour);
    }
    const __m256i keyed = _mm256_cmpeq_epi32(px, keys);
    const __m256i opaquePx = _mm256_or_si256(px, opaque);
    __m256i* d = reinterpret_cast<__m256i*>(to32 + size_t(x) * 4);
    if constexpr (Op == TKeyedOp::Draw) {
      // A masked store writes the shown pixels without reading the others;
      // no branch on the mix, which changes from row to row.
      _mm256_maskstore_epi32(reinterpret_cast<int*>(d), _mm256_xor_si256(keyed, all), opaquePx);
    } else {
      _mm256_storeu_si256(d, _mm256_andnot_si256(keyed, opaquePx));
    }
  }
  RowPlain<Op>(from, format, to32, x, n, key);
}

// Sixteen pixels a step: a 24-bit step loads twelve bytes into each of the
// four lanes (the last lane reads 16 bytes from byte 36 of the step's 48).
// A drawn step is one masked store: the target's key pixels are not
// touched at all.
template <TKeyedOp Op>
__attribute__((target("avx512f,avx512bw"))) void RowAvx512(const uint8_t* from, TPixelFormat format,
                                                           uint8_t* to32, int32_t n, uint32_t key) {
  const __m512i spread = _mm512_broadcast_i32x4(_mm_setr_epi8(FB_SPREAD24));
  const __m512i colour = _mm512_set1_epi32(0x00FFFFFF);
  const __m512i keys = _mm512_set1_epi32(int(key));
  const __m512i opaque = _mm512_set1_epi32(int(kOpaque));
  const bool packed = format == pf24Bit;
  int32_t x = 0;
  for (; packed ? x + 18 <= n : x + 16 <= n; x += 16) {
    __m512i px;
    if (packed) {
      const uint8_t* p = from + size_t(x) * 3;
      px = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
      px = _mm512_inserti32x4(px, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
      px = _mm512_inserti32x4(px, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 2);
      px = _mm512_inserti32x4(px, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 36)), 3);
      px = _mm512_shuffle_epi8(px, spread);
    } else {
      px = _mm512_and_si512(_mm512_loadu_si512(from + size_t(x) * 4), colour);
    }
    const __mmask16 shown = _mm512_cmpneq_epi32_mask(px, keys);
    const __m512i opaquePx = _mm512_or_si512(px, opaque);
    uint8_t* d = to32 + size_t(x) * 4;
    if constexpr (Op == TKeyedOp::Draw) {
      // The masked store writes the shown pixels only, without reading the
      // others (and leaves a line of key pixels alone); no branch on the
      // mix, which changes from row to row.
      _mm512_mask_storeu_epi32(d, shown, opaquePx);
    } else {
      _mm512_storeu_si512(d, _mm512_maskz_mov_epi32(shown, opaquePx));
    }
  }
  RowPlain<Op>(from, format, to32, x, n, key);
}
#undef FB_SPREAD24
#endif

using TKeyedRow = void (*)(const uint8_t*, TPixelFormat, uint8_t*, int32_t, uint32_t);

template <TKeyedOp Op>
void RowAll(const uint8_t* from, TPixelFormat format, uint8_t* to32, int32_t n, uint32_t key) {
  RowPlain<Op>(from, format, to32, 0, n, key);
}

template <TKeyedOp Op>
TKeyedRow ChooseRow() {
#if defined(__x86_64__)
  if (CpuHasAvx512Bw()) return &RowAvx512<Op>;
  if (CpuHasAvx2()) return &RowAvx2<Op>;
  if (CpuHasSsse3()) return &RowSsse3<Op>;
#endif
  return &RowAll<Op>;
}

}  // namespace

void KeyPixels(const uint8_t* from, TPixelFormat format, uint8_t* to32, int32_t n, uint32_t key) {
  static const TKeyedRow row = ChooseRow<TKeyedOp::Key>();
  row(from, format, to32, n, key);
}

void DrawKeyedPixels(const uint8_t* from, TPixelFormat format, uint8_t* to32, int32_t n,
                     uint32_t key) {
  static const TKeyedRow row = ChooseRow<TKeyedOp::Draw>();
  row(from, format, to32, n, key);
}
