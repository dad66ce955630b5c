#pragma once
// 24-bit copies, the working format of the filters and transforms.

#include "platform/pixels/bitmap.h"

// Makes `dst` a copy of `src` in 24 bits: the same as dst.Assign(src)
// followed by dst.SetPixelFormat(pf24Bit), without the intermediate copy
// for 32-bit sources. `src` and `dst` may be the same bitmap. False when
// `dst` could not be made (it is then empty; the same bitmap is then left
// as it was).
bool CopyAs24Bit(const TBitmap& src, TBitmap& dst);

// Bytes of pixel x in a 24-bit row.
inline uint8_t* Pixel24(uint8_t* row, int x) { return row + size_t(x) * 3; }
inline const uint8_t* Pixel24(const uint8_t* row, int x) { return row + size_t(x) * 3; }
