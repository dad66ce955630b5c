#pragma once
// Row access shared by the raster operations: any bitmap format read into
// and written from 32-bit BGRA pixels (uint32_t 0xAARRGGBB, the byte order
// of a 32-bit row). Internal to the platform layer.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pixels/bitmap.h"

namespace pixel_rows {

// 0x00BBGGRR colour -> BGRA pixel with alpha 0.
inline uint32_t ColorToPixel(uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline uint32_t PixelToColor(uint32_t p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

inline uint32_t* Pixels32(TBitmap& b, int32_t y) { return reinterpret_cast<uint32_t*>(b.Row(y)); }
inline const uint32_t* Pixels32(const TBitmap& b, int32_t y) {
  return reinterpret_cast<const uint32_t*>(b.Row(y));
}

// A per-thread buffer of at least n pixels. Slots are independent; a
// pointer stays valid until the same slot is asked for more pixels.
uint32_t* Scratch(int slot, int32_t n);

// Reads pixels [x, x + n) of row y of a bitmap as BGRA. For a 32-bit
// bitmap the answer points into the bitmap itself; otherwise into `buf`.
// The range must lie inside the bitmap.
class TRowReader {
 public:
  explicit TRowReader(const TBitmap& b);
  const uint32_t* Read(int32_t y, int32_t x, int32_t n, uint32_t* buf) const;

 private:
  const TBitmap& b_;
  std::array<uint32_t, 256> palette_{};
};

// Always copies into `buf`.
void ReadRow(const TBitmap& b, int32_t y, int32_t x, int32_t n, uint32_t* buf);

// Writes BGRA pixels into [x, x + n) of row y; an 8-bit bitmap takes the
// nearest palette entry (remembered for repeated colours).
class TRowWriter {
 public:
  explicit TRowWriter(TBitmap& b) : b_(b) {}
  void Write(int32_t y, int32_t x, int32_t n, const uint32_t* px);
  // The same, but where `before` (the row as read, or null for all) holds
  // the colour of px (blue, green, red), the pixel's bytes stay as they are.
  void WriteChanged(int32_t y, int32_t x, int32_t n, const uint32_t* px, const uint32_t* before);

 private:
  uint8_t Index(uint32_t color);

  TBitmap& b_;
  static constexpr int kCacheSize = 1024;
  std::array<uint32_t, kCacheSize> keys_{};
  std::array<uint8_t, kCacheSize> values_{};
  std::array<bool, kCacheSize> used_{};
};

}  // namespace pixel_rows
