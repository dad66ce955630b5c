#include "elements/imaging/img_bmp.h"

#include <cstdint>

#include "elements/imaging/reuse.h"
#include "platform/desktop/surface.h"
#include "platform/pixels/raster.h"

void SmoothFourNeighbours(TBitmap& bmp) {
  if (!bmp.SetPixelFormat(pf24Bit)) bmp.SetSize(0, 0, pf24Bit);
  const int32_t w = bmp.Width(), h = bmp.Height();
  for (int32_t y = 1; y < h - 1; ++y) {
    const uint8_t* above = bmp.Row(y - 1);
    uint8_t* row = bmp.Row(y);
    const uint8_t* below = bmp.Row(y + 1);
    for (int32_t x = 1; x < w - 1; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = size_t(x) * 3 + size_t(c);
        row[i] = uint8_t((above[i] + below[i] + row[i - 3] + row[i + 3]) / 4);
      }
  }
}

bool TQVImg_Bmp::AlreadyShown(const TBitmap& picture, int32_t window, int32_t x, int32_t y) const {
  return ReuseEnabled() && shownSurface_ != 0 && picture.Version() == shownPicture_ &&
         picture.Width() == shownWidth_ && picture.Height() == shownHeight_ &&
         window == shownWindow_ && x == shownX_ && y == shownY_ &&
         SurfaceVersion(window) == shownSurface_;
}

void TQVImg_Bmp::Draw(TData& v) {
  TData kept;
  AssignValue(kept, v);
  if (ObtainTarget(v)) {
    const TBitmap* picture = ReadBitmap(v, BitmapPin, nullptr);
    if (picture && !picture->Empty()) {
      TBitmap smoothed;
      if (Smooth) {
        smoothed = *picture;
        SmoothFourNeighbours(smoothed);
        picture = &smoothed;
      }
      ReadPosition(v, picture->Width(), picture->Height());
      if (DrawSource() == 2) {
        // A device-context target takes the picture at its scaled place and
        // size (the same as 1:1 here, where every scale is 1). The far
        // corner comes from the scaled size, not from X2 and Y2: near the
        // end of the 32-bit range those wrap, and a rectangle whose right
        // or bottom lies before its left or top means mirroring. A picture
        // reaching past that range starts beyond every surface.
        const int64_t right = int64_t(x1_) + scaledWidth_;
        const int64_t bottom = int64_t(y1_) + scaledHeight_;
        if (scaledWidth_ > 0 && scaledHeight_ > 0 && right <= INT32_MAX && bottom <= INT32_MAX) {
          const TRect to{x1_, y1_, int32_t(right), int32_t(bottom)};
          DrawOnTarget([&](TBitmap& target) { StretchDraw(target, to, *picture, smColorOnColor); });
        }
      } else if (DrawSource() > 1) {
        // Other sources keep the previous surface but draw nothing.
      } else if (Transparent) {
        DrawOnTarget([&](TBitmap& target) {
          DrawTransparent(target, savedX1_, savedY1_, *picture, TransparentColor);
        });
      } else if (targetBitmap_) {
        ::Draw(*targetBitmap_, savedX1_, savedY1_, *picture);
      } else if (!AlreadyShown(*picture, targetWindow_, savedX1_, savedY1_)) {
        // The video buffer draws its copy of the clip into the picture box
        // every 10 ms, the clip changes far less often: a drawing of the
        // same picture over pixels nobody touched since is left out, so the
        // box keeps its state and the frame's grab and stretch of it are
        // kept too.
        uint64_t after = 0;
        DrawOnTarget(AreaAt(savedX1_, savedY1_, picture->Width(), picture->Height()),
                     [&](TBitmap& target) {
                       ::Draw(target, savedX1_, savedY1_, *picture);
                       after = target.Version();
                     });
        shownPicture_ = picture->Version();
        shownWidth_ = picture->Width();
        shownHeight_ = picture->Height();
        shownWindow_ = targetWindow_;
        shownX_ = savedX1_;
        shownY_ = savedY1_;
        shownSurface_ = after;
      }
    }
  }
  ReleaseTarget();
  ForwardValue(v, OnDraw, kept);
}
