// The stretching transfer (StretchDraw of raster.h): nearest pixel and
// area average.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/pixels/pixel_rows.h"
#include "platform/pixels/raster.h"

using namespace pixel_rows;

namespace {

// A target rectangle normalised to positive size, with its mirroring and
// the part that lies inside the target bitmap.
struct TSpan {
  int64_t Start = 0;  // first target column/row of the whole (unclipped) rectangle
  int64_t Size = 0;
  bool Mirror = false;
  int32_t Lo = 0, Hi = 0;  // clipped range [Lo, Hi)
};

bool MakeSpan(int32_t a, int32_t b, int32_t limit, TSpan& s) {
  s.Mirror = b < a;
  s.Start = std::min(a, b);
  s.Size = std::abs(int64_t(b) - int64_t(a));
  if (s.Size == 0) return false;
  s.Lo = int32_t(std::max<int64_t>(s.Start, 0));
  s.Hi = int32_t(std::min<int64_t>(s.Start + s.Size, limit));
  return s.Lo < s.Hi;
}

// Position inside the whole rectangle (0 .. Size - 1) of target t, after
// mirroring.
inline int64_t Local(const TSpan& s, int64_t t) {
  const int64_t j = t - s.Start;
  return s.Mirror ? s.Size - 1 - j : j;
}

// The source pixel (relative to the source rectangle) whose area holds the
// centre of target pixel j: floor((j + 1/2) * srcSize / dstSize).
// (128-bit products: a rectangle may span the whole 32-bit range.)
inline int32_t NearestIndex(int64_t j, int64_t srcSize, int64_t dstSize) {
  return int32_t((__int128(2 * j + 1) * srcSize) / (__int128(2) * dstSize));
}

// Area-average weights of one axis: for each target pixel the source
// pixels it covers and their shares, in units of 1/65536 that sum exactly
// to 65536.
struct TAxisWeights {
  std::vector<int32_t> First;   // per target pixel: first source pixel
  std::vector<int32_t> Offset;  // per target pixel: index into Weight
  std::vector<int32_t> Count;   // per target pixel
  std::vector<uint32_t> Weight;
};

void BuildWeights(const TSpan& span, int64_t srcSize, TAxisWeights& w) {
  const int32_t n = span.Hi - span.Lo;
  w.First.resize(size_t(n));
  w.Offset.resize(size_t(n));
  w.Count.resize(size_t(n));
  w.Weight.clear();
  const int64_t dstSize = span.Size;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t j = Local(span, span.Lo + i);
    // Target j covers [j*src, (j+1)*src) where source k covers [k*dst, (k+1)*dst).
    const int64_t a = j * srcSize, b = (j + 1) * srcSize;
    const int64_t k0 = a / dstSize, k1 = (b - 1) / dstSize;
    w.First[size_t(i)] = int32_t(k0);
    w.Offset[size_t(i)] = int32_t(w.Weight.size());
    w.Count[size_t(i)] = int32_t(k1 - k0 + 1);
    // Each share is the difference of rounded cumulative positions, so no
    // share is negative and together they are exactly 65536 however many
    // source pixels one target pixel covers.
    auto rounded = [&](int64_t p) { return ((p - a) * 65536 + srcSize / 2) / srcSize; };
    for (int64_t k = k0; k <= k1; ++k) {
      const int64_t start = std::max(k * dstSize, a), end = std::min((k + 1) * dstSize, b);
      w.Weight.push_back(uint32_t(rounded(end) - rounded(start)));
    }
  }
}

// A run of neighbouring target pixels that take the same source pixel.
struct TRun {
  int32_t Source;
  int32_t Length;
};

// Writes one target row of n pixels as `runs` of source row `s`. Each run
// is laid down four pixels a store, the last store reaching into the next
// run, which writes over it; the row's end is never passed.
void FillRuns(uint32_t* d, int32_t n, const uint32_t* s, const std::vector<TRun>& runs) {
  uint32_t* p = d;
  uint32_t* const end = d + n;
  for (const TRun& r : runs) {
    const uint32_t v = s[r.Source];
    uint32_t* const stop = p + r.Length;
#if defined(__SSE2__)
    if (end - p >= r.Length + 3) {
      const __m128i four = _mm_set1_epi32(int(v));
      for (uint32_t* q = p; q < stop; q += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), four);
      }
      p = stop;
      continue;
    }
#endif
    for (; p < stop; ++p) *p = v;
  }
}

void StretchNearest(TBitmap& dst, const TSpan& sx, const TSpan& sy, const TBitmap& src,
                    const TRect& sr) {
  const int32_t n = sx.Hi - sx.Lo;
  const int32_t sw = sr.Width();
  int32_t* xs = reinterpret_cast<int32_t*>(Scratch(4, n));
  for (int32_t i = 0; i < n; ++i) xs[i] = NearestIndex(Local(sx, sx.Lo + i), sw, sx.Size);
  // Enlarged rows (the picture box to the output window: runs of 10 to 20
  // pixels) are filled run by run instead of looked up pixel by pixel.
  std::vector<TRun> runs;
  for (int32_t i = 0; i < n; ++i) {
    if (runs.empty() || runs.back().Source != xs[i]) runs.push_back({xs[i], 0});
    ++runs.back().Length;
  }
  const bool byRuns = runs.size() * 4 <= size_t(n);
  TRowReader reader(src);
  TRowWriter writer(dst);
  const bool direct = dst.PixelFormat() == pf32Bit;
  uint32_t* work = direct ? nullptr : Scratch(0, n);
  const size_t bpp = size_t(dst.BytesPerPixel());
  int32_t lastRow = -1;
  for (int32_t ty = sy.Lo; ty < sy.Hi; ++ty) {
    const int32_t row = sr.Top + NearestIndex(Local(sy, ty), sr.Height(), sy.Size);
    if (row == lastRow) {
      // A repeated source row gives the same target row: copy it whole.
      std::memcpy(dst.Row(ty) + size_t(sx.Lo) * bpp, dst.Row(ty - 1) + size_t(sx.Lo) * bpp,
                  size_t(n) * bpp);
      continue;
    }
    lastRow = row;
    const uint32_t* s = reader.Read(row, sr.Left, sw, Scratch(1, sw));
    uint32_t* d = direct ? Pixels32(dst, ty) + sx.Lo : work;
    if (byRuns) {
      FillRuns(d, n, s, runs);
    } else {
      for (int32_t i = 0; i < n; ++i) d[i] = s[xs[i]];
    }
    if (!direct) writer.Write(ty, sx.Lo, n, d);
  }
}

// True when target rows a and b cover the same source rows with the same
// shares, and so come out the same.
bool SameWeights(const TAxisWeights& w, size_t a, size_t b) {
  if (w.First[a] != w.First[b] || w.Count[a] != w.Count[b]) return false;
  return std::equal(w.Weight.begin() + w.Offset[a], w.Weight.begin() + w.Offset[a] + w.Count[a],
                    w.Weight.begin() + w.Offset[b]);
}

// Separable: for each target row the covered source rows are first summed
// column by column (only the columns visible target pixels cover), then
// each target pixel sums its columns of that. Work is linear in the pixels
// read and written; target rows that repeat the row above (enlarging) are
// written again without summing. Products of integer shares, so the result
// is exactly the two-dimensional sum of source pixel times both shares.
void StretchAverage(TBitmap& dst, const TSpan& sx, const TSpan& sy, const TBitmap& src,
                    const TRect& sr) {
  TAxisWeights wx, wy;
  BuildWeights(sx, sr.Width(), wx);
  BuildWeights(sy, sr.Height(), wy);
  const int32_t n = sx.Hi - sx.Lo;
  int32_t c0 = INT32_MAX, c1 = 0;
  for (int32_t i = 0; i < n; ++i) {
    c0 = std::min(c0, wx.First[size_t(i)]);
    c1 = std::max(c1, wx.First[size_t(i)] + wx.Count[size_t(i)]);
  }
  const int32_t cols = c1 - c0;
  // Per column and channel: sum of value * row share, at most 255 * 65536.
  std::vector<uint32_t> column(size_t(cols) * 4);
  std::vector<uint32_t> out(static_cast<size_t>(n));
  TRowReader reader(src);
  TRowWriter writer(dst);
  for (int32_t ty = sy.Lo; ty < sy.Hi; ++ty) {
    const size_t yi = size_t(ty - sy.Lo);
    if (yi > 0 && SameWeights(wy, yi - 1, yi)) {
      writer.Write(ty, sx.Lo, n, out.data());
      continue;
    }
    std::fill(column.begin(), column.end(), 0);
    for (int32_t r = 0; r < wy.Count[yi]; ++r) {
      const uint32_t rowWeight = wy.Weight[size_t(wy.Offset[yi] + r)];
      const uint32_t* s =
          reader.Read(sr.Top + wy.First[yi] + r, sr.Left + c0, cols, Scratch(1, cols));
      uint32_t* c = column.data();
      for (int32_t k = 0; k < cols; ++k, c += 4) {
        const uint32_t v = s[k];
        c[0] += (v & 0xFF) * rowWeight;
        c[1] += ((v >> 8) & 0xFF) * rowWeight;
        c[2] += ((v >> 16) & 0xFF) * rowWeight;
        c[3] += (v >> 24) * rowWeight;
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      uint64_t a[4] = {0, 0, 0, 0};
      const uint32_t* w = &wx.Weight[size_t(wx.Offset[size_t(i)])];
      const uint32_t* c = &column[size_t(wx.First[size_t(i)] - c0) * 4];
      for (int32_t k = 0; k < wx.Count[size_t(i)]; ++k, c += 4)
        for (int ch = 0; ch < 4; ++ch) a[ch] += uint64_t(c[ch]) * w[k];
      uint32_t px = 0;
      for (int ch = 0; ch < 4; ++ch)
        px |= uint32_t((a[ch] + (uint64_t(1) << 31)) >> 32) << (8 * ch);
      out[size_t(i)] = px;
    }
    writer.Write(ty, sx.Lo, n, out.data());
  }
}

}  // namespace

void StretchDraw(TBitmap& dst, const TRect& dstRect, const TBitmap& src, int32_t mode) {
  StretchDraw(dst, dstRect, src, src.Bounds(), mode);
}

void StretchDraw(TBitmap& dst, const TRect& dstRect, const TBitmap& src, const TRect& srcRect,
                 int32_t mode) {
  if (&dst == &src || dst.Empty() || src.Empty()) return;
  TRect sr{std::max(srcRect.Left, 0), std::max(srcRect.Top, 0),
           std::min(srcRect.Right, src.Width()), std::min(srcRect.Bottom, src.Height())};
  if (sr.IsEmpty()) return;
  TSpan sx, sy;
  if (!MakeSpan(dstRect.Left, dstRect.Right, dst.Width(), sx)) return;
  if (!MakeSpan(dstRect.Top, dstRect.Bottom, dst.Height(), sy)) return;
  if (!sx.Mirror && !sy.Mirror && sx.Size == sr.Width() && sy.Size == sr.Height()) {
    BitBlt(dst, int32_t(sx.Start), int32_t(sy.Start), sr.Width(), sr.Height(), src, sr.Left, sr.Top,
           ropCopy);
    return;
  }
  if (mode == smHalftone) StretchAverage(dst, sx, sy, src, sr);
  else StretchNearest(dst, sx, sy, src, sr);
}
