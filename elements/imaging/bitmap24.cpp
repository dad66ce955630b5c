/*
 * Converts 32-bit sources row by row and sends other formats through Assign.
 */
#include "elements/imaging/bitmap24.h"

bool CopyAs24Bit(const TBitmap& src, TBitmap& dst) {
  if (&src == &dst) return dst.SetPixelFormat(pf24Bit);
  if (src.PixelFormat() != pf32Bit || src.Empty()) {
    dst.Assign(src);
    // A non-empty source with an empty copy means Assign failed; two empty bitmaps pass this test.
    if (dst.Empty() != src.Empty() || !dst.SetPixelFormat(pf24Bit)) {
      dst.SetSize(0, 0, pf24Bit);
      return false;
    }
    return true;
  }
  const int w = src.Width();
  if (!dst.SetSize(w, src.Height(), pf24Bit)) return false;
  dst.SetBrushColor(src.BrushColor());
  for (int y = 0; y < src.Height(); ++y) PixelsTo24(src.Row(y), dst.Row(y), w);
  return true;
}
