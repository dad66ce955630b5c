#pragma once
// Rotating 24-bit pictures: quarter turns and the general forward mapping of
// TQVImg_Rotate.

#include <cstdint>

#include "platform/bitmap.h"

// dst := src (24-bit) turned clockwise by `turns` quarter turns (0 to 3);
// for 1 and 3 width and height swap. Pixel (x, y) of one turn lands on
// (height - 1 - y, x). False when dst could not be made.
bool TurnQuarters24(const TBitmap& src, TBitmap& dst, int turns);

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
