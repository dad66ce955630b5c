/*
 * Reads one target pixel into color_, which keeps its value between calls.
 */
#include "elements/imaging/img_get_point.h"

void TQVImg_GetPoint::GetColor(TData& v) {
  if (ObtainTarget(v)) {
    ReadPosition(v, 0, 0);
    color_ = int32_t(TargetPixel(x1_, y1_));
  }
  ReleaseTarget();
  ForwardInteger(v, OnColor, color_);
}
