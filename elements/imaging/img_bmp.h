#pragma once
// TQVImg_Bmp: draws a picture onto the target of the drawing base, 1:1
// (optionally leaving one colour untouched, optionally smoothed first), and
// passes the incoming value on through OnDraw whatever happened.

#include "elements/imaging/draw2p.h"

class TQVImg_Bmp : public TQVDraw2P {
 public:
  void Draw(TData& v);

 private:
  // True when drawing `picture` 1:1 at (x, y) into window `window` would
  // write the very pixels the window already holds: the same picture was
  // drawn there last and nothing has touched the window since.
  bool AlreadyShown(const TBitmap& picture, int32_t window, int32_t x, int32_t y) const;

  // The latest plain 1:1 drawing into a window, and the window's surface
  // state right after it (0: none to compare with).
  uint64_t shownPicture_ = 0;
  int32_t shownWidth_ = 0, shownHeight_ = 0;
  int32_t shownWindow_ = 0, shownX_ = 0, shownY_ = 0;
  uint64_t shownSurface_ = 0;
};

// The smoothing of Draw: converts `bmp` to 24 bits and replaces each inner
// pixel's channels by the integer mean of its four neighbours, row by row,
// left to right, in place (neighbours above and left are already
// smoothed). The outermost rows and columns stay as they are.
void SmoothFourNeighbours(TBitmap& bmp);
