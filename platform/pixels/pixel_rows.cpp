#include "platform/pixels/pixel_rows.h"

namespace pixel_rows {

uint32_t* Scratch(int slot, int32_t n) {
  thread_local std::array<std::vector<uint32_t>, 8> buffers;
  auto& v = buffers[size_t(slot)];
  if (v.size() < size_t(n > 0 ? n : 1)) v.resize(size_t(n > 0 ? n : 1));
  return v.data();
}

TRowReader::TRowReader(const TBitmap& b) : b_(b) {
  if (b.PixelFormat() == pf8Bit) {
    const auto& pal = b.Palette();
    // Indexes past the palette's end keep 0, so they read as black.
    for (size_t i = 0; i < pal.size() && i < 256; ++i) palette_[i] = ColorToPixel(pal[i]);
  }
}

const uint32_t* TRowReader::Read(int32_t y, int32_t x, int32_t n, uint32_t* buf) const {
  const uint8_t* row = b_.Row(y);
  switch (b_.PixelFormat()) {
    case pf32Bit: return reinterpret_cast<const uint32_t*>(row) + x;
    case pf24Bit: PixelsFrom24(row + size_t(x) * 3, reinterpret_cast<uint8_t*>(buf), n); return buf;
    case pf8Bit: {
      const uint8_t* p = row + x;
      for (int32_t i = 0; i < n; ++i) buf[i] = palette_[p[i]];
      return buf;
    }
  }
  return buf;
}

void ReadRow(const TBitmap& b, int32_t y, int32_t x, int32_t n, uint32_t* buf) {
  if (b.PixelFormat() == pf32Bit) {
    std::memcpy(buf, Pixels32(b, y) + x, size_t(n) * 4);
    return;
  }
  TRowReader reader(b);
  // The result can be ignored: the 32-bit case, where Read leaves buf untouched, has returned
  // above.
  reader.Read(y, x, n, buf);
}

uint8_t TRowWriter::Index(uint32_t color) {
  const size_t slot = (color * 2654435761u) >> 22;  // top 10 bits
  // The flag tells an empty slot from black, whose key is also 0; a colliding colour replaces the
  // entry.
  if (used_[slot] && keys_[slot] == color) return values_[slot];
  const uint8_t i = NearestPaletteIndex(b_.Palette(), PixelToColor(color));
  used_[slot] = true;
  keys_[slot] = color;
  values_[slot] = i;
  return i;
}

void TRowWriter::Write(int32_t y, int32_t x, int32_t n, const uint32_t* px) {
  uint8_t* row = b_.Row(y);
  switch (b_.PixelFormat()) {
    case pf32Bit: std::memcpy(row + size_t(x) * 4, px, size_t(n) * 4); break;
    case pf24Bit: {
      PixelsTo24(reinterpret_cast<const uint8_t*>(px), row + size_t(x) * 3, n);
      break;
    }
    case pf8Bit: {
      uint8_t* p = row + x;
      for (int32_t i = 0; i < n; ++i) p[i] = Index(px[i] & 0x00FFFFFFu);
      break;
    }
  }
}

void TRowWriter::WriteChanged(int32_t y, int32_t x, int32_t n, const uint32_t* px,
                              const uint32_t* before) {
  if (!before) {
    Write(y, x, n, px);
    return;
  }
  int32_t i = 0;
  while (i < n) {
    const auto same = [&](int32_t k) { return ((px[k] ^ before[k]) & 0x00FFFFFFu) == 0; };
    if (same(i)) {
      ++i;
      continue;
    }
    // Gathers a run of changed pixels for one Write: changes at 2, 3 and 6 give [2, 4) and [6, 7).
    int32_t end = i + 1;
    while (end < n && !same(end)) ++end;
    Write(y, x + i, end - i, px + i);
    i = end;
  }
}

}  // namespace pixel_rows
