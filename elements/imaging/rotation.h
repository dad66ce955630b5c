#pragma once
// Rotating 24-bit pictures: the general forward mapping of TQVImg_Rotate
// (quarter turns are the platform's TurnQuarters, raster.h).

#include <cstdint>

#include "platform/pixels/bitmap.h"

// The size and offsets of a general rotation by `degrees` (0 <= degrees
// < 360, the quarter turns excluded by the caller) of a width x height
// picture; all roundings half to even.
struct TRotationGeometry {
  double Cos = 1;
  double Sin = 0;
  int32_t XOff = 0;
  int32_t YOff = 0;
  // The computed size; the result has two rows more.
  int32_t Width = 0;
  int32_t Height = 0;
};
TRotationGeometry RotationGeometry(int32_t width, int32_t height, double degrees);

// Forward mapping of every source pixel, rows top to bottom, columns left
// to right: pixel (x, y) goes to column round(x*cos - y*sin - XOff) and to
// rows round(x*sin + y*cos - YOff) and the one below; targets outside dst
// are skipped. Both bitmaps 24-bit; dst already holds the background.
void RotateForward24(const TBitmap& src, TBitmap& dst, const TRotationGeometry& g);

// Round half to even, exact for |v| < 2^51 (every coordinate here).
inline double RoundHalfEven(double v) {
  // Adding and removing 1.5 * 2^52 leaves the integer the current rounding
  // mode (to nearest, ties to even) chooses. Needs contraction and
  // reassociation off, which the imaging sources are built with.
  constexpr double kShift = 6755399441055744.0;
  return (v + kShift) - kShift;
}
