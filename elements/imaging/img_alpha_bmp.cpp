#include "elements/imaging/img_alpha_bmp.h"

#include "platform/pixels/raster.h"

TQVImg_AlphaBmp::TQVImg_AlphaBmp() = default;
TQVImg_AlphaBmp::~TQVImg_AlphaBmp() = default;

void TQVImg_AlphaBmp::Draw(TData& v) {
  TData kept;
  AssignValue(kept, v);
  if (!ObtainTarget(v)) return;
  // Keyed pictures are taken as they are: the blend draws them as the
  // picture they stand for, straight from their pixels where it can.
  const TBitmap* picture = ReadBitmapAsHanded(v, BitmapPin, nullptr);
  if (picture && !picture->Empty()) {
    // A 32-bit or keyed picture is blended from where it is: copying it
    // first would give the same bytes.
    if (picture->PixelFormat() != pf32Bit && !picture->Keyed()) {
      work_ = *picture;
      if (!work_.SetPixelFormat(pf32Bit)) work_.Clear();
      picture = &work_;
    }
    ReadPosition(v, picture->Width(), picture->Height());
    const uint8_t alpha = Alpha;
    const bool perPixel = PerPixelAlpha;
    if (DrawSource() == 2) {
      const int32_t sw = picture->Width(), sh = picture->Height();
      DrawOnTarget([&](TBitmap& target) {
        AlphaBlend(target, x1_, y1_, scaledWidth_, scaledHeight_, *picture, 0, 0, sw, sh, alpha,
                   perPixel);
      });
    } else if (DrawSource() < 2) {
      const int32_t w = picture->Width(), h = picture->Height();
      DrawOnTarget(AreaAt(savedX1_, savedY1_, w, h), [&](TBitmap& target) {
        AlphaBlend(target, savedX1_, savedY1_, w, h, *picture, 0, 0, w, h, alpha, perPixel);
      });
    }
  }
  ReleaseTarget();
  ForwardValue(v, OnDraw, kept);
}
