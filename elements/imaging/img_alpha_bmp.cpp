#include "elements/imaging/img_alpha_bmp.h"

#include "platform/pixels/raster.h"

TQVImg_AlphaBmp::TQVImg_AlphaBmp() = default;
TQVImg_AlphaBmp::~TQVImg_AlphaBmp() = default;

void TQVImg_AlphaBmp::Draw(TData& v) {
  TData kept;
  AssignValue(kept, v);
  if (!ObtainTarget(v)) return;
  // Keyed pictures are taken as they are: drawn 1:1 at full opacity they
  // are drawn straight from their pixels (see DrawKeyed).
  const TBitmap* picture = ReadBitmapAsHanded(v, BitmapPin, nullptr);
  if (picture && !picture->Empty()) {
    const uint8_t alpha = Alpha;
    const bool perPixel = PerPixelAlpha;
    const bool keyedDraw = picture->Keyed() && alpha == 255 && perPixel && DrawSource() < 2;
    // A 32-bit picture is blended from where it is: copying it first would
    // give the same bytes. A keyed one is copied as the picture it stands for.
    if (!keyedDraw && (picture->PixelFormat() != pf32Bit || picture->Keyed())) {
      work_ = *picture;
      if (!work_.SetPixelFormat(pf32Bit)) work_.Clear();
      picture = &work_;
    }
    ReadPosition(v, picture->Width(), picture->Height());
    if (DrawSource() == 2) {
      const int32_t sw = picture->Width(), sh = picture->Height();
      DrawOnTarget([&](TBitmap& target) {
        AlphaBlend(target, x1_, y1_, scaledWidth_, scaledHeight_, *picture, 0, 0, sw, sh, alpha,
                   perPixel);
      });
    } else if (DrawSource() < 2) {
      const int32_t w = picture->Width(), h = picture->Height();
      DrawOnTarget(AreaAt(savedX1_, savedY1_, w, h), [&](TBitmap& target) {
        if (keyedDraw) DrawKeyed(target, savedX1_, savedY1_, *picture);
        else AlphaBlend(target, savedX1_, savedY1_, w, h, *picture, 0, 0, w, h, alpha, perPixel);
      });
    }
  }
  ReleaseTarget();
  ForwardValue(v, OnDraw, kept);
}
