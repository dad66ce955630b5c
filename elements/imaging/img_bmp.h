#pragma once
// TQVImg_Bmp: draws a picture onto the target of the drawing base, 1:1
// (optionally leaving one colour untouched, optionally smoothed first), and
// passes the incoming value on through OnDraw whatever happened.

#include "elements/imaging/draw2p.h"

class TQVImg_Bmp : public TQVDraw2P {
 public:
  void Draw(TData& v);
};

// The smoothing of Draw: converts `bmp` to 24 bits and replaces each inner
// pixel's channels by the integer mean of its four neighbours, row by row,
// left to right, in place (neighbours above and left are already
// smoothed). The outermost rows and columns stay as they are.
void SmoothFourNeighbours(TBitmap& bmp);
