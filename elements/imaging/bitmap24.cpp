#include "elements/imaging/bitmap24.h"

bool CopyAs24Bit(const TBitmap& src, TBitmap& dst) {
  if (&src == &dst) return dst.SetPixelFormat(pf24Bit);
  if (src.PixelFormat() != pf32Bit || src.Empty()) {
    dst.Assign(src);
    if (dst.Empty() != src.Empty() || !dst.SetPixelFormat(pf24Bit)) {
      dst.SetSize(0, 0, pf24Bit);
      return false;
    }
    return true;
  }
  const int w = src.Width();
  if (!dst.SetSize(w, src.Height(), pf24Bit)) return false;
  dst.SetBrushColor(src.BrushColor());
  for (int y = 0; y < src.Height(); ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = dst.Row(y);
    for (int x = 0; x < w; ++x) {
      d[3 * x] = s[4 * x];
      d[3 * x + 1] = s[4 * x + 1];
      d[3 * x + 2] = s[4 * x + 2];
    }
  }
  return true;
}
