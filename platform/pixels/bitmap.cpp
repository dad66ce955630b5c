#include "platform/pixels/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/pixels/cpu_features.h"
#include "platform/pixels/keyed_rows.h"
#include "platform/pixels/system_colors.h"

namespace {

inline uint8_t RedOf(uint32_t c) { return uint8_t(c); }
inline uint8_t GreenOf(uint32_t c) { return uint8_t(c >> 8); }
inline uint8_t BlueOf(uint32_t c) { return uint8_t(c >> 16); }
inline uint32_t ColorOf(uint8_t b, uint8_t g, uint8_t r) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

std::vector<uint32_t> GreyRamp() {
  std::vector<uint32_t> p(256);
  for (uint32_t i = 0; i < 256; ++i) p[i] = ColorOf(uint8_t(i), uint8_t(i), uint8_t(i));
  return p;
}

std::vector<uint32_t> ColorCube332() {
  std::vector<uint32_t> p(256);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
    p[i] = ColorOf(uint8_t(b * 255 / 3), uint8_t(g * 255 / 7), uint8_t(r * 255 / 7));
  }
  return p;
}

// The colour of pixel x of a row in any format (the palette for 8 bits).
inline uint32_t ReadColor(const uint8_t* row, int32_t x, TPixelFormat f,
                          const std::vector<uint32_t>& palette) {
  switch (f) {
    case pf8Bit: {
      const uint8_t i = row[x];
      return i < palette.size() ? palette[i] : 0;
    }
    case pf24Bit: {
      const uint8_t* p = row + size_t(x) * 3;
      return ColorOf(p[0], p[1], p[2]);
    }
    case pf32Bit: {
      const uint8_t* p = row + size_t(x) * 4;
      return ColorOf(p[0], p[1], p[2]);
    }
  }
  return 0;
}

// Narrows the first pixels of a 32-bit row to 24 bits where `to` may lie
// on the row itself, at or before `from`; answers how many it did. Four
// pixels a step, one shuffle each; the store's last four bytes fall on the
// next pixels' places and are written over by the next step.
using TShrinkRow = int32_t (*)(const uint8_t* from, uint8_t* to, int32_t n);

#if defined(__x86_64__)
__attribute__((target("ssse3"))) int32_t ShrinkRowSsse3(const uint8_t* from, uint8_t* to,
                                                        int32_t n) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int32_t x = 0;
  for (; x + 6 <= n; x += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(x) * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size_t(x) * 3), _mm_shuffle_epi8(px, pack));
  }
  return x;
}
#endif

int32_t ShrinkRowNone(const uint8_t*, uint8_t*, int32_t) { return 0; }

TShrinkRow ShrinkRow() {
#if defined(__x86_64__)
  if (CpuHasSsse3()) return &ShrinkRowSsse3;
#endif
  return &ShrinkRowNone;
}

}  // namespace

void TPixelsDeleter::operator()(uint8_t* p) const {
  if (Lender) Lender->GiveBack(p);
  else std::free(p);
}

int32_t TBitmap::StrideFor(int32_t width, TPixelFormat format) {
  if (width <= 0) return 0;
  const int64_t bytes = int64_t(width) * (format / 8);
  const int64_t stride = ((bytes + 3) / 4) * 4;
  // A row too long for the stride's type cannot be held at all.
  return stride > INT32_MAX ? 0 : int32_t(stride);
}

TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format) {
  SetSize(width, height, format);
}

TBitmap::TBitmap(const TBitmap& other) { *this = other; }

TBitmap& TBitmap::operator=(const TBitmap& other) {
  AssignKeepingBlock(other, 0);
  return *this;
}

void TBitmap::AssignKeepingBlock(const TBitmap& other, unsigned keptFactor) {
  if (this == &other) return;
  brush_ = other.brush_;
  // Every byte is copied over below: no need to clear them first.
  if (!Allocate(other.width_, other.height_, other.format_, false, keptFactor)) return;
  palette_ = other.palette_;
  if (bits_) std::memcpy(bits_.get(), other.bits_.get(), size_t(stride_) * size_t(height_));
  // A copy is always the picture a keyed one stands for.
  if (other.keyed_) {
    keyed_ = true;
    key_ = other.key_;
    ResolveKey();
  }
}

TBitmap::TBitmap(TBitmap&& other) noexcept { Swap(other); }

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) {
    TBitmap gone;
    gone.Swap(other);
    Swap(gone);
  }
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::Swap(TBitmap& other) noexcept {
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(stride_, other.stride_);
  std::swap(format_, other.format_);
  std::swap(brush_, other.brush_);
  std::swap(bits_, other.bits_);
  std::swap(blockBytes_, other.blockBytes_);
  std::swap(palette_, other.palette_);
  std::swap(version_, other.version_);
  std::swap(keyed_, other.keyed_);
  std::swap(key_, other.key_);
}

void TBitmap::Share(const TBitmap& other) {
  if (this == &other) return;
  width_ = other.width_;
  height_ = other.height_;
  stride_ = other.stride_;
  format_ = other.format_;
  brush_ = other.brush_;
  bits_ = other.bits_;
  blockBytes_ = other.blockBytes_;
  palette_ = other.palette_;
  version_ = other.version_;
  keyed_ = other.keyed_;
  key_ = other.key_;
}

void TBitmap::ShareKeyed(const TBitmap& source, uint32_t key) {
  if (this == &source || (source.format_ != pf24Bit && source.format_ != pf32Bit) ||
      source.keyed_) {
    // Only plain 24-bit and 32-bit pixels are read through a key: anything
    // else is keyed the long way, into pixels of its own.
    TBitmap keyed(source.width_, source.height_, pf32Bit);
    TBitmap from(source);
    if (!keyed.Empty() && from.SetPixelFormat(pf24Bit))
      for (int32_t y = 0; y < keyed.height_; ++y)
        KeyPixels(from.Row(y), pf24Bit, keyed.Row(y), keyed.width_, key);
    Swap(keyed);
    return;
  }
  Share(source);
  keyed_ = true;
  key_ = key & 0x00FFFFFFu;
  version_ = NewVersion();
}

void TBitmap::ResolveKey() {
  if (!keyed_) return;
  // First: the writes below must not come back here.
  keyed_ = false;
  TBitmap out;
  out.brush_ = brush_;
  if (out.SetSizeForOverwrite(width_, height_, pf32Bit)) {
    const TBitmap& self = *this;
    uint8_t* to = out.Bits();
    for (int32_t y = 0; y < height_; ++y)
      KeyPixels(self.Row(y), format_, to + size_t(y) * size_t(out.stride_), width_, key_);
  }
  out.version_ = version_;
  Swap(out);
}

void TBitmap::Unshare() {
  const size_t bytes = size_t(stride_) * size_t(height_);
  uint8_t* p = static_cast<uint8_t*>(std::malloc(bytes));
  // Out of memory the write goes into the shared block: the others show
  // it too, which is wrong but safe, where a bitmap emptied under a
  // writer's row pointer would not be.
  if (!p) return;
  std::memcpy(p, bits_.get(), bytes);
  bits_ = TBlock(p, TPixelsDeleter{});
  blockBytes_ = bytes;
}

void TBitmap::Clear() {
  // The block goes first, so that a shared one is not copied only to be freed.
  bits_.reset();
  keyed_ = false;
  Touch();
  width_ = height_ = stride_ = 0;
  blockBytes_ = 0;
  if (format_ != pf8Bit) palette_.clear();
}

bool TBitmap::SetSize(int32_t width, int32_t height, TPixelFormat format) {
  return Allocate(width, height, format, true);
}

size_t TBitmap::BytesFor(int32_t width, int32_t height, TPixelFormat format, int32_t& stride) {
  stride = width > 0 && height > 0 ? StrideFor(width, format) : 0;
  return size_t(stride) * size_t(height > 0 ? height : 0);
}

void TBitmap::SetShape(int32_t width, int32_t height, int32_t stride) {
  width_ = width;
  height_ = height;
  stride_ = stride;
}

bool TBitmap::Allocate(int32_t width, int32_t height, TPixelFormat format, bool zeroed,
                       unsigned keptFactor) {
  int32_t stride;
  const size_t bytes = BytesFor(width, height, format, stride);
  // A block not much larger than needed serves again: pictures of the same
  // or a similar size are made over and over (a tile, a turn per angle),
  // and a fresh block costs the allocator and the first touch of its pages.
  const size_t slack = keptFactor > 0 ? bytes * (keptFactor - 1) : bytes / 2;
  keyed_ = false;  // the new contents are plain pixels
  // A shared block holds another bitmap's pixels: never written over.
  const bool reuse = bytes > 0 && bytes <= kMaxBitmapBytes && bits_ && bits_.use_count() == 1 &&
                     blockBytes_ >= bytes && blockBytes_ - bytes <= slack;
  format_ = format;
  palette_ = format == pf8Bit ? GreyRamp() : std::vector<uint32_t>();
  if (reuse) {
    Touch();
    if (zeroed) std::memset(bits_.get(), 0, bytes);
  } else {
    Clear();  // keeps the format and an 8-bit palette
    if (width <= 0 || height <= 0) return width >= 0 && height >= 0;
    if (stride <= 0 || bytes > kMaxBitmapBytes) return false;
    // calloc: large blocks come zeroed from the system without being touched.
    uint8_t* p = static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!p) return false;
    bits_ = TBlock(p, TPixelsDeleter{});
    blockBytes_ = bytes;
  }
  SetShape(width, height, stride);
  return true;
}

bool TBitmap::SetSizeInBlock(int32_t width, int32_t height, TPixelFormat format, uint8_t* block,
                             size_t blockBytes, TBlockLender& lender) {
  TBlock lent(block, TPixelsDeleter{&lender});
  int32_t stride;
  const size_t bytes = BytesFor(width, height, format, stride);
  if (bytes == 0 || bytes > blockBytes || bytes > kMaxBitmapBytes) return false;
  Clear();
  format_ = format;
  palette_ = format == pf8Bit ? GreyRamp() : std::vector<uint32_t>();
  bits_ = std::move(lent);
  blockBytes_ = blockBytes;
  SetShape(width, height, stride);
  const size_t used = size_t(width) * size_t(BytesPerPixel());
  if (used < size_t(stride))
    for (int32_t y = 0; y < height; ++y)
      std::memset(bits_.get() + size_t(y) * size_t(stride) + used, 0, size_t(stride) - used);
  return true;
}

void TBitmap::SetPalette(std::vector<uint32_t> colors) {
  if (colors.size() > 256) colors.resize(256);
  for (auto& c : colors) c &= 0x00FFFFFFu;
  palette_ = std::move(colors);
  Touch();
}

uint8_t NearestPaletteIndex(const std::vector<uint32_t>& palette, uint32_t color) {
  int best = 0;
  int bestDist = 1 << 30;
  const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
  for (size_t i = 0; i < palette.size() && i < 256; ++i) {
    const int dr = r - RedOf(palette[i]), dg = g - GreenOf(palette[i]), db = b - BlueOf(palette[i]);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return uint8_t(best);
}

bool TBitmap::SetPixelFormat(TPixelFormat format) {
  ResolveKey();
  if (format == format_) return true;
  if (Empty()) {
    SetSize(0, 0, format);
    return true;
  }
  if (format_ == pf32Bit && format == pf24Bit) {
    // Narrower rows fit in the same block (done per tile by the rotation).
    ShrinkTo24BitInPlace();
    return true;
  }
  // The converted picture is made beside this one, so a size that cannot
  // be held in the new format costs nothing of the old one.
  TBitmap out(width_, height_, format);
  if (out.Empty()) return false;
  out.brush_ = brush_;
  if (format == pf8Bit) {
    // An exact palette when the picture allows one; otherwise the cube.
    std::unordered_map<uint32_t, uint8_t> index;
    std::vector<uint32_t> pal;
    bool exact = true;
    for (int32_t y = 0; y < height_ && exact; ++y) {
      const uint8_t* row = Row(y);
      for (int32_t x = 0; x < width_; ++x) {
        const uint32_t c = ReadColor(row, x, format_, palette_);
        if (index.count(c)) continue;
        if (pal.size() == 256) {
          exact = false;
          break;
        }
        index.emplace(c, uint8_t(pal.size()));
        pal.push_back(c);
      }
    }
    if (exact) {
      out.palette_ = pal;
      for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = Row(y);
        uint8_t* o = out.Row(y);
        for (int32_t x = 0; x < width_; ++x) o[x] = index[ReadColor(row, x, format_, palette_)];
      }
    } else {
      out.palette_ = ColorCube332();
      for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = Row(y);
        uint8_t* o = out.Row(y);
        for (int32_t x = 0; x < width_; ++x) {
          const uint32_t c = ReadColor(row, x, format_, palette_);
          o[x] = NearestPaletteIndex(out.palette_, c);
        }
      }
    }
  } else {
    const int obpp = format / 8;
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* row = Row(y);
      uint8_t* o = out.Row(y);
      if (format_ == pf8Bit) {
        for (int32_t x = 0; x < width_; ++x) {
          const uint32_t c = ReadColor(row, x, format_, palette_);
          o[x * obpp] = BlueOf(c);
          o[x * obpp + 1] = GreenOf(c);
          o[x * obpp + 2] = RedOf(c);
        }
      } else {
        PixelsFrom24(row, o, width_);
      }
    }
  }
  Swap(out);
  return true;
}

void TBitmap::ShrinkTo24BitInPlace() {
  const int32_t stride = StrideFor(width_, pf24Bit);
  uint8_t* bits = Bits();
  // Front to back: a 24-bit row never lies past its 32-bit self.
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* from = bits + size_t(y) * size_t(stride_);
    uint8_t* to = bits + size_t(y) * size_t(stride);
    PixelsTo24(from, to, width_);
    // Padding as a new bitmap has it.
    std::memset(to + size_t(width_) * 3, 0, size_t(stride) - size_t(width_) * 3);
  }
  stride_ = stride;
  format_ = pf24Bit;
  palette_.clear();
}

void PixelsTo24(const uint8_t* from32, uint8_t* to24, int32_t n) {
  if (n <= 0) return;
  // Four bytes stored per pixel, the fourth overwritten by the next one;
  // three for the last. Each pixel is loaded whole before it is stored, so
  // `to24` may lie on the same row at or before `from32`.
  uint32_t p;
  int32_t i = ShrinkRow()(from32, to24, n);
  for (; i + 1 < n; ++i) {
    std::memcpy(&p, from32 + size_t(i) * 4, 4);
    std::memcpy(to24 + size_t(i) * 3, &p, 4);
  }
  std::memcpy(&p, from32 + size_t(i) * 4, 4);
  std::memcpy(to24 + size_t(i) * 3, &p, 3);
}

void PixelsFrom24(const uint8_t* from24, uint8_t* to32, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = Load24(from24 + size_t(i) * 3);
    std::memcpy(to32 + size_t(i) * 4, &p, 4);
  }
}

uint32_t TBitmap::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kInvalidColor;
  const uint32_t c = ReadColor(Row(y), x, format_, palette_);
  // Key pixels are all zero in the picture a keyed one stands for; the
  // key is held as a pixel reads, blue in the low byte.
  if (keyed_ && ((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16)) == key_) return 0;
  return c;
}

void TBitmap::SetPixel(int32_t x, int32_t y, uint32_t color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  color = ResolveColor(color);
  uint8_t* row = Row(y);
  switch (format_) {
    case pf8Bit: row[x] = NearestPaletteIndex(palette_, color); break;
    case pf24Bit:
    case pf32Bit: {
      uint8_t* p = row + size_t(x) * BytesPerPixel();
      p[0] = BlueOf(color);
      p[1] = GreenOf(color);
      p[2] = RedOf(color);
      break;
    }
  }
}

void TBitmap::FillRect(const TRect& r, uint32_t color) {
  const int32_t left = std::max(r.Left, 0), top = std::max(r.Top, 0);
  const int32_t right = std::min(r.Right, width_), bottom = std::min(r.Bottom, height_);
  if (left >= right || top >= bottom) return;
  color = ResolveColor(color);
  const uint8_t b = BlueOf(color), g = GreenOf(color), red = RedOf(color);
  const int32_t n = right - left;
  switch (format_) {
    case pf8Bit: {
      const uint8_t i = NearestPaletteIndex(palette_, color);
      for (int32_t y = top; y < bottom; ++y) std::memset(Row(y) + left, i, size_t(n));
      break;
    }
    case pf24Bit:
      for (int32_t y = top; y < bottom; ++y) {
        uint8_t* p = Row(y) + size_t(left) * 3;
        for (int32_t x = 0; x < n; ++x, p += 3) {
          p[0] = b;
          p[1] = g;
          p[2] = red;
        }
      }
      break;
    case pf32Bit: {
      const uint32_t px = uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(red) << 16);
      for (int32_t y = top; y < bottom; ++y) {
        uint32_t* p = reinterpret_cast<uint32_t*>(Row(y)) + left;
        std::fill(p, p + n, px);
      }
      break;
    }
  }
}
