#pragma once
// Rows of a picture read through a key colour: pixels of exactly the key
// are fully transparent, every other pixel is opaque. Such a picture stands
// for a 32-bit premultiplied one (key pixels all zero, the others their
// colour with alpha 255), and blending that one at full constant alpha only
// ever keeps the target pixel or puts the source's opaque pixel in its
// place. The second row function does exactly that straight from the
// picture's own pixels, so the premultiplied picture is never made for a
// 1:1 draw.
//
// Sources are 24-bit rows or 32-bit rows (whose alpha byte is ignored);
// targets are 32-bit rows; keys are 0x00RRGGBB as Load24 reads a pixel.

#include <cstdint>

#include "platform/pixels/bitmap.h"

// The premultiplied row: key pixels become all zero, the others their
// colour with alpha 255.
void KeyPixels(const uint8_t* from, TPixelFormat format, uint8_t* to32, int32_t n, uint32_t key);

// The blend of that row onto a target row at full constant alpha: key
// pixels leave the target as it is, the others are written with alpha 255.
void DrawKeyedPixels(const uint8_t* from, TPixelFormat format, uint8_t* to32, int32_t n,
                     uint32_t key);
