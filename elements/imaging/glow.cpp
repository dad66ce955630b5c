#include "elements/imaging/glow.h"

#include <algorithm>
#include <cmath>

#include "elements/imaging/bitmap24.h"
#include "platform/system_colors.h"

namespace {

// Averages of the row: sums[x] / count for a window of columns clipped to
// the row; the divisions by a constant count compile to multiplications.
template <int Rows>
void RowAverages(const int32_t* col, int w, int32_t* avg) {
  // Window sums of columns x-2..x+2 clipped to 0..w-1.
  int32_t sum = 0;
  for (int x = 0; x < std::min(2, w); ++x) sum += col[x];
  for (int x = 0; x < w; ++x) {
    if (x + 2 < w) sum += col[x + 2];
    if (x - 3 >= 0) sum -= col[x - 3];
    const int cols = std::min(w - 1, x + 2) - std::max(0, x - 2) + 1;
    avg[x] = cols == 5 ? sum / (5 * Rows) : sum / (cols * Rows);
  }
}

}  // namespace

TQVGlow::TQVGlow() = default;
TQVGlow::~TQVGlow() = default;

void TQVGlow::Glow(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  if (!result_) result_ = std::make_unique<TBitmap>();
  const uint32_t key = ResolveColor(KeyColor);
  const uint8_t kb = uint8_t(key >> 16), kg = uint8_t(key >> 8), kr = uint8_t(key);
  TBitmap& res = *result_;
  CopyAs24Bit(*src, res);

  const int w = res.Width(), h = res.Height();
  if (Divisor != 0 && !res.Empty()) {
    // The whole darkness map comes before any pixel changes.
    dark_.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = res.Row(y);
      uint8_t* d = &dark_[size_t(y) * size_t(w)];
      for (int x = 0; x < w; ++x, p += 3) {
        const bool isKey = p[0] == kb && p[1] == kg && p[2] == kr;
        d[x] = isKey ? 0 : uint8_t(255 - (p[0] + p[1] + p[2]) / 3);
      }
    }
    columnSums_.resize(size_t(w));
    averages_.resize(size_t(w));
    int32_t* col = columnSums_.data();
    int32_t* avg = averages_.data();
    for (int y = 0; y < h; ++y) {
      const int y0 = std::max(0, y - 2), y1 = std::min(h - 1, y + 2);
      std::fill(col, col + w, 0);
      for (int yy = y0; yy <= y1; ++yy) {
        const uint8_t* d = &dark_[size_t(yy) * size_t(w)];
        for (int x = 0; x < w; ++x) col[x] += d[x];
      }
      switch (y1 - y0 + 1) {
        case 1: RowAverages<1>(col, w, avg); break;
        case 2: RowAverages<2>(col, w, avg); break;
        case 3: RowAverages<3>(col, w, avg); break;
        case 4: RowAverages<4>(col, w, avg); break;
        default: RowAverages<5>(col, w, avg); break;
      }
      uint8_t* p = res.Row(y);
      if (Divisor == 1) {
        // avg / 1 + v is a whole number: no rounding to do.
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) p[3 * x + c] = uint8_t(std::min(p[3 * x + c] + avg[x], 255));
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
  FireBitmap(OnResult, result_.get());
}
