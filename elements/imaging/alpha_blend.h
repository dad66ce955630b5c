#pragma once
// Alpha blending of a whole picture 1:1 onto a bitmap, byte for byte the
// platform's AlphaBlend (raster.h), with a vectorised path for the usual
// case of a 32-bit picture on a 32-bit target.

#include <cstdint>

#include "platform/bitmap.h"

// Blends all of `src` onto `dst` with its top-left corner at (x, y),
// clipped to `dst`. Per channel (alpha too), with ca the constant alpha:
//   per-pixel:  D := Div255(S*ca) + Div255(D*(255 - Div255(Sa*ca))), at most 255
//   otherwise:  D := Div255(S*ca + D*(255 - ca))
// where Div255 divides by 255 rounding to nearest. `src` and `dst` must be
// different bitmaps (the platform's rule: nothing is drawn otherwise).
void AlphaBlendPicture(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src,
                       uint8_t constantAlpha, bool perPixelAlpha);
