#pragma once
// TQVDraw2P: a drawing base with a position (X, Y).

#include "elements/imaging/img.h"

class TQVDraw2P : public TQVImg {
 public:
  int32_t X = 0;
  int32_t Y = 0;
  TLink XPin;
  TLink YPin;

 protected:
  // Drawing-base steps 3 and 4 for a picture of width x height: reads X,
  // then Y (pin, else property, else incoming value) and sets the
  // rectangle.
  void ReadPosition(TData& v, int32_t width, int32_t height);
};
