#pragma once
// Bitmaps stored as BMP data: the program's bitmap resources ("BITMAP0",
// "BITMAP1") and any BMP bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pixels/bitmap.h"

// Decodes a BMP file image (file header included) of 24 or 32 bits per
// pixel, bottom-up or top-down, uncompressed (BI_RGB) or with bit fields
// (BI_BITFIELDS, BI_ALPHABITFIELDS). 24-bit data gives a 24-bit bitmap;
// 32-bit data a 32-bit one (BI_RGB keeps the fourth byte as alpha; bit
// fields without an alpha mask give alpha 0). Anything else, and garbage or
// truncated data, makes `out` empty and answers false.
bool DecodeBmp(const uint8_t* data, size_t size, TBitmap& out);

// Decodes the stored resource `name`; false (with `out` empty) when the
// program holds no such resource or it is not a BMP it can decode.
bool LoadBitmapResource(const std::string& name, TBitmap& out);
