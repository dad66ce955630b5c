#include "platform/pixels/bitmap.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/pixels/bitmap_resource.h"
#include "platform/pixels/system_colors.h"

namespace {

TEST(Bitmap, NewBitmapsAreBlackWithPaddedRows) {
  struct {
    int32_t W, H;
    TPixelFormat F;
    int32_t Stride;
  } cases[] = {{5, 3, pf24Bit, 16},
               {4, 2, pf24Bit, 12},
               {3, 2, pf8Bit, 4},
               {7, 1, pf32Bit, 28},
               {1, 1, pf8Bit, 4}};
  for (const auto& c : cases) {
    TBitmap b(c.W, c.H, c.F);
    ASSERT_FALSE(b.Empty());
    EXPECT_EQ(b.PixelFormat(), c.F);
    EXPECT_EQ(b.Stride(), c.Stride);
    EXPECT_EQ(b.Row(1 % c.H) - b.Row(0), (1 % c.H) * c.Stride);
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x) EXPECT_EQ(b.Pixel(x, y), 0u);
  }
  EXPECT_EQ(TBitmap(3, 3).PixelFormat(), pfScreen);
}

// A new size is black whatever the bitmap held before, also when its old
// block is large enough to be used again; the form for callers that write
// every pixel gives the same size and format.
TEST(Bitmap, NewSizesAreBlackWhateverCameBefore) {
  TBitmap b(100, 100, pf32Bit);
  b.FillRect(b.Bounds(), 0xFFFFFF);
  ASSERT_TRUE(b.SetSize(90, 100, pf24Bit));
  for (int32_t y = 0; y < 100; y += 9)
    for (int32_t x = 0; x < 90; x += 7) ASSERT_EQ(b.Pixel(x, y), 0u) << x << "," << y;
  ASSERT_TRUE(b.SetSizeForOverwrite(40, 30, pf8Bit));
  EXPECT_EQ(b.Width(), 40);
  EXPECT_EQ(b.Height(), 30);
  EXPECT_EQ(b.PixelFormat(), pf8Bit);
  EXPECT_EQ(b.Palette().size(), 256u);
  EXPECT_FALSE(b.SetSizeForOverwrite(-1, 3, pf24Bit));
  EXPECT_TRUE(b.Empty());
}

// A picture whose size moves back and forth keeps the block of the
// largest size while it is at most the given factor larger than needed;
// the plain form lets go of a block more than half as large again, and a
// copy keeps the block as the size does.
TEST(Bitmap, KeptBlocksSettleAtTheLargestSizeWithinTheirFactor) {
  struct Step {
    int32_t W, H;
    size_t Kept, Plain;  // block bytes after the step
  };
  const Step steps[] = {
      {40, 40, 6400, 6400},                        // 40 x 40 x 4
      {30, 40, 6400, 6400},                        // within half as large again: both keep it
      {25, 25, 6400, 2500},                        // 2.56 times
      {20, 20, 6400, 1600},                        // 4 times: still kept
      {40, 40, 6400, 6400}, {19, 19, 1444, 1444},  // more than 4 times: a block of its own
      {40, 40, 6400, 6400},
  };
  TBitmap kept, plain, copy;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.W << "x" << s.H);
    ASSERT_TRUE(kept.SetSizeForOverwriteKeepingBlock(s.W, s.H, pf32Bit, 4));
    ASSERT_TRUE(plain.SetSizeForOverwrite(s.W, s.H, pf32Bit));
    kept.FillRect(kept.Bounds(), uint32_t(s.W * 1000 + s.H));
    copy.AssignKeepingBlock(kept, 4);
    EXPECT_EQ(kept.Width(), s.W);
    EXPECT_EQ(kept.Height(), s.H);
    EXPECT_EQ(kept.BlockBytes(), s.Kept);
    EXPECT_EQ(plain.BlockBytes(), s.Plain);
    EXPECT_EQ(copy.BlockBytes(), s.Kept);
    EXPECT_EQ(copy.Width(), s.W);
    EXPECT_EQ(copy.Pixel(s.W - 1, s.H - 1), uint32_t(s.W * 1000 + s.H));
  }
}

TEST(Bitmap, SizesThatCannotBeHeldGiveAnEmptyBitmap) {
  EXPECT_TRUE(TBitmap().Empty());
  EXPECT_TRUE(TBitmap(0, 10).Empty());
  EXPECT_TRUE(TBitmap(10, 0).Empty());
  EXPECT_TRUE(TBitmap(-5, 10).Empty());
  // A 32-bit row of 2^30 pixels is 2^32 bytes: its stride must not wrap to 0.
  EXPECT_TRUE(TBitmap(1073741824, 200).Empty());
  EXPECT_TRUE(TBitmap(1073741824, 1, pf24Bit).Empty());
  EXPECT_EQ(TBitmap::StrideFor(1073741824, pf32Bit), 0);
  EXPECT_FALSE(TBitmap(1, 1).Empty());
  TBitmap b(4, 4);
  EXPECT_FALSE(b.SetSize(100000, 100000, pf32Bit));
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Bits(), nullptr);
  EXPECT_TRUE(b.SetSize(0, 3));
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, CopiesAreDeep) {
  TBitmap a(2, 2, pf8Bit);
  a.SetPalette({0x000000, 0x0000FF, 0x00FF00});
  a.Row(1)[1] = 2;
  TBitmap b = a;
  a.Row(1)[1] = 1;
  EXPECT_EQ(b.Pixel(1, 1), 0x00FF00u);
  EXPECT_EQ(a.Pixel(1, 1), 0x0000FFu);
  TBitmap c(9, 9);
  c.Assign(b);
  EXPECT_EQ(c.Width(), 2);
  EXPECT_EQ(c.PixelFormat(), pf8Bit);
  EXPECT_EQ(c.Palette(), b.Palette());
}

TEST(Bitmap, PixelsOutsideReadAsTheInvalidColour) {
  TBitmap b(3, 2);
  b.SetPixel(2, 1, 0x123456);
  EXPECT_EQ(b.Pixel(2, 1), 0x123456u);
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}})
    EXPECT_EQ(b.Pixel(x, y), kInvalidColor);
  b.SetPixel(5, 5, 0xFFFFFF);  // ignored
  EXPECT_EQ(TBitmap().Pixel(0, 0), kInvalidColor);
}

// Few colours survive every conversion exactly; 8 bits keep an exact
// palette; 24 -> 32 gives alpha 0 and 32 -> 24 drops it.
TEST(Bitmap, FormatConversionsKeepColours) {
  const uint32_t colors[] = {0x000000, 0xFFFFFF, 0x123456, 0xABCDEF, 0x0000FF, 0x7F7F7F};
  TBitmap b(3, 2, pf24Bit);
  for (int i = 0; i < 6; ++i) b.SetPixel(i % 3, i / 3, colors[i]);
  for (TPixelFormat f : {pf32Bit, pf8Bit, pf24Bit, pf8Bit, pf32Bit}) {
    b.SetPixelFormat(f);
    ASSERT_EQ(b.PixelFormat(), f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.Pixel(i % 3, i / 3), colors[i]) << int(f);
  }
  EXPECT_EQ(b.Row(0)[3], 0);
  TBitmap empty;
  empty.SetPixelFormat(pf24Bit);
  EXPECT_EQ(empty.PixelFormat(), pf24Bit);
  EXPECT_TRUE(empty.Empty());
}

// Rows of any width convert between 24 and 32 bits: the word-at-a-time
// copy must neither lose the last pixel nor write past the row, and the
// narrowing, done within the pixels' own block, must read every pixel
// before a write reaches it (alpha set, so that a stray byte shows).
TEST(Bitmap, RowsOfEveryWidthConvertBothWays) {
  auto color = [](int x, int y) {
    return (0x010203u * uint32_t(x + 1) + 0x405060u * uint32_t(y)) & 0xFFFFFFu;
  };
  for (int w : {1, 2, 3, 5, 6, 7, 8, 9, 10, 33}) {
    TBitmap b(w, 3, pf32Bit);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) {
        b.SetPixel(x, y, color(x, y));
        b.Row(y)[x * 4 + 3] = 0xAA;
      }
    ASSERT_TRUE(b.SetPixelFormat(pf24Bit));
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(b.Pixel(x, y), color(x, y)) << w << ": " << x << "," << y;
      for (int i = w * 3; i < b.Stride(); ++i) EXPECT_EQ(b.Row(y)[i], 0) << "padding, width " << w;
    }
    ASSERT_TRUE(b.SetPixelFormat(pf32Bit));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(b.Pixel(x, y), color(x, y)) << w;
  }
}

// Work kept from a bitmap is trusted while its version stays: every way of
// changing it must draw a new one, and reading must not.
TEST(Bitmap, VersionChangesWithEveryChangeAndOnlyThen) {
  TBitmap other(2, 2, pf24Bit);
  const std::vector<std::pair<const char*, std::function<void(TBitmap&)>>> changes = {
      {"writable row", [](TBitmap& b) { b.Row(0); }},
      {"writable bits", [](TBitmap& b) { b.Bits(); }},
      {"pixel", [](TBitmap& b) { b.SetPixel(0, 0, 0xFF); }},
      {"fill", [](TBitmap& b) { b.FillRect(b.Bounds(), 0xFF); }},
      {"size", [](TBitmap& b) { b.SetSize(3, 3); }},
      {"format", [](TBitmap& b) { b.SetPixelFormat(pf24Bit); }},
      {"palette",
       [](TBitmap& b) {
         b.SetPalette({1, 2});
       }},
      {"clear", [](TBitmap& b) { b.Clear(); }},
      {"assign", [&](TBitmap& b) { b = other; }},
  };
  std::vector<uint64_t> seen = {other.Version()};
  for (const auto& [name, change] : changes) {
    TBitmap b(4, 4);
    const TBitmap& reader = b;
    const uint64_t before = b.Version();
    reader.Row(0);
    reader.Pixel(1, 1);
    b.SetPixelFormat(pfScreen);  // already so
    EXPECT_EQ(b.Version(), before) << name << ": reading changed it";
    change(b);
    EXPECT_NE(b.Version(), before) << name;
    for (uint64_t v : seen) EXPECT_NE(b.Version(), v) << name << ": a version used before";
    seen.push_back(b.Version());
  }
  // A swap moves each state with its version.
  TBitmap b(1, 1);
  const uint64_t mine = b.Version(), theirs = other.Version();
  b.Swap(other);
  EXPECT_EQ(b.Version(), theirs);
  EXPECT_EQ(other.Version(), mine);
}

// A conversion whose result cannot be held (18920 x 18920 is 358 MB in 8
// bits, just over 1 GiB in 24) fails and leaves the picture exactly as it
// was.
TEST(Bitmap, ConversionThatCannotBeHeldKeepsThePicture) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "ThreadSanitizer takes seconds over a block this large; one thread only";
#endif
  constexpr int32_t kSide = 18920;
  TBitmap b(kSide, kSide, pf8Bit);
  ASSERT_FALSE(b.Empty());
  b.SetPalette({0x000000, 0x0000FF});
  b.Row(kSide - 1)[kSide - 1] = 1;
  b.SetBrushColor(0x123456);
  for (TPixelFormat f : {pf24Bit, pf32Bit}) {
    EXPECT_FALSE(b.SetPixelFormat(f));
    EXPECT_EQ(b.PixelFormat(), pf8Bit);
    EXPECT_EQ(b.Width(), kSide);
    EXPECT_EQ(b.Height(), kSide);
    EXPECT_EQ(b.Palette(), (std::vector<uint32_t>{0x000000, 0x0000FF}));
    EXPECT_EQ(b.Pixel(kSide - 1, kSide - 1), 0x0000FFu);
    EXPECT_EQ(b.BrushColor(), 0x123456u);
  }
  EXPECT_TRUE(b.SetPixelFormat(pf8Bit));
}

TEST(Bitmap, EightBitsFromManyColoursUsesTheNearestCubeColour) {
  TBitmap b(32, 32, pf24Bit);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      b.SetPixel(x, y, uint32_t(x * 8) | uint32_t(y * 8) << 8 | 0x400000);
  b.SetPixelFormat(pf8Bit);
  EXPECT_EQ(b.Palette().size(), 256u);
  const uint32_t c = b.Pixel(31, 31);  // was r 248, g 248, b 64
  EXPECT_NEAR(int(c & 0xFF), 248, 20);
  EXPECT_NEAR(int((c >> 8) & 0xFF), 248, 20);
  EXPECT_NEAR(int(c >> 16), 64, 43);
}

TEST(Bitmap, FillRectIsClippedAndUsesTheBrush) {
  for (TPixelFormat f : {pf8Bit, pf24Bit, pf32Bit}) {
    TBitmap b(4, 3, f);
    if (f == pf8Bit) b.SetPalette({0, 0x00FF00, 0x0000FF});
    b.SetBrushColor(0x0000FF);
    b.FillRect(MakeRect(2, -5, 10, 2));
    EXPECT_EQ(b.Pixel(1, 0), 0u);
    EXPECT_EQ(b.Pixel(2, 0), 0x0000FFu);
    EXPECT_EQ(b.Pixel(3, 1), 0x0000FFu);
    EXPECT_EQ(b.Pixel(3, 2), 0u);
  }
}

TEST(SystemColors, PlainColoursPassAndSystemColoursFollowThePalette) {
  EXPECT_EQ(ResolveColor(0x00123456), 0x123456u);
  EXPECT_EQ(ResolveColor(0x01123456), 0x123456u);
  EXPECT_EQ(ResolveColor(0xFFFFFFFF), 0u);  // the invalid colour gives black
  EXPECT_EQ(ResolveColor(0xFF000040), 0u);
  InvalidateSystemColors();
  const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
  const uint32_t want =
      uint32_t(face.red()) | uint32_t(face.green()) << 8 | uint32_t(face.blue()) << 16;
  EXPECT_EQ(ResolveColor(0xFF00000F), want);
  TBitmap b(1, 1);
  b.FillRect(b.Bounds(), 0xFF00000F);
  EXPECT_EQ(b.Pixel(0, 0), want);
}

// --- BMP data ---------------------------------------------------------------

std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                         const std::vector<uint32_t>& masks, int infoSize = 40) {
  const int32_t rows = h < 0 ? -h : h;
  const uint32_t stride = ((uint32_t(w) * bits + 31) / 32) * 4;
  const uint32_t extra = infoSize == 40 ? uint32_t(masks.size()) * 4 : 0;
  const uint32_t off = 14 + uint32_t(infoSize) + extra;
  std::vector<uint8_t> d(off + stride * uint32_t(rows));
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  d[0] = 'B';
  d[1] = 'M';
  put32(2, uint32_t(d.size()));
  put32(10, off);
  put32(14, uint32_t(infoSize));
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  d[26] = 1;
  d[28] = uint8_t(bits);
  put32(30, compression);
  for (size_t i = 0; i < masks.size(); ++i) put32(14 + 40 + 4 * i, masks[i]);
  // Pixel (x, r) of stored row r: blue x*10, green r*10 + 1, red 200, alpha 77.
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &d[off + stride * uint32_t(r) + uint32_t(x) * bits / 8];
      p[0] = uint8_t(x * 10);
      p[1] = uint8_t(r * 10 + 1);
      p[2] = 200;
      if (bits == 32) p[3] = 77;
    }
  return d;
}

TEST(BmpDecoder, ReadsBothRowOrdersAndBitFields) {
  struct {
    std::vector<uint8_t> Data;
    TPixelFormat Format;
    bool TopDown;
    uint8_t Alpha;
  } cases[] = {
      {Bmp(3, 2, 24, 0, {}), pf24Bit, false, 0},
      {Bmp(3, -2, 24, 0, {}), pf24Bit, true, 0},
      {Bmp(3, 2, 32, 0, {}), pf32Bit, false, 77},
      {Bmp(3, -2, 32, 3, {0xFF0000, 0xFF00, 0xFF}), pf32Bit, true, 0},
      {Bmp(3, 2, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 108), pf32Bit, false, 77},
  };
  for (const auto& c : cases) {
    TBitmap b;
    ASSERT_TRUE(DecodeBmp(c.Data.data(), c.Data.size(), b));
    ASSERT_EQ(b.PixelFormat(), c.Format);
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    for (int y = 0; y < 2; ++y) {
      const int stored = c.TopDown ? y : 1 - y;
      EXPECT_EQ(b.Pixel(2, y), 200u | uint32_t(stored * 10 + 1) << 8 | 20u << 16);
      if (c.Format == pf32Bit) {
        EXPECT_EQ(b.Row(y)[3], c.Alpha);
      }
    }
  }
}

TEST(BmpDecoder, GarbageAndTruncatedDataGiveAnEmptyBitmap) {
  const std::vector<uint8_t> good = Bmp(5, 4, 24, 0, {});
  std::vector<std::vector<uint8_t>> bad = {{},
                                           {'B', 'M'},
                                           std::vector<uint8_t>(good.begin(), good.end() - 1),
                                           Bmp(3, 2, 16, 0, {}),
                                           Bmp(3, 2, 24, 1, {}),
                                           Bmp(0, 2, 24, 0, {})};
  std::vector<uint8_t> hugeWidth = good;
  hugeWidth[18 + 3] = 0x7F;  // width 0x7F000005
  bad.push_back(hugeWidth);
  std::vector<uint8_t> offsetPastEnd = good;
  offsetPastEnd[13] = 0x70;
  bad.push_back(offsetPastEnd);
  // A 52-byte header with four masks, cut right after the header: the
  // fourth mask would lie past the end of the data.
  const std::vector<uint8_t> alphaFields =
      Bmp(1, 1, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 52);
  bad.emplace_back(alphaFields.begin(), alphaFields.begin() + 14 + 52);
  for (size_t i = 0; i < bad.size(); ++i) {
    TBitmap b(2, 2);
    EXPECT_FALSE(DecodeBmp(bad[i].data(), bad[i].size(), b)) << i;
    EXPECT_TRUE(b.Empty()) << i;
  }
}

}  // namespace

namespace {

// The stored bitmaps of the moving pictures.
TEST(BitmapResource, LoadsTheStoredBitmaps) {
  TBitmap a, b;
  ASSERT_TRUE(LoadBitmapResource("BITMAP0", a));
  EXPECT_EQ(a.Width(), 1024);
  EXPECT_EQ(a.Height(), 798);
  EXPECT_EQ(a.PixelFormat(), pf32Bit);
  EXPECT_EQ(a.Pixel(0, 0), 0x0A090Bu);  // red 11, green 9, blue 10
  ASSERT_TRUE(LoadBitmapResource("BITMAP1", b));
  EXPECT_EQ(b.Width(), 640);
  EXPECT_EQ(b.Height(), 469);
  TBitmap none(2, 2);
  EXPECT_FALSE(LoadBitmapResource("NOSUCH", none));
  EXPECT_TRUE(none.Empty());
  EXPECT_FALSE(LoadBitmapResource("STREAM2", none));  // a JPEG, not a BMP
}

}  // namespace

namespace {

// A w x h 24-bit picture of pseudo-random colours, every third pixel the key.
TBitmap KeyedNoise(int32_t w, int32_t h, uint32_t key, TPixelFormat format) {
  TBitmap b(w, h, pf24Bit);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      b.SetPixel(x, y, (x + y) % 3 == 0 ? key : seed >> 8);
    }
  b.SetPixelFormat(format);
  return b;
}

bool SameBytes(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), size_t(a.Width()) * size_t(a.BytesPerPixel())) != 0)
      return false;
  return true;
}

// The 32-bit premultiplied picture a keyed one stands for, pixel by pixel.
TBitmap PlainKeyed(const TBitmap& src, uint32_t key) {
  TBitmap out(src.Width(), src.Height(), pf32Bit);
  for (int32_t y = 0; y < src.Height(); ++y)
    for (int32_t x = 0; x < src.Width(); ++x) {
      const uint32_t c = src.Pixel(x, y);  // 0x00BBGGRR
      uint8_t* p = out.Row(y) + size_t(x) * 4;
      if (c == key) continue;
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
      p[3] = 255;
    }
  return out;
}

// 0x00BBGGRR as a pixel word reads (blue in the low byte).
uint32_t AsPixelWord(uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16); }

}  // namespace

// A share shows the very picture without copying it; writing either one
// gives the writer a copy of its own and leaves the other as it was.
TEST(Bitmap, SharesAreCopiedOnTheFirstWrite) {
  TBitmap a = KeyedNoise(9, 5, 0x102030, pf32Bit);
  const TBitmap original = a;
  TBitmap b;
  b.Share(a);
  EXPECT_EQ(b.Version(), a.Version());
  EXPECT_EQ(static_cast<const TBitmap&>(b).Bits(), static_cast<const TBitmap&>(a).Bits());
  b.SetPixel(1, 1, 0x00FFFFFF);
  EXPECT_NE(static_cast<const TBitmap&>(b).Bits(), static_cast<const TBitmap&>(a).Bits());
  EXPECT_TRUE(SameBytes(a, original));
  EXPECT_EQ(b.Pixel(1, 1), 0x00FFFFFFu);
  TBitmap c;
  c.Share(a);
  a.FillRect(a.Bounds(), 0x000000FF);
  EXPECT_TRUE(SameBytes(c, original));
  // A shared block never serves a new size of one of them.
  TBitmap d;
  d.Share(c);
  ASSERT_TRUE(d.SetSizeForOverwrite(9, 5, pf32Bit));
  d.FillRect(d.Bounds(), 0);
  EXPECT_TRUE(SameBytes(c, original));
  // The last one to let go frees the block (the sanitizers see a leak or a
  // use after free here).
  a.Clear();
  b = TBitmap();
  EXPECT_TRUE(SameBytes(c, original));
}

// A keyed picture reads as the 32-bit premultiplied picture it stands for
// wherever it is made one: copies, writes, format changes, Pixel; its
// source stays as it was, and its version is its own.
TEST(Bitmap, KeyedPicturesBecomeThePictureTheyStandFor) {
  const uint32_t key = 0x00336699;  // 0x00BBGGRR
  for (const TPixelFormat format : {pf24Bit, pf32Bit, pf8Bit}) {
    SCOPED_TRACE(int(format));
    const TBitmap source = KeyedNoise(37, 6, key, format);
    TBitmap from24 = source;
    ASSERT_TRUE(from24.SetPixelFormat(pf24Bit));
    const TBitmap want = PlainKeyed(from24, key);
    using TMake = std::function<void(TBitmap&)>;
    const std::vector<std::pair<const char*, TMake>> ways = {
        {"copy", [](TBitmap& k) { k = TBitmap(k); }},
        {"resolve", [](TBitmap& k) { k.ResolveKey(); }},
        {"write", [](TBitmap& k) { k.Row(0); }},
        {"format", [](TBitmap& k) { k.SetPixelFormat(pf32Bit); }},
    };
    for (const auto& [name, make] : ways) {
      SCOPED_TRACE(name);
      TBitmap keyed;
      keyed.ShareKeyed(source, AsPixelWord(key));
      EXPECT_NE(keyed.Version(), source.Version());
      EXPECT_EQ(keyed.Keyed(), format != pf8Bit);
      for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(keyed.Pixel(x, 2), want.Pixel(x, 2));
      make(keyed);
      EXPECT_FALSE(keyed.Keyed());
      EXPECT_TRUE(SameBytes(keyed, want));
    }
    TBitmap keyed;
    keyed.ShareKeyed(source, AsPixelWord(key));
    keyed.SetPixel(0, 0, 0x00010203);
    EXPECT_TRUE(SameBytes(source, KeyedNoise(37, 6, key, format))) << "the source is untouched";
  }
}
