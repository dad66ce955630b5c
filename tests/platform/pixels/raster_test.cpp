#include "platform/pixels/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// A w x h bitmap of `format` with the given colours, row by row.
TBitmap Make(int32_t w, int32_t h, std::initializer_list<uint32_t> colors,
             TPixelFormat format = pf32Bit) {
  TBitmap b(w, h, pf24Bit);
  int i = 0;
  for (uint32_t c : colors) {
    b.SetPixel(i % w, i / w, c);
    ++i;
  }
  b.SetPixelFormat(format);
  return b;
}

std::vector<uint32_t> Pixels(const TBitmap& b) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) out.push_back(b.Pixel(x, y));
  return out;
}

TEST(BitBlt, OperationsOnEveryTargetFormat) {
  struct {
    TRasterOp Op;
    uint32_t Want;
  } cases[] = {
      {ropCopy, 0x0F0FF0}, {ropInvertedCopy, 0xF0F00F},     {ropAnd, 0x0F00F0},
      {ropXor, 0xF00F00},  {ropSourceAndNotDest, 0x000F00}, {ropDestInvert, 0x00FF0F},
  };
  for (TPixelFormat srcFormat : {pf24Bit, pf32Bit})
    for (TPixelFormat dstFormat : {pf24Bit, pf32Bit}) {
      const TBitmap src = Make(1, 1, {0x0F0FF0}, srcFormat);
      for (const auto& c : cases) {
        TBitmap dst = Make(2, 1, {0xFF00F0, 0xFF00F0}, dstFormat);
        BitBlt(dst, 1, 0, 1, 1, src, 0, 0, c.Op);
        EXPECT_EQ(dst.Pixel(1, 0), c.Want) << int(c.Op) << " " << int(dstFormat);
        EXPECT_EQ(dst.Pixel(0, 0), 0xFF00F0u);
      }
    }
}

// A rectangle reaching past the source leaves those target pixels alone, so
// a new bitmap shows black there; negative positions clip on both sides.
TEST(BitBlt, ClipsAgainstSourceAndTarget) {
  const TBitmap src = Make(2, 2, {1, 2, 3, 4});
  TBitmap dst(3, 3);
  BitBlt(dst, 0, 0, 3, 3, src, 1, 1);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{4, 0, 0, 0, 0, 0, 0, 0, 0}));

  TBitmap dst2(3, 3);
  BitBlt(dst2, -1, 1, 3, 3, src, 0, 0);
  EXPECT_EQ(Pixels(dst2), (std::vector<uint32_t>{0, 0, 0, 2, 0, 0, 4, 0, 0}));

  TBitmap dst3(3, 3);
  BitBlt(dst3, 0, 0, 3, 3, src, -3, 0);  // entirely left of the source
  BitBlt(dst3, 0, 0, -1, 3, src, 0, 0);
  BitBlt(dst3, 0, 0, 3, 3, TBitmap(), 0, 0);
  EXPECT_EQ(Pixels(dst3), std::vector<uint32_t>(9, 0));
}

// A tile cut out of a wide picture and drawn into another of a third
// width, as the frame's tiles are: every row from its own place.
TEST(BitBlt, TilesKeepEveryRowBetweenPicturesOfOtherWidths) {
  TBitmap frame(40, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x) frame.SetPixel(x, y, uint32_t(0x100 * y + x + 1));
  TBitmap tile(7, 9);
  BitBlt(tile, 0, 0, 7, 9, frame, 30, 10);
  TBitmap surface(25, 30);
  BitBlt(surface, 3, 17, 7, 9, tile, 0, 0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 25; ++x) {
      const bool inTile = x >= 3 && x < 10 && y >= 17 && y < 26;
      const uint32_t want = inTile ? uint32_t(0x100 * (y - 17 + 10) + (x - 3 + 30) + 1) : 0u;
      ASSERT_EQ(surface.Pixel(x, y), want) << x << "," << y;
    }
}

TEST(BitBlt, EightBitTargetsTakeTheNearestPaletteEntry) {
  TBitmap dst(2, 1, pf8Bit);
  dst.SetPalette({0x000000, 0xFFFFFF, 0x0000F0});
  Draw(dst, 0, 0, Make(2, 1, {0x0000FF, 0xEEEEEE}));
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{0x0000F0, 0xFFFFFF}));
}

TEST(StretchDraw, NearestPixelDuplicatesAndPicksCentres) {
  const TBitmap src = Make(2, 2, {1, 2, 3, 4});
  TBitmap big(4, 4);
  StretchDraw(big, big.Bounds(), src, smColorOnColor);
  EXPECT_EQ(Pixels(big), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

  const TBitmap row = Make(4, 1, {1, 2, 3, 4});
  TBitmap half(2, 1);
  StretchDraw(half, half.Bounds(), row, smColorOnColor);
  EXPECT_EQ(Pixels(half), (std::vector<uint32_t>{2, 4}));

  TBitmap mirrored(2, 2);
  StretchDraw(mirrored, MakeRect(2, 0, 0, 2), src, smColorOnColor);
  EXPECT_EQ(Pixels(mirrored), (std::vector<uint32_t>{2, 1, 4, 3}));

  // Clipped target rectangle keeps the scale; 8-bit source, 24-bit target.
  TBitmap clipped(3, 2, pf24Bit);
  StretchDraw(clipped, MakeRect(-2, 0, 6, 2), Make(4, 1, {1, 2, 3, 4}, pf8Bit), smColorOnColor);
  EXPECT_EQ(Pixels(clipped), (std::vector<uint32_t>{2, 2, 3, 2, 2, 3}));
}

// Enlargements at the program's ratios and odd ones, mirrored and clipped,
// on both target formats: every target pixel is the source pixel under its
// centre, also in the last pixels of each row, and nothing outside the
// rectangle changes.
TEST(StretchDraw, NearestEnlargementTakesTheSourcePixelUnderEachCentre) {
  struct {
    int32_t SrcW, SrcH, DstW, DstH;
    TRect To;
  } cases[] = {
      {20, 20, 192, 108, {0, 0, 192, 108}},  // the picture box to the output window
      {20, 20, 384, 216, {0, 0, 384, 216}},  // the same at 3840 x 2160
      {7, 3, 61, 9, {0, 0, 61, 9}},          // runs of 8 and 9, an uneven end
      {5, 2, 23, 4, {23, 0, 0, 4}},          // mirrored
      {9, 2, 50, 3, {-17, 0, 71, 3}},        // clipped on both sides
      {3, 1, 101, 1, {0, 0, 101, 1}},        // three long runs
  };
  for (TPixelFormat format : {pf32Bit, pf24Bit})
    for (const auto& c : cases) {
      TBitmap src(c.SrcW, c.SrcH);
      for (int32_t y = 0; y < c.SrcH; ++y)
        for (int32_t x = 0; x < c.SrcW; ++x) src.SetPixel(x, y, uint32_t(0x10000 * y + 37 * x + 1));
      TBitmap dst(c.DstW, c.DstH, format);
      dst.FillRect(dst.Bounds(), 0xABCDEF);
      StretchDraw(dst, c.To, src, smColorOnColor);
      const bool mirrored = c.To.Right < c.To.Left;
      const int64_t left = std::min(c.To.Left, c.To.Right);
      const int64_t width = std::abs(c.To.Right - c.To.Left), height = c.To.Bottom - c.To.Top;
      for (int32_t y = 0; y < c.DstH; ++y)
        for (int32_t x = 0; x < c.DstW; ++x) {
          int64_t j = x - left;
          uint32_t want = 0xABCDEF;
          if (j >= 0 && j < width) {
            if (mirrored) j = width - 1 - j;
            const int64_t sx = (2 * j + 1) * c.SrcW / (2 * width);
            const int64_t sy = (2 * int64_t(y) + 1) * c.SrcH / (2 * height);
            want = src.Pixel(int32_t(sx), int32_t(sy));
          }
          ASSERT_EQ(dst.Pixel(x, y), want)
              << c.DstW << "x" << c.DstH << " at " << x << "," << y << " format " << int(format);
        }
    }
}

TEST(StretchDraw, HalftoneAveragesTheCoveredArea) {
  TBitmap one(1, 1);
  StretchDraw(one, one.Bounds(), Make(2, 2, {0, 200, 100, 100}), smHalftone);
  EXPECT_EQ(one.Pixel(0, 0), 100u);

  // Three source pixels over two: each target covers one and a half.
  TBitmap two(2, 1);
  StretchDraw(two, two.Bounds(), Make(3, 1, {0, 90, 180}), smHalftone);
  EXPECT_EQ(Pixels(two), (std::vector<uint32_t>{30, 150}));

  // Same size: an exact copy.
  const TBitmap src = Make(2, 1, {0x102030, 0x405060});
  TBitmap same(2, 1);
  StretchDraw(same, same.Bounds(), src, smHalftone);
  EXPECT_EQ(Pixels(same), Pixels(src));

  // Enlarging a flat picture stays flat.
  TBitmap up(7, 5);
  StretchDraw(up, up.Bounds(), Make(2, 2, {0x336699, 0x336699, 0x336699, 0x336699}), smHalftone);
  EXPECT_EQ(Pixels(up), std::vector<uint32_t>(35, 0x336699));

  // Strong reduction: a third of a thousand pixels per target. One white
  // pixel (at the end of a target's run, where the last share is taken)
  // adds at most one grey level and nothing to alpha or other channels.
  for (int32_t white : {0, 332, 333, 666, 999}) {
    TBitmap row(1000, 1, pf32Bit);
    std::memset(row.Row(0) + size_t(white) * 4, 0xFF, 3);
    TBitmap three(3, 1, pf32Bit);
    StretchDraw(three, three.Bounds(), row, smHalftone);
    for (int32_t x = 0; x < 3; ++x) {
      const uint8_t* p = three.Row(0) + size_t(x) * 4;
      EXPECT_LE(p[0], 1) << white << " " << x;
      EXPECT_EQ(p[1], p[0]) << white << " " << x;
      EXPECT_EQ(p[2], p[0]) << white << " " << x;
      EXPECT_EQ(p[3], 0) << white << " " << x;
    }
  }
  TBitmap flat(1000, 1, pf32Bit);
  std::memset(flat.Row(0), 0xC8, 4000);
  TBitmap three(3, 1, pf32Bit);
  StretchDraw(three, three.Bounds(), flat, smHalftone);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(three.Row(0)[x * 4 + 3], 0xC8) << x;
  EXPECT_EQ(Pixels(three), std::vector<uint32_t>(3, 0xC8C8C8));
}

// The area average written out target pixel by target pixel: each axis
// gives the source pixels a target pixel covers with shares in 1/65536
// (differences of rounded cumulative positions), and the target takes the
// sum of pixel times both shares. The stretch must give exactly this, also
// at ratios where computing it this way takes quadratic time.
struct TShares {
  int64_t First = 0;
  std::vector<uint64_t> Share;
};

TShares SharesOf(int64_t j, int64_t srcSize, int64_t dstSize) {
  TShares s;
  const int64_t a = j * srcSize, b = (j + 1) * srcSize;
  s.First = a / dstSize;
  auto rounded = [&](int64_t p) { return ((p - a) * 65536 + srcSize / 2) / srcSize; };
  for (int64_t k = s.First; k <= (b - 1) / dstSize; ++k)
    s.Share.push_back(
        uint64_t(rounded(std::min((k + 1) * dstSize, b)) - rounded(std::max(k * dstSize, a))));
  return s;
}

// dst (32-bit) as smHalftone leaves it after stretching the part `sr` of
// the 32-bit `src` over `to`.
void AverageByHand(TBitmap& dst, const TRect& to, const TBitmap& src, const TRect& sr) {
  const int64_t dw = std::abs(int64_t(to.Right) - to.Left);
  const int64_t dh = std::abs(int64_t(to.Bottom) - to.Top);
  const int64_t left = std::min(to.Left, to.Right), top = std::min(to.Top, to.Bottom);
  // Shares of each target column and row inside the rectangle, mirrored
  // where it asks for that.
  std::vector<TShares> columns(size_t(dst.Width())), rows(size_t(dst.Height()));
  for (int32_t x = 0; x < dst.Width(); ++x) {
    const int64_t i = x - left;
    if (i >= 0 && i < dw)
      columns[size_t(x)] = SharesOf(to.Right < to.Left ? dw - 1 - i : i, sr.Width(), dw);
  }
  for (int32_t y = 0; y < dst.Height(); ++y) {
    const int64_t j = y - top;
    if (j >= 0 && j < dh)
      rows[size_t(y)] = SharesOf(to.Bottom < to.Top ? dh - 1 - j : j, sr.Height(), dh);
  }
  for (int32_t y = 0; y < dst.Height(); ++y)
    for (int32_t x = 0; x < dst.Width(); ++x) {
      const TShares& sx = columns[size_t(x)];
      const TShares& sy = rows[size_t(y)];
      if (sx.Share.empty() || sy.Share.empty()) continue;
      uint64_t acc[4] = {0, 0, 0, 0};
      for (size_t r = 0; r < sy.Share.size(); ++r) {
        const uint8_t* p =
            src.Row(sr.Top + int32_t(sy.First + int64_t(r))) + size_t(sr.Left + sx.First) * 4;
        for (size_t k = 0; k < sx.Share.size(); ++k, p += 4)
          for (int c = 0; c < 4; ++c) acc[c] += p[c] * sx.Share[k] * sy.Share[r];
      }
      for (int c = 0; c < 4; ++c)
        dst.Row(y)[size_t(x) * 4 + size_t(c)] = uint8_t((acc[c] + (uint64_t(1) << 31)) >> 32);
    }
}

TEST(StretchDraw, HalftoneAtExtremeRatiosEqualsTheAreaSum) {
  struct {
    int32_t SrcW, SrcH;
    TRect From;  // part of the source; {} for all of it
    int32_t DstW, DstH;
    TRect To;
  } cases[] = {
      {1, 1000, {}, 1000, 1, {0, 0, 1000, 1}},         // a column laid down as a row
      {1000, 1, {}, 1, 1000, {0, 0, 1, 1000}},         // and back
      {3, 1000, {}, 1000, 2, {1000, 2, 0, 0}},         // mirrored both ways
      {700, 5, {}, 3, 7, {0, 0, 3, 7}},                // strong reduction, slight enlargement
      {37, 23, {}, 40, 100, {-5, 3, 60, 140}},         // clipped on both sides of a row
      {37, 23, {2, 1, 30, 20}, 16, 9, {4, 8, -4, 1}},  // part of the source, mirrored, clipped
  };
  uint32_t seed = 12345;
  for (const auto& c : cases) {
    TBitmap src(c.SrcW, c.SrcH, pf32Bit);
    for (int32_t y = 0; y < c.SrcH; ++y)
      for (int32_t x = 0; x < c.SrcW * 4; ++x) {
        seed = seed * 1103515245u + 12345u;
        src.Row(y)[x] = uint8_t(seed >> 24);
      }
    const TRect from = c.From.IsEmpty() ? src.Bounds() : c.From;
    TBitmap got(c.DstW, c.DstH, pf32Bit), want(c.DstW, c.DstH, pf32Bit);
    StretchDraw(got, c.To, src, from, smHalftone);
    AverageByHand(want, c.To, src, from);
    int mismatches = 0;
    for (int32_t y = 0; y < c.DstH; ++y)
      mismatches += std::memcmp(got.Row(y), want.Row(y), size_t(c.DstW) * 4) != 0;
    EXPECT_EQ(mismatches, 0) << c.SrcW << "x" << c.SrcH << " -> " << c.DstW << "x" << c.DstH;
  }
}

TEST(DrawTransparent, LeavesTheKeyColourUntouched) {
  TBitmap dst = Make(3, 1, {7, 7, 7});
  DrawTransparent(dst, 1, 0, Make(2, 1, {0x00FF00, 0x123456}, pf24Bit), 0x00FF00);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{7, 7, 0x123456}));
}

TEST(Mask, ConvertAndDrawThroughIt) {
  TBitmap mask = Make(3, 1, {0xFFFFFF, 5, 0xFFFFFF}, pf24Bit);
  ConvertToMask(mask, 5);
  EXPECT_EQ(mask.PixelFormat(), pf8Bit);
  EXPECT_EQ(Pixels(mask), (std::vector<uint32_t>{0, 0xFFFFFF, 0}));
  mask.SetPixelFormat(pf24Bit);
  EXPECT_EQ(Pixels(mask), (std::vector<uint32_t>{0, 0xFFFFFF, 0}));

  // White keeps the target, black copies the picture; past the mask: black.
  TBitmap dst = Make(4, 1, {9, 9, 9, 9});
  DrawMasked(dst, 0, 0, Make(4, 1, {1, 2, 3, 4}), mask);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{1, 9, 3, 4}));
}

// Drawing that leaves a pixel's colour alone leaves its bytes alone too:
// an 8-bit pixel whose index has no palette entry (it shows black) must not
// come back as the index of the black entry. Pixels that do change take
// the nearest entry.
TEST(EightBitTargets, PixelsLeftAloneKeepTheirIndex) {
  const TBitmap red = Make(1, 1, {0x0000FF});
  const TBitmap white = Make(1, 1, {0xFFFFFF}, pf24Bit);
  const TBitmap black = Make(1, 1, {0x000000}, pf24Bit);
  const struct {
    const char* Name;
    void (*Run)(TBitmap& dst, const TBitmap& red, const TBitmap& white, const TBitmap& black);
    uint8_t Want;
  } cases[] = {
      {"transparent key",
       [](TBitmap& d, const TBitmap& r, const TBitmap&, const TBitmap&) {
         DrawTransparent(d, 0, 0, r, 0x0000FF);
       },
       5},
      {"transparent other",
       [](TBitmap& d, const TBitmap& r, const TBitmap&, const TBitmap&) {
         DrawTransparent(d, 0, 0, r, 0x00FF00);
       },
       1},
      {"white mask",
       [](TBitmap& d, const TBitmap& r, const TBitmap& w, const TBitmap&) {
         DrawMasked(d, 0, 0, r, w);
       },
       5},
      {"black mask",
       [](TBitmap& d, const TBitmap& r, const TBitmap&, const TBitmap& b) {
         DrawMasked(d, 0, 0, r, b);
       },
       1},
      {"alpha 0",
       [](TBitmap& d, const TBitmap& r, const TBitmap&, const TBitmap&) {
         AlphaBlend(d, 0, 0, 1, 1, r, 0, 0, 1, 1, 0, false);
       },
       5},
      {"per-pixel alpha 0",
       [](TBitmap& d, const TBitmap& r, const TBitmap&, const TBitmap&) {
         AlphaBlend(d, 0, 0, 2, 2, r, 0, 0, 1, 1, 0, true);
       },
       5},
      {"alpha 255",
       [](TBitmap& d, const TBitmap& r, const TBitmap&, const TBitmap&) {
         AlphaBlend(d, 0, 0, 1, 1, r, 0, 0, 1, 1, 255, false);
       },
       1},
      {"and white",
       [](TBitmap& d, const TBitmap&, const TBitmap& w, const TBitmap&) {
         BitBlt(d, 0, 0, 1, 1, w, 0, 0, ropAnd);
       },
       5},
  };
  for (const auto& c : cases) {
    TBitmap dst(1, 1, pf8Bit);
    dst.SetPalette({0x000000, 0x0000FF});
    dst.Row(0)[0] = 5;
    c.Run(dst, red, white, black);
    EXPECT_EQ(dst.Row(0)[0], c.Want) << c.Name;
  }
}

TEST(AlphaBlend, ConstantAndPerPixelAlpha) {
  auto pixel = [](uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    TBitmap p(1, 1, pf32Bit);
    uint8_t* q = p.Row(0);
    q[0] = b, q[1] = g, q[2] = r, q[3] = a;
    return p;
  };
  struct {
    uint8_t Src, SrcAlpha, Dst, Constant;
    bool PerPixel;
    uint8_t Want;
  } cases[] = {
      {255, 0, 0, 128, false, 128},     // half of white over black
      {200, 0, 100, 255, false, 200},   // opaque constant: the source
      {200, 0, 100, 0, false, 100},     // transparent: the target
      {100, 128, 200, 255, true, 200},  // 100 + 200 * 127 / 255
      {90, 255, 200, 255, true, 90},    // opaque pixel
      {90, 0, 200, 255, true, 255},     // alpha 0 adds, saturating
      {100, 255, 200, 128, true, 150},  // 50 + 200 * 127 / 255
  };
  for (const auto& c : cases) {
    TBitmap dst = pixel(c.Dst, c.Dst, c.Dst, 0);
    AlphaBlend(dst, 0, 0, 1, 1, pixel(c.Src, c.Src, c.Src, c.SrcAlpha), 0, 0, 1, 1, c.Constant,
               c.PerPixel);
    EXPECT_EQ(dst.Row(0)[0], c.Want)
        << int(c.Src) << "/" << int(c.SrcAlpha) << " over " << int(c.Dst);
  }
  // Stretched and clipped; a 24-bit target.
  TBitmap dst(3, 3, pf24Bit);
  AlphaBlend(dst, 1, 1, 4, 4, pixel(255, 255, 255, 255), 0, 0, 1, 1, 255, true);
  EXPECT_EQ(Pixels(dst),
            (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF}));
}

// A row blended whole (four or sixteen pixels at a time, with the shortcuts
// for groups that are all transparent or all opaque) gives the bytes of
// each pixel blended alone.
TEST(AlphaBlend, WholeRowsGiveThePixelsBlendedOneByOne) {
  const std::vector<uint32_t> groupsOfFour = {
      0,          0,          0,          0,           // all zero: the target stays
      0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFF0A0B0C,  // all opaque
      0xFF102030, 0,          0x80404040, 0x00203040,  // mixed
      0x00000001, 0,          0,          0,           // one byte set
      0x7F102030, 0xFF000000,                          // the tail of two
  };
  // Groups of sixteen: zero and opaque pixels interleaved (one masked
  // store), the same with one half-transparent pixel or one coloured pixel
  // of alpha 0 among them, all zero, and a tail.
  std::vector<uint32_t> groupsOfSixteen;
  for (int group = 0; group < 4; ++group)
    for (int i = 0; i < 16; ++i) {
      uint32_t p = (i % 3 == 0) ? 0 : 0xFF000000u | uint32_t(0x10203 * (i + 1));
      if (group == 1 && i == 9) p = 0x80404040;
      if (group == 2 && i == 15) p = 0x00102030;
      if (group == 3) p = 0;
      groupsOfSixteen.push_back(p);
    }
  for (uint32_t p : {0xFF0A0B0Cu, 0u, 0x40FFFFFFu}) groupsOfSixteen.push_back(p);
  for (const auto& source : {groupsOfFour, groupsOfSixteen}) {
    const int n = int(source.size());
    TBitmap src(n, 1, pf32Bit);
    std::memcpy(src.Row(0), source.data(), source.size() * 4);
    for (uint32_t constant : {255u, 128u}) {
      TBitmap row(n, 1, pf32Bit);
      for (int x = 0; x < n; ++x) row.SetPixel(x, 0, 0x506070u + uint32_t(x));
      TBitmap single = row;
      AlphaBlend(row, 0, 0, n, 1, src, 0, 0, n, 1, uint8_t(constant), true);
      for (int x = 0; x < n; ++x)
        AlphaBlend(single, x, 0, 1, 1, src, x, 0, 1, 1, uint8_t(constant), true);
      for (int x = 0; x < n * 4; ++x)
        EXPECT_EQ(row.Row(0)[x], single.Row(0)[x])
            << "byte " << x << " of " << n << ", constant " << constant;
    }
  }
}

TEST(GradientFill, RunsBetweenTheTwoColours) {
  TBitmap h(4, 1);
  GradientFill(h, h.Bounds(), 0x000000, 0x0000FF, true);
  EXPECT_EQ(Pixels(h), (std::vector<uint32_t>{0, 63, 127, 191}));
  TBitmap v(1, 2, pf24Bit);
  GradientFill(v, MakeRect(0, -2, 1, 2), 0xFF0000, 0x000000, false);
  EXPECT_EQ(Pixels(v), (std::vector<uint32_t>{0x800000, 0x400000}));
}

// A rectangle wider than the 32-bit range: the visible pixels take their
// share of the whole width, 255 * (2^31 + i) / n.
TEST(GradientFill, RectanglesWiderThanTheIntegerRange) {
  const struct {
    TRect Rect;
    bool Horizontal;
    uint32_t Want;
  } cases[] = {
      {{INT32_MIN, 0, 8, 8}, true, 0xFEFEFE},  // n = 2^31 + 8
      {{0, INT32_MIN, 4, 8}, false, 0xFEFEFE},
      {{INT32_MIN, 0, INT32_MAX, 8}, true, 0x7F7F7F},  // n = 2^32 - 1
  };
  for (const auto& c : cases) {
    TBitmap b(4, 8);
    GradientFill(b, c.Rect, 0x000000, 0xFFFFFF, c.Horizontal);
    EXPECT_EQ(Pixels(b), std::vector<uint32_t>(32, c.Want)) << c.Rect.Left << "," << c.Rect.Top;
  }
}

TEST(RotateQuarterClockwise, SwapsSidesInEveryFormat) {
  for (TPixelFormat f : {pf8Bit, pf24Bit, pf32Bit}) {
    TBitmap b = Make(3, 2, {1, 2, 3, 4, 5, 6}, f);
    RotateQuarterClockwise(b);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 3);
    EXPECT_EQ(b.PixelFormat(), f);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{4, 1, 5, 2, 6, 3}));
  }
}

TEST(TurnQuarters, EachCountIsThatManySingleTurns) {
  for (TPixelFormat f : {pf8Bit, pf24Bit, pf32Bit}) {
    const TBitmap b = Make(3, 2, {1, 2, 3, 4, 5, 6}, f);
    TBitmap step = b;
    for (int turns = 0; turns < 5; ++turns) {
      TBitmap out(1, 1);
      ASSERT_TRUE(TurnQuarters(b, out, turns));
      EXPECT_EQ(out.PixelFormat(), f);
      ASSERT_EQ(out.Width(), step.Width()) << turns;
      EXPECT_EQ(Pixels(out), Pixels(step)) << f << " " << turns;
      RotateQuarterClockwise(step);
    }
    TBitmap self = b;
    ASSERT_TRUE(TurnQuarters(self, self, 2));
    EXPECT_EQ(Pixels(self), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
  }
}

}  // namespace

// A keyed picture drawn straight from its pixels gives the very bytes the
// blend of the picture it stands for gives: every width around the vector
// steps, both source formats, and positions the target clips on each side.
TEST(AlphaBlend, KeyedPicturesGiveTheBytesOfThePictureTheyStandFor) {
  const uint32_t key = 0x00336699;  // 0x00BBGGRR
  const uint32_t keyWord = 0x00996633;
  uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (const TPixelFormat format : {pf24Bit, pf32Bit})
    for (int32_t w = 1; w <= 41; w += (w < 20 ? 1 : 7)) {
      TBitmap source(w, 3, pf24Bit);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x) source.SetPixel(x, y, next() % 3 == 0 ? key : next());
      source.SetPixelFormat(format);
      TBitmap keyed;
      keyed.ShareKeyed(source, keyWord);
      ASSERT_TRUE(keyed.Keyed());
      const TBitmap plain(keyed);
      const int32_t positions[][2] = {{0, 0}, {2, 1}, {-3, -1}, {30, 4}, {-w, 0}, {60, 0}};
      for (const auto& at : positions) {
        SCOPED_TRACE(testing::Message() << "format " << int(format) << " width " << w << " at "
                                        << at[0] << "," << at[1]);
        TBitmap drawn(48, 6, pf32Bit), blended(48, 6, pf32Bit);
        for (int32_t y = 0; y < 6; ++y)
          for (int32_t x = 0; x < 48; ++x) {
            const uint32_t c = next();
            drawn.SetPixel(x, y, c);
            blended.SetPixel(x, y, c);
          }
        std::memset(drawn.Row(5), 0x7F, size_t(drawn.Stride()));  // alpha bytes too
        std::memset(blended.Row(5), 0x7F, size_t(blended.Stride()));
        AlphaBlend(drawn, at[0], at[1], w, 3, keyed, 0, 0, w, 3, 255, true);
        AlphaBlend(blended, at[0], at[1], w, 3, plain, 0, 0, w, 3, 255, true);
        ASSERT_EQ(std::memcmp(drawn.Bits(), blended.Bits(), size_t(drawn.Stride()) * 6), 0);
      }
    }
}
