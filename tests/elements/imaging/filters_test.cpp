#include <gtest/gtest.h>

#include "elements/imaging/glow.h"
#include "elements/imaging/negative.h"
#include "elements/imaging/p_blur.h"
#include "tests/elements/imaging/plain_filters.h"
#include "tests/elements/imaging/test_pictures.h"

namespace {

using testpic::Sink;

class Filters : public testing::Test {
 protected:
  // Dispatch is on for the test body only; gtest runs TearDown even when an ASSERT ends the body
  // early.
  void SetUp() override { EnableDispatch(); }
  void TearDown() override { DisableDispatch(); }
};

TEST_F(Filters, BlurReadsSourceAndRadiusAndFiresA24BitBlur) {
  TQVPBlur blur;
  blur.Radius = 5;
  Sink sink;
  Connect<&Sink::Take>(blur.OnResult, &sink);
  TBitmap src = testpic::Noise(37, 21, pf32Bit);
  TData v;
  MakeBitmap(v, &src);
  blur.Blur(v);
  ASSERT_EQ(sink.Calls, 1);
  TBitmap want;
  plain::GaussianBlur(src, want, 5);
  EXPECT_TRUE(testpic::SamePixels(*sink.Last, want));
  // The fired value must point to the very bitmap that Result returns.
  EXPECT_EQ(sink.Last, blur.Result());

  // Radius from the pin; radius 0 (an emptied box) is an unblurred copy.
  testpic::Answer radius{IntegerValue(0)};
  // The Radius property is still 5, so an unblurred picture proves that the pin takes precedence.
  Connect<&testpic::Answer::Give>(blur.RadiusPin, &radius);
  MakeBitmap(v, &src);
  blur.Blur(v);
  want = src;
  // The source has 32 bits a pixel and the blur hands out 24, so the expected copy is converted
  // before the comparison.
  want.SetPixelFormat(pf24Bit);
  EXPECT_TRUE(testpic::SamePixels(*sink.Last, want));
}

// Every tile is blurred into the same result, its block serving again,
// and each blur is the plain one.
TEST_F(Filters, BlurWritesOverItsResult) {
  TQVPBlur blur;
  blur.Radius = 4;
  const TBitmap* first = nullptr;
  for (const uint32_t seed : {1u, 2u, 3u}) {
    TBitmap src = testpic::Noise(33, 19, pf32Bit, seed);
    TData v;
    MakeBitmap(v, &src);
    blur.Blur(v);
    if (!first) first = blur.Result();
    EXPECT_EQ(blur.Result(), first);
    TBitmap want;
    plain::GaussianBlur(src, want, 4);
    EXPECT_TRUE(testpic::SamePixels(*blur.Result(), want)) << seed;
  }
}

TEST_F(Filters, BlurOfItsOwnResultIsSafe) {
  TQVPBlur blur;
  blur.Radius = 3;
  Sink sink;
  Connect<&Sink::Take>(blur.OnResult, &sink);
  TBitmap src = testpic::Noise(30, 20);
  TData v;
  MakeBitmap(v, &src);
  blur.Blur(v);
  // Copied before the second run, because that run replaces the result it reads from, and the
  // reference needs the untouched input.
  TBitmap once = *blur.Result();
  MakeBitmap(v, const_cast<TBitmap*>(blur.Result()));
  blur.Blur(v);
  TBitmap want;
  plain::GaussianBlur(once, want, 3);
  EXPECT_TRUE(testpic::SamePixels(*blur.Result(), want));
}

TEST_F(Filters, MissingOrEmptySourceDoesNothing) {
  TQVPBlur blur;
  TQVNegative negative;
  TQVGlow glow;
  // One sink serves all three filters, so a single zero count shows that none of them fired.
  Sink sink;
  Connect<&Sink::Take>(blur.OnResult, &sink);
  Connect<&Sink::Take>(negative.OnResult, &sink);
  Connect<&Sink::Take>(glow.OnResult, &sink);
  TBitmap empty;
  // The first pass sends a value without a bitmap, the second a bitmap without pixels.
  for (bool useEmpty : {false, true}) {
    TData v;
    if (useEmpty) MakeBitmap(v, &empty);
    blur.Blur(v);
    negative.Invert(v);
    glow.Glow(v);
  }
  EXPECT_EQ(sink.Calls, 0);
  EXPECT_EQ(blur.Result(), nullptr);
}

TEST_F(Filters, NegativeInvertsEveryChannelIntoTheScreenFormat) {
  TQVNegative negative;
  Sink sink;
  Connect<&Sink::Take>(negative.OnResult, &sink);
  for (TPixelFormat f : {pf24Bit, pf32Bit}) {
    TBitmap src = testpic::Noise(13, 7, f);
    src.SetPixel(0, 0, 0);  // black becomes white
    TData v;
    MakeBitmap(v, &src);
    negative.Invert(v);
    const TBitmap& r = *sink.Last;
    ASSERT_EQ(r.PixelFormat(), pfScreen);
    EXPECT_EQ(r.Pixel(0, 0), 0x00FFFFFFu);
    // The complement also sets the top byte, which the mask removes: 0x102030 gives 0xFFEFDFCF,
    // then 0xEFDFCF.
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(r.Pixel(x, y), ~src.Pixel(x, y) & 0xFFFFFFu);
  }
}

TEST_F(Filters, GlowMatchesThePlainGlow) {
  struct Case {
    int w, h, divisor;
    uint32_t key;
  };
  const Case cases[] = {{1, 1, 1, 0xFFFFFF},
                        {2, 3, 1, 0xFFFFFF},
                        {257, 5, 1, 0x000000},
                        {40, 33, 3, 0xFFFFFF},
                        {9, 8, -2, 0xFFFFFF},
                        {6, 6, 2, 0x102030},
                        // Large enough to be shared by the threads, in bands
                        // not of equal height.
                        {320, 181, 1, 0xFFFFFF},
                        {2000, 11, 2, 0x000000},
                        // Widths around the vector steps' ends.
                        {9, 4, 1, 0x102030},
                        {10, 4, 1, 0xFFFFFF},
                        {17, 3, 1, 0xFFFFFF},
                        {31, 5, 1, 0x000000},
                        {33, 6, 1, 0xFFFFFF}};
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " divisor " << c.divisor);
    TBitmap src = testpic::Noise(c.w, c.h, pf32Bit, uint32_t(c.w + c.h));
    // Some pixels of the key colour, some white and black.
    for (int i = 0; i < c.w * c.h; i += 5) src.SetPixel(i % c.w, i / c.w, c.key);
    src.SetPixel(c.w - 1, c.h - 1, 0);
    TQVGlow glow;
    glow.Divisor = c.divisor;
    glow.KeyColor = c.key;
    TData v;
    MakeBitmap(v, &src);
    glow.Glow(v);
    EXPECT_TRUE(testpic::SamePixels(*glow.Result(), plain::Glow(src, c.divisor, c.key)));
  }
}

TEST_F(Filters, GlowOnWhiteChangesNothingAndOnBlackAddsTheDarkness) {
  TQVGlow glow;
  glow.KeyColor = 0xFFFFFF;
  struct Case {
    uint32_t color;
    int divisor;
    uint32_t want;
  };
  // White is the key (no darkness); black has darkness 255 everywhere.
  const Case cases[] = {{0xFFFFFF, 1, 0xFFFFFF},
                        {0x000000, 1, 0xFFFFFF},
                        {0x000000, 2, 0x808080},
                        {0x000000, 3, 0x555555},
                        {0x000000, 0, 0x000000}};
  for (const Case c : cases) {
    glow.Divisor = c.divisor;
    TBitmap src = testpic::Uniform(7, 6, c.color);
    TData v;
    MakeBitmap(v, &src);
    glow.Glow(v);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(glow.Result()->Pixel(x, y), c.want) << c.divisor;
  }
}

}  // namespace
