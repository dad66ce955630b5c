#pragma once
// Raster operations between bitmaps: the block and stretching transfers,
// transparent and masked drawing, alpha blending, gradient fill, quarter
// turns and pixel reads.
//
// Contract shared by every operation here
// - Source and target may be bitmaps of any format (raster work happens in
//   32-bit BGRA; an 8-bit target takes the nearest entry of its palette).
//   A target pixel that an operation leaves at its colour (transparent,
//   masked, blended with alpha 0...) keeps its bytes, whatever its index.
//   Passing one bitmap as both source and target does nothing.
// - Target rectangles are clipped to the target. Where a source rectangle
//   reaches past its bitmap, the target pixels it would have given are left
//   untouched (a new, black target therefore shows black there).
// - Colours are 0x00BBGGRR; system colours (0xFF0000nn) are resolved through
//   ResolveColor before use.
// - No Qt GUI call, no lock, no per-pixel allocation: callable on any
//   thread, also while holding a window surface's lock.
// - Alpha: the operations work on BGRA pixels, all four bytes (a source
//   without alpha bytes reads alpha 0), so a 32-bit target takes the
//   source's alpha through copies; 8- and 24-bit targets keep only blue,
//   green and red. Fills write alpha 0.

#include <cstdint>

#include "platform/pixels/bitmap.h"

// The block-transfer operations (Windows raster-operation names in brackets).
enum TRasterOp : uint8_t {
  ropCopy,              // D := S                 (SRCCOPY)
  ropInvertedCopy,      // D := NOT S             (NOTSRCCOPY)
  ropAnd,               // D := S AND D           (SRCAND)
  ropXor,               // D := S XOR D           (SRCINVERT)
  ropSourceAndNotDest,  // D := S AND NOT D       (SRCERASE)
  ropDestInvert,        // D := NOT D             (DSTINVERT; the source is not read)
};

// Stretch modes, with the Windows values the elements store.
enum TStretchMode : int32_t {
  smColorOnColor = 3,  // nearest pixel
  smHalftone = 4,      // area average
};

// Block transfer of the w x h rectangle at (sx, sy) of `src` to (x, y) of
// `dst` with `op`, bytewise. Negative w or h does nothing.
void BitBlt(TBitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const TBitmap& src,
            int32_t sx, int32_t sy, TRasterOp op = ropCopy);
// Destination invert of a rectangle; needs no source.
void InvertRect(TBitmap& dst, const TRect& r);

// The whole of `src` at (x, y), 1:1.
void Draw(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src);

// The whole of `src` stretched over `dstRect` (which may reach past the
// target; it is clipped, the scale is kept). smColorOnColor picks the source
// pixel whose area holds the target pixel's centre (exact copies when the
// sizes agree); smHalftone averages the source area each target pixel
// covers, weighting partly covered pixels by their share. A dstRect with
// negative width or height mirrors the picture. Any other mode value works
// as smColorOnColor.
void StretchDraw(TBitmap& dst, const TRect& dstRect, const TBitmap& src,
                 int32_t mode = smColorOnColor);
// The same for the source rectangle `srcRect` (clipped to `src`).
void StretchDraw(TBitmap& dst, const TRect& dstRect, const TBitmap& src, const TRect& srcRect,
                 int32_t mode = smColorOnColor);

// The whole of `src` at (x, y), 1:1, leaving the target untouched where the
// source pixel's blue, green and red equal `transparent`.
void DrawTransparent(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src, uint32_t transparent);

// The whole of `src` at (x, y) through `mask` (read from its top-left
// corner): where the mask pixel is white (0xFFFFFF) the target is kept,
// elsewhere (black) the picture is copied. Mask pixels beyond the mask's
// size count as black.
void DrawMasked(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src, const TBitmap& mask);

// Turns `bmp` into a monochrome mask for `color`: pixels of that colour
// become white, all others black. The result is an 8-bit bitmap with the
// two-entry palette {black, white}; convert it to 24 or 32 bits for
// bytewise work.
void ConvertToMask(TBitmap& bmp, uint32_t color);

// Alpha blending with the Windows AlphaBlend rule. `src`'s rectangle
// (sx, sy, sw, sh) is stretched (nearest pixel) over (x, y, w, h). Per
// channel, with ca the constant alpha:
//   perPixel:  D := S*ca/255 + D*(1 - Sa*ca/255^2)  (S premultiplied)
//   otherwise: D := S*ca/255 + D*(1 - ca/255)
// A 32-bit target's alpha byte is blended the same way. A source without
// alpha bytes (8 or 24 bits) has alpha 0. A source rectangle that leaves the
// source, or a non-positive size, draws nothing (as Windows refuses it). A
// keyed source (TBitmap::ShareKeyed) blends as the picture it stands for;
// 1:1 at full constant alpha with per-pixel alpha onto a 32-bit target it
// is drawn straight from the pixels it shares.
void AlphaBlend(TBitmap& dst, int32_t x, int32_t y, int32_t w, int32_t h, const TBitmap& src,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint8_t constantAlpha,
                bool perPixelAlpha);

// Two-colour linear gradient over `r`: `from` at the left (horizontal) or
// top edge, reaching `to` at the far edge. Pixel i of n takes
// from + (to - from) * i / n per channel (truncated), as the two-vertex
// rectangle gradient of Windows does.
void GradientFill(TBitmap& dst, const TRect& r, uint32_t from, uint32_t to, bool horizontal);

// A quarter turn clockwise in place: width and height swap, format and
// palette kept. (x, y) moves to (height - 1 - y, x).
void RotateQuarterClockwise(TBitmap& bmp);
// dst := src turned clockwise by `turns` quarter turns (taken modulo 4; for
// 1 and 3 width and height swap), in src's format and palette; dst's brush
// is left as it is. src may be dst. False (dst empty) when dst could not
// be made.
bool TurnQuarters(const TBitmap& src, TBitmap& dst, int turns);

// The colour at (x, y) as 0x00BBGGRR, kInvalidColor outside (same as
// TBitmap::Pixel; named for the callers that think of it as a canvas read).
inline uint32_t GetPixelColor(const TBitmap& bmp, int32_t x, int32_t y) { return bmp.Pixel(x, y); }
