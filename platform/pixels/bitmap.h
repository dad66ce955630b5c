#pragma once
// The program's own bitmap: pixel memory in one of four formats, row 0 the
// top row. Every image element and every window surface keeps its pictures
// in one of these; the raster operations (raster.h) work on any of them as
// source or target.
//
// Rules for bitmaps
// - Formats: pf8Bit (one palette index per pixel, palette of at most 256
//   colours), pf24Bit (blue, green, red; rows padded to a multiple of 4
//   bytes), pf32Bit (blue, green, red, alpha). The screen format is 32-bit;
//   pfScreen names it so that code says what it means.
// - A bitmap is empty when its width or its height is 0. A size that cannot
//   be held (negative, more than kMaxBitmapBytes of pixels, or memory
//   exhausted) makes the bitmap empty; nothing throws.
// - New pixels are black (all bytes 0, so 32-bit alpha is 0 too).
// - Colours given to or answered by a bitmap are 0x00BBGGRR. A system colour
//   (0xFF0000nn) given to FillRect is resolved first (see system_colors.h).
// - Nothing here is synchronised and nothing here touches Qt's GUI objects,
//   so a bitmap may be used on any thread by one thread at a time, also
//   while the caller holds a lock (window surfaces do). Bitmaps that share
//   pixels (Share) may each be on a thread of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum TPixelFormat : uint8_t {
  pf8Bit = 8,
  pf24Bit = 24,
  pf32Bit = 32,
};

// The format of "screen-compatible" bitmaps: every window surface and every
// element's result bitmap.
constexpr TPixelFormat pfScreen = pf32Bit;

// What a pixel read outside a bitmap or a surface answers.
constexpr uint32_t kInvalidColor = 0xFFFFFFFFu;

// The most pixel memory one bitmap may hold (1 GiB).
constexpr size_t kMaxBitmapBytes = size_t(1) << 30;

// A rectangle with exclusive right and bottom edges, as the Windows API uses.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

inline TRect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRect{left, top, right, bottom};
}

// Whoever lent a bitmap its block of pixels (see TBitmap::SetSizeInBlock)
// and takes it back when the bitmap lets go of it.
class TBlockLender {
 public:
  virtual void GiveBack(uint8_t* block) noexcept = 0;

 protected:
  ~TBlockLender() = default;
};

// Frees a bitmap's block of the allocator's, or gives a lent one back.
struct TPixelsDeleter {
  TBlockLender* Lender = nullptr;
  void operator()(uint8_t* p) const;
};

class TBitmap {
 public:
  // An empty bitmap (0 x 0, screen format).
  TBitmap() = default;
  // A width x height bitmap, black; empty when the size cannot be held.
  TBitmap(int32_t width, int32_t height, TPixelFormat format = pfScreen);

  // Copies are deep (size, format, pixels, palette).
  TBitmap(const TBitmap& other);
  // Makes this the very picture `other` holds (size, format, palette,
  // version) without copying its pixels: the two share one block until
  // either is written to, when the one written to takes a copy of its own
  // first. A picture handed on many times a frame (a kept turn) is shared
  // instead of copied.
  void Share(const TBitmap& other);

  // A keyed picture: `source`'s 24-bit or 32-bit pixels, shared as Share
  // shares them, read through the colour `key` (0x00RRGGBB as Load24 reads
  // a pixel; see keyed_rows.h). It stands for the 32-bit premultiplied
  // picture with the key's pixels all zero and every other pixel opaque,
  // and has a version of its own. Only a reader that knows keyed pictures
  // reads one as it is: Keyed() says it is one, PixelFormat() and the
  // const Row and Bits give the shared pixels. Every other way in makes it
  // the picture it stands for first (ResolveKey): copies, writes, format
  // changes, and the values' BitmapOf and ReadBitmap (the keying elements
  // register this with the values). Pixel() answers the keyed colour.
  void ShareKeyed(const TBitmap& source, uint32_t key);
  bool Keyed() const { return keyed_; }
  uint32_t Key() const { return key_; }
  // Makes a keyed picture the 32-bit picture it stands for, in a block of
  // its own, at the same version; an empty one when that cannot be held.
  void ResolveKey();
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap();

  // Makes this a deep copy of `other` (self-assignment is harmless).
  void Assign(const TBitmap& other) { *this = other; }
  // Assign, keeping the block as SetSizeForOverwriteKeepingBlock does.
  void AssignKeepingBlock(const TBitmap& other, unsigned keptFactor);
  void Swap(TBitmap& other) noexcept;

  // Replaces the contents by a width x height bitmap of `format`, black (an
  // 8-bit one gets the grey ramp as palette). Answers false, leaving the
  // bitmap empty in that format, when the size cannot be held; a size of 0
  // is not a failure.
  bool SetSize(int32_t width, int32_t height, TPixelFormat format = pfScreen);
  // SetSize for a caller that writes every pixel itself: the pixels are
  // left as they come (old bytes or garbage) instead of black.
  bool SetSizeForOverwrite(int32_t width, int32_t height, TPixelFormat format = pfScreen) {
    return Allocate(width, height, format, false);
  }
  // SetSizeForOverwrite for a picture whose size moves back and forth from
  // call to call (a picture turned through every angle): the block is kept
  // whenever it holds the new size and is at most `keptFactor` times the
  // bytes the size needs, so that it settles at the largest size seen
  // instead of being freed and made again as the size moves.
  bool SetSizeForOverwriteKeepingBlock(int32_t width, int32_t height, TPixelFormat format,
                                       unsigned keptFactor) {
    return Allocate(width, height, format, false, keptFactor);
  }
  // SetSizeForOverwrite with the pixels in `block` (`blockBytes` long),
  // lent by `lender`, which gets it back when the bitmap lets go of it:
  // when it is cleared, takes a size the block does not serve, or ends. The
  // padding at the end of each row is zeroed. A size that is empty or does
  // not fit the block answers false, leaves the bitmap as it was and gives
  // the block back at once.
  bool SetSizeInBlock(int32_t width, int32_t height, TPixelFormat format, uint8_t* block,
                      size_t blockBytes, TBlockLender& lender);
  // Makes the bitmap empty and frees its pixels.
  void Clear();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  TPixelFormat PixelFormat() const { return format_; }
  // Converts the pixels in place. To 8 bits: an exact palette when the
  // picture has at most 256 colours, else the 3-3-2 colour cube with each
  // pixel mapped to its nearest entry. From 8 bits: the palette colours.
  // To 32 bits: alpha 0. From 32 bits: alpha dropped. On an empty bitmap
  // only the format changes. Answers false, leaving the bitmap exactly as
  // it was, when the converted picture cannot be held (callers that need
  // the new format check the answer).
  bool SetPixelFormat(TPixelFormat format);

  int BytesPerPixel() const { return format_ / 8; }
  // Bytes from the start of one row to the next (a multiple of 4).
  int32_t Stride() const { return stride_; }
  // 0 for a width <= 0 and for a row longer than INT32_MAX bytes (such a
  // bitmap cannot be held).
  static int32_t StrideFor(int32_t width, TPixelFormat format);
  // The pixel bytes of a width x height bitmap of `format` and its stride
  // (both 0 for an empty size or a row too long to hold).
  static size_t BytesFor(int32_t width, int32_t height, TPixelFormat format, int32_t& stride);

  // Row y, 0 <= y < Height(); rows lie top to bottom, Stride() bytes apart.
  // The writable forms count as a change (see Version).
  uint8_t* Row(int32_t y) {
    Touch();
    return bits_.get() + size_t(y) * size_t(stride_);
  }
  const uint8_t* Row(int32_t y) const { return bits_.get() + size_t(y) * size_t(stride_); }
  // The bytes the pixels' block holds: at least Stride() * Height(), more
  // when a block kept from a larger size serves.
  size_t BlockBytes() const { return blockBytes_; }
  // All pixel memory (Stride() * Height() bytes); null when empty.
  uint8_t* Bits() {
    Touch();
    return bits_.get();
  }
  const uint8_t* Bits() const { return bits_.get(); }

  // A number that changes whenever the pixels, the size, the format or the
  // palette may have changed: every call that can change them, the
  // writable Row and Bits included, draws a new one. No two states of any
  // bitmaps of the process share one, so work kept from a bitmap still
  // holds while its version is the one the work was done at. Writing
  // through a row pointer taken before the version was read is the one
  // change it cannot see: take pointers for the writing at hand only.
  uint64_t Version() const { return version_; }

  // The palette of an 8-bit bitmap as 0x00BBGGRR colours; empty for the
  // other formats. Indexes past its end read as black.
  const std::vector<uint32_t>& Palette() const { return palette_; }
  // At most 256 entries are kept.
  void SetPalette(std::vector<uint32_t> colors);

  // The colour of one pixel as 0x00BBGGRR; kInvalidColor outside.
  uint32_t Pixel(int32_t x, int32_t y) const;
  // Sets one pixel (the nearest palette entry for 8 bits; 32-bit alpha is
  // left as it was); outside does nothing.
  void SetPixel(int32_t x, int32_t y, uint32_t color);

  // The canvas brush: FillRect without a colour uses it. Starts white, like
  // a fresh device context's brush.
  uint32_t BrushColor() const { return brush_; }
  void SetBrushColor(uint32_t color) { brush_ = color; }
  // Fills the part of `r` inside the bitmap (32-bit alpha becomes 0).
  void FillRect(const TRect& r, uint32_t color);
  void FillRect(const TRect& r) { FillRect(r, brush_); }
  TRect Bounds() const { return TRect{0, 0, width_, height_}; }

 private:
  static uint64_t NewVersion() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  // Every writable access comes through here: a block shared with another
  // bitmap is copied first, so the other keeps its pixels.
  void Touch() {
    if (keyed_) ResolveKey();
    if (bits_.use_count() > 1) Unshare();
    version_ = NewVersion();
  }
  void Unshare();

  // The 32 to 24-bit conversion in the pixels' own block.
  void ShrinkTo24BitInPlace();
  void SetShape(int32_t width, int32_t height, int32_t stride);
  // SetSize, with the new pixels left as they come when not `zeroed`; a
  // block at most `keptFactor` times the size (0: one and a half) serves
  // again.
  bool Allocate(int32_t width, int32_t height, TPixelFormat format, bool zeroed,
                unsigned keptFactor = 0);

  // Shared only between bitmaps made by Share; the deleter frees it or
  // gives it back to its lender when the last of them lets go.
  using TBlock = std::shared_ptr<uint8_t>;

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  TPixelFormat format_ = pfScreen;
  uint32_t brush_ = 0x00FFFFFF;
  TBlock bits_;
  size_t blockBytes_ = 0;  // the size of bits_' block, at least Stride() * Height()
  std::vector<uint32_t> palette_;
  uint64_t version_ = NewVersion();
  bool keyed_ = false;
  uint32_t key_ = 0;
};

// A 24-bit pixel as one word: blue in the low byte, then green, then red.
inline uint32_t Load24(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Rows of n pixels between the 32-bit and the 24-bit layout: blue, green
// and red are kept; 32-bit alpha is dropped, or written as 0. Source and
// target must not overlap.
void PixelsTo24(const uint8_t* from32, uint8_t* to24, int32_t n);
void PixelsFrom24(const uint8_t* from24, uint8_t* to32, int32_t n);

// Nearest palette entry (smallest squared distance, first on ties).
uint8_t NearestPaletteIndex(const std::vector<uint32_t>& palette, uint32_t color);
