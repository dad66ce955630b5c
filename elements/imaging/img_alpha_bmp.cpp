#include "elements/imaging/img_alpha_bmp.h"

#include "elements/imaging/alpha_blend.h"
#include "platform/raster.h"

TQVImg_AlphaBmp::TQVImg_AlphaBmp() = default;
TQVImg_AlphaBmp::~TQVImg_AlphaBmp() = default;

void TQVImg_AlphaBmp::Draw(TData& v) {
  TData kept;
  AssignValue(kept, v);
  if (!ObtainTarget(v)) return;
  const TBitmap* picture = ReadBitmap(v, BitmapPin, nullptr);
  if (picture && !picture->Empty()) {
    // A 32-bit picture is blended from where it is: copying it first would
    // give the same bytes.
    if (picture->PixelFormat() != pf32Bit) {
      work_ = *picture;
      work_.SetPixelFormat(pf32Bit);
      picture = &work_;
    }
    ReadPosition(v, picture->Width(), picture->Height());
    const uint8_t alpha = Alpha;
    const bool perPixel = PerPixelAlpha;
    if (DrawSource() == 2) {
      const int32_t sw = picture->Width(), sh = picture->Height();
      DrawOnTarget([&](TBitmap& target) {
        if (scaledWidth_ == sw && scaledHeight_ == sh)
          AlphaBlendPicture(target, x1_, y1_, *picture, alpha, perPixel);
        else
          AlphaBlend(target, x1_, y1_, scaledWidth_, scaledHeight_, *picture, 0, 0, sw, sh, alpha,
                     perPixel);
      });
    } else if (DrawSource() < 2) {
      DrawOnTarget([&](TBitmap& target) {
        AlphaBlendPicture(target, savedX1_, savedY1_, *picture, alpha, perPixel);
      });
    }
  }
  ReleaseTarget();
  ForwardValue(v, OnDraw, kept);
}
