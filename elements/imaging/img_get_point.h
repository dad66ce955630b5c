#pragma once
// TQVImg_GetPoint: reads the colour of one pixel of the drawing base's
// target and passes it on through OnColor as an integer (0x00BBGGRR; the
// invalid colour, all 32 bits set, outside the target). Without a ready
// target the previous colour (0 at first) is passed on.

#include "elements/imaging/draw2p.h"

class TQVImg_GetPoint : public TQVDraw2P {
 public:
  TLink OnColor;

  void GetColor(TData& v);
  // Data output: the last colour read.
  void Color(TData& v) { MakeInteger(v, color_); }

 private:
  int32_t color_ = 0;
};
