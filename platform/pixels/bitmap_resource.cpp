/*
 * Turns BMP bytes, passed in or fetched by name from the resource store, into a TBitmap. Header
 * fields are checked against the length of the data before pixel memory is taken, and the row loop
 * relies on those checks. Rows are copied as they stand, or split by one TChannel per channel when
 * the header gives bit masks.
 */
#include "platform/pixels/bitmap_resource.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/process/resource_store.h"

namespace {

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// Extracts one channel through a mask, scaled to 8 bits.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;

  explicit TChannel(uint32_t mask) : Mask(mask) {
    // A zero mask has no set bit to end the loop below; Of answers 0 for it before dividing by
    // Max.
    if (!mask) return;
    while (!((mask >> Shift) & 1)) ++Shift;
    Max = mask >> Shift;
  }
  uint8_t Of(uint32_t v) const {
    if (!Mask) return 0;
    const uint32_t raw = (v & Mask) >> Shift;
    // Adding half of Max rounds to nearest: mask 0x7C00 gives Max 31, so raw 16 becomes (4080 +
    // 15) / 31 = 132. A 32-bit wide mask needs the 64-bit product.
    return uint8_t((uint64_t(raw) * 255 + Max / 2) / Max);
  }
};

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, TBitmap& out) {
  out.Clear();
  if (!data || size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offBits = U32(data + 10);
  const uint8_t* info = data + 14;
  const uint32_t infoSize = U32(info);
  if (infoSize < 40 || size - 14 < infoSize) return false;
  const int32_t width = int32_t(U32(info + 4));
  const int32_t rawHeight = int32_t(U32(info + 8));
  const uint16_t bitCount = U16(info + 14);
  const uint32_t compression = U32(info + 16);
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  if (bitCount != 24 && bitCount != 32) return false;
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;

  bool fields = false;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (bitCount != 32) return false;
    fields = true;
    const int count = compression == kBiAlphaBitfields ? 4 : 3;
    const uint8_t* m;
    if (infoSize >= 52) {
      // V2 and later headers hold the masks; a 52-55 byte header has room
      // for three of them only, so the fourth must still lie in the data.
      if (size < 14 + 40 + size_t(count) * 4) return false;
      m = info + 40;
    } else {
      if (size < 14 + size_t(infoSize) + size_t(count) * 4) return false;
      m = info + infoSize;
    }
    for (int i = 0; i < count; ++i) masks[i] = U32(m + 4 * i);
    // A header this long has its own alpha mask, used even when the compression value announces
    // only three masks.
    if (infoSize >= 56) masks[3] = U32(info + 52);
    if (!masks[0] || !masks[1] || !masks[2]) return false;
  } else if (compression != kBiRgb) {
    return false;
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 16 bytes, not 15.
  const uint64_t stride = ((uint64_t(width) * bitCount + 31) / 32) * 4;
  const uint64_t need = uint64_t(offBits) + stride * uint64_t(height);
  if (offBits < 14 + infoSize || need > size) return false;
  if (!out.SetSize(width, height, bitCount == 24 ? pf24Bit : pf32Bit)) return false;

  const TChannel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  for (int32_t y = 0; y < height; ++y) {
    // A positive height means the bottom row comes first: with height 3, output row 0 reads stored
    // row 2.
    const uint8_t* src = data + offBits + stride * uint64_t(topDown ? y : height - 1 - y);
    uint8_t* dst = out.Row(y);
    if (!fields) {
      std::memcpy(dst, src, size_t(width) * (bitCount / 8));
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = U32(src + 4 * x);
      dst[4 * x] = b.Of(v);
      dst[4 * x + 1] = g.Of(v);
      dst[4 * x + 2] = r.Of(v);
      dst[4 * x + 3] = a.Of(v);
    }
  }
  return true;
}

bool LoadBitmapResource(const std::string& name, TBitmap& out) {
  const std::optional<std::vector<uint8_t>> bytes = ReadStoredResource(name);
  if (!bytes) {
    out.Clear();
    return false;
  }
  return DecodeBmp(bytes->data(), bytes->size(), out);
}
