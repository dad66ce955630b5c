#include "elements/imaging/glow.h"

#include <algorithm>
#include <barrier>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "elements/imaging/bitmap24.h"
#include "elements/imaging/blur_workers.h"
#include "elements/imaging/gaussian_blur.h"
#include "platform/pixels/cpu_features.h"
#include "platform/pixels/system_colors.h"

namespace {

// Averages of one row: the sum of the column sums x-2..x+2 (clipped to the
// row) divided by the number of pixels they hold. Inside the row the count
// is the constant 5 * Rows, so the division becomes a multiplication and
// the loop vectorises.
template <int Rows>
void RowAverages(const int32_t* col, int w, uint8_t* avg) {
  auto edge = [&](int x) {
    const int x0 = std::max(0, x - 2), x1 = std::min(w - 1, x + 2);
    int32_t sum = 0;
    for (int i = x0; i <= x1; ++i) sum += col[i];
    avg[x] = uint8_t(sum / ((x1 - x0 + 1) * Rows));
  };
  const int inner0 = std::min(2, w), inner1 = std::max(inner0, w - 2);
  for (int x = 0; x < inner0; ++x) edge(x);
  for (int x = inner0; x < inner1; ++x)
    avg[x] = uint8_t((col[x - 2] + col[x - 1] + col[x] + col[x + 1] + col[x + 2]) / (5 * Rows));
  for (int x = inner1; x < w; ++x) edge(x);
}

// Darkness of one 24-bit row: 0 for the key colour, else 255 minus the
// channels' mean (rounded down).
void DarkRowPlain(const uint8_t* p, uint8_t* d, int from, int w, uint32_t key24) {
  for (int x = from; x < w; ++x) {
    const uint8_t* q = p + size_t(x) * 3;
    d[x] = Load24(q) == key24 ? 0 : uint8_t(255 - (q[0] + q[1] + q[2]) / 3);
  }
}

// Adds avg[x] to the three channels of pixel x, saturating at 255.
void AddRowPlain(uint8_t* p, const uint8_t* avg, int from, int w) {
  for (int x = from; x < w; ++x)
    for (int c = 0; c < 3; ++c) {
      const unsigned sum = unsigned(p[3 * x + c]) + avg[x];
      p[3 * x + c] = uint8_t(sum > 255 ? 255 : sum);
    }
}

#if defined(__x86_64__)
// Eight pixels a step: shuffled into words, summed, divided by 3 as
// (sum * 0xAAAB) >> 17, which is exact for every 16-bit sum.
__attribute__((target("ssse3"))) void DarkRowSsse3(const uint8_t* p, uint8_t* d, int w,
                                                   uint32_t key24) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i key = _mm_set1_epi32(int(key24));
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128i third = _mm_set1_epi16(int16_t(0xAAAB));
  const __m128i full = _mm_set1_epi16(255);
  auto sums = [&](__m128i px) {
    return _mm_add_epi32(
        _mm_add_epi32(_mm_and_si128(px, low), _mm_and_si128(_mm_srli_epi32(px, 8), low)),
        _mm_srli_epi32(px, 16));
  };
  int x = 0;
  // The second load reads 16 bytes from pixel x + 4: stop while inside.
  for (; x + 10 <= w; x += 8) {
    const uint8_t* q = p + size_t(x) * 3;
    const __m128i a =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), spread);
    const __m128i b =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 12)), spread);
    const __m128i sum = _mm_packs_epi32(sums(a), sums(b));
    const __m128i mean = _mm_srli_epi16(_mm_mulhi_epu16(sum, third), 1);
    const __m128i isKey = _mm_packs_epi32(_mm_cmpeq_epi32(a, key), _mm_cmpeq_epi32(b, key));
    const __m128i dark = _mm_andnot_si128(isKey, _mm_sub_epi16(full, mean));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(dark, dark));
  }
  DarkRowPlain(p, d, x, w, key24);
}

// Sixteen pixels a step: three shuffles lay each average under its pixel's
// three channels, then one saturating byte addition per 16 bytes.
__attribute__((target("ssse3"))) void AddRowSsse3(uint8_t* p, const uint8_t* avg, int w) {
  const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i m2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(avg + x));
    __m128i* q = reinterpret_cast<__m128i*>(p + size_t(x) * 3);
    _mm_storeu_si128(q, _mm_adds_epu8(_mm_loadu_si128(q), _mm_shuffle_epi8(a, m0)));
    _mm_storeu_si128(q + 1, _mm_adds_epu8(_mm_loadu_si128(q + 1), _mm_shuffle_epi8(a, m1)));
    _mm_storeu_si128(q + 2, _mm_adds_epu8(_mm_loadu_si128(q + 2), _mm_shuffle_epi8(a, m2)));
  }
  AddRowPlain(p, avg, x, w);
}
#endif

struct TGlowRows {
  void (*Dark)(const uint8_t*, uint8_t*, int, uint32_t);
  void (*Add)(uint8_t*, const uint8_t*, int);
};

void DarkRowAll(const uint8_t* p, uint8_t* d, int w, uint32_t key24) {
  DarkRowPlain(p, d, 0, w, key24);
}
void AddRowAll(uint8_t* p, const uint8_t* avg, int w) { AddRowPlain(p, avg, 0, w); }

TGlowRows GlowRowsFor() {
#if defined(__x86_64__)
  if (CpuHasSsse3()) return {&DarkRowSsse3, &AddRowSsse3};
#endif
  return {&DarkRowAll, &AddRowAll};
}

}  // namespace

TQVGlow::TQVGlow() = default;
TQVGlow::~TQVGlow() = default;

void TQVGlow::Glow(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  if (!result_) result_ = std::make_unique<TBitmap>();
  TBitmap& res = *result_;
  CopyAs24Bit(*src, res);
  if (Divisor != 0 && !res.Empty()) Brighten(res);
  FireBitmap(OnResult, result_.get());
}

void TQVGlow::Brighten(TBitmap& res) {
  // As a word read from a 24-bit pixel: blue in the low byte.
  const uint32_t key = ResolveColor(KeyColor);
  const uint32_t key24 = (key >> 16 & 0xFF) | (key & 0xFF00) | (key & 0xFF) << 16;
  const int w = res.Width(), h = res.Height();
  // Bands of rows on the blur's threads (a tile shares the cores as its
  // blur does). The whole darkness map comes before any pixel changes, so
  // the bands meet once between the two steps.
  const int n = ReserveBlurWorkers(BlurWorkerCount(w, h));
  dark_.resize(size_t(w) * size_t(h));
  // Taken here: asking a bitmap for a writable row marks it changed, which
  // the bands must not do at once.
  rows_.resize(size_t(h));
  for (int y = 0; y < h; ++y) rows_[size_t(y)] = res.Row(y);
  if (int(bands_.size()) < n) bands_.resize(size_t(n));
  for (int k = 0; k < n; ++k) {
    TBandRows& b = bands_[size_t(k)];
    b.ColumnSums.resize(size_t(w));
    b.Averages.resize(size_t(w));
  }
  std::barrier darkDone(n);
  RunOnBlurWorkers(n, [&](int k) {
    const int first = h / n * k, end = k == n - 1 ? h : h / n * (k + 1);
    for (int y = first; y < end; ++y)
      GlowRowsFor().Dark(rows_[size_t(y)], &dark_[size_t(y) * size_t(w)], w, key24);
    darkDone.arrive_and_wait();
    if (first < end) GlowRows(w, h, first, end, bands_[size_t(k)]);
  });
}

void TQVGlow::GlowRows(int w, int h, int first, int end, TBandRows& rows) {
  int32_t* col = rows.ColumnSums.data();
  uint8_t* avg = rows.Averages.data();
  auto darkRow = [&](int y) { return &dark_[size_t(y) * size_t(w)]; };
  // The column sums over rows y - 2 .. y + 2 (within the picture), moved
  // down a row at a time: one row leaves, one comes in.
  std::fill(col, col + w, 0);
  for (int yy = std::max(0, first - 2); yy <= std::min(h - 1, first + 2); ++yy) {
    const uint8_t* d = darkRow(yy);
    for (int x = 0; x < w; ++x) col[x] += d[x];
  }
  for (int y = first; y < end; ++y) {
    if (y > first) {
      if (y - 3 >= 0) {
        const uint8_t* d = darkRow(y - 3);
        for (int x = 0; x < w; ++x) col[x] -= d[x];
      }
      if (y + 2 < h) {
        const uint8_t* d = darkRow(y + 2);
        for (int x = 0; x < w; ++x) col[x] += d[x];
      }
    }
    const int y0 = std::max(0, y - 2), y1 = std::min(h - 1, y + 2);
    switch (y1 - y0 + 1) {
      case 1: RowAverages<1>(col, w, avg); break;
      case 2: RowAverages<2>(col, w, avg); break;
      case 3: RowAverages<3>(col, w, avg); break;
      case 4: RowAverages<4>(col, w, avg); break;
      default: RowAverages<5>(col, w, avg); break;
    }
    uint8_t* p = rows_[size_t(y)];
    if (Divisor == 1) {
      // avg / 1 + v is a whole number: a saturating byte addition.
      GlowRowsFor().Add(p, avg, w);
    } else {
      const double divisor = Divisor;
      for (int x = 0; x < w; ++x) {
        const double add = avg[x] / divisor;
        for (int c = 0; c < 3; ++c) {
          // Rounds half to even (the default rounding mode).
          const double out = std::nearbyint(add + p[3 * x + c]);
          p[3 * x + c] = uint8_t(std::clamp(out, 0.0, 255.0));
        }
      }
    }
  }
}
