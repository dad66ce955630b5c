#pragma once
// TQVImg_AlphaBmp: draws a picture onto the target (a bitmap or a window's
// surface, see img.h) with a constant opacity and, optionally, the
// picture's own premultiplied alpha.

#include <cstdint>

#include "elements/imaging/draw2p.h"
#include "platform/pixels/bitmap.h"

class TQVImg_AlphaBmp : public TQVDraw2P {
 public:
  TQVImg_AlphaBmp();
  ~TQVImg_AlphaBmp() override;

  // Constant opacity of the whole picture (255 = opaque).
  uint8_t Alpha = 0;
  // Use the picture's alpha bytes, its colours taken as premultiplied.
  bool PerPixelAlpha = false;

  // Obtains the target; without one nothing happens at all (the value is
  // not passed on). Otherwise reads the picture (Bitmap pin, else the
  // incoming value) and the position, blends a 32-bit version of the
  // picture onto the target 1:1 at (X, Y) (DrawSource 2: into the scaled
  // rectangle), releases the target and passes the incoming value on
  // through OnDraw, also when there was no picture. A keyed picture (see
  // TBitmap::ShareKeyed) is blended as the picture it stands for: at full
  // opacity with per-pixel alpha, 1:1, straight from its pixels.
  void Draw(TData& v);

 private:
  // The 32-bit copy of a picture of another format; kept between draws.
  TBitmap work_;
};
