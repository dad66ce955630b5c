#include "elements/imaging/glow.h"

#include <algorithm>
#include <barrier>
#include <cmath>

#include "elements/imaging/bitmap24.h"
#include "elements/imaging/blur_workers.h"
#include "elements/imaging/gaussian_blur.h"
#include "platform/system_colors.h"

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
  const uint32_t key = ResolveColor(KeyColor);
  const uint8_t kb = uint8_t(key >> 16), kg = uint8_t(key >> 8), kr = uint8_t(key);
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
    b.Spread.resize(size_t(w) * 3);
  }
  std::barrier darkDone(n);
  RunOnBlurWorkers(n, [&](int k) {
    const int first = h / n * k, end = k == n - 1 ? h : h / n * (k + 1);
    for (int y = first; y < end; ++y) {
      const uint8_t* p = rows_[size_t(y)];
      uint8_t* d = &dark_[size_t(y) * size_t(w)];
      for (int x = 0; x < w; ++x, p += 3) {
        const bool isKey = p[0] == kb && p[1] == kg && p[2] == kr;
        d[x] = isKey ? 0 : uint8_t(255 - (p[0] + p[1] + p[2]) / 3);
      }
    }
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
      uint8_t* add = rows.Spread.data();
      for (int x = 0; x < w; ++x) add[3 * x] = add[3 * x + 1] = add[3 * x + 2] = avg[x];
      for (int i = 0; i < 3 * w; ++i) {
        const unsigned sum = unsigned(p[i]) + add[i];
        p[i] = uint8_t(sum > 255 ? 255 : sum);
      }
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
