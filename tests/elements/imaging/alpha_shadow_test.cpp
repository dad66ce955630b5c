#include "elements/imaging/alpha_shadow.h"

#include <gtest/gtest.h>

#include "tests/elements/imaging/plain_filters.h"
#include "tests/elements/imaging/test_pictures.h"

namespace {

class AlphaShadow : public testing::Test {
 protected:
  // gtest calls TearDown even after a failed ASSERT leaves the body early, so dispatch does not
  // stay enabled for the next test.
  void SetUp() override { EnableDispatch(); }
  void TearDown() override { DisableDispatch(); }
};

// A noisy picture on a key-coloured frame and with key-coloured holes.
TBitmap Framed(int w, int h, uint32_t key, TPixelFormat f = pf24Bit) {
  TBitmap b = testpic::Noise(w, h, f, uint32_t(w * 3 + h));
  // The frame is two pixels wide, so a picture with a side of four or less is all key colour.
  // Further in, (2, 10) becomes a hole because 14 + 30 = 44 divides by 11.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2 || (x * 7 + y * 3) % 11 == 0)
        b.SetPixel(x, y, key);
  return b;
}

TEST_F(AlphaShadow, MatchesTheStepByStepVersion) {
  struct Case {
    int w, h, dx, dy;
    double blur;
    int opacity;
    TPixelFormat f;
  };
  const Case cases[] = {{1, 1, 0, 0, 5, 255, pf24Bit},
                        {2, 3, 1, 1, 2, 200, pf24Bit},
                        {40, 30, 4, 5, 5, 255, pf24Bit},
                        {40, 30, -3, 2, 3, 128, pf32Bit},
                        {257, 5, 2, -1, 1.5, 90, pf24Bit},
                        {30, 20, 5, 5, 0, 255, pf32Bit},
                        {30, 20, 50, 0, 4, 255, pf24Bit},
                        {33, 17, 0, 0, -2, 77, pf24Bit},
                        // Without a shadow, rows four or sixteen pixels a step and their
                        // tails.
                        {5, 3, 0, 0, 0, 255, pf24Bit},
                        {7, 3, 0, 0, 0, 255, pf24Bit},
                        {37, 6, 0, 0, 0, 200, pf24Bit},
                        {53, 4, 0, 0, 0, 255, pf24Bit}};
  const uint32_t key = 0xFFFFFF;
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.w << "x" << c.h << " at " << c.dx << "," << c.dy << " blur " << c.blur);
    TBitmap src = Framed(c.w, c.h, key, c.f);
    TQVAlphaShadow shadow;
    shadow.X = c.dx;
    shadow.Y = c.dy;
    shadow.Color = key;
    shadow.Blur = c.blur;
    shadow.Opacity = c.opacity;
    TData v;
    MakeBitmap(v, &src);
    shadow.Make(v);
    ASSERT_NE(shadow.ResultBitmap(), nullptr);
    ASSERT_TRUE(testpic::SamePixels(*shadow.ResultBitmap(),
                                    plain::AlphaShadow(src, c.dx, c.dy, key, c.blur, c.opacity)));
  }
}

TEST_F(AlphaShadow, WithoutBlurTheFrameIsTransparentAndThePictureOpaque) {
  const TBitmap src = Framed(12, 9, 0xFFFFFF);
  // Both opacities must give the same pixels: key pixels stay clear despite the offset of 3, and
  // picture pixels keep alpha 255 even at opacity 0.
  for (const int opacity : {255, 0}) {
    TQVAlphaShadow shadow;
    shadow.Color = 0xFFFFFF;
    shadow.Opacity = opacity;
    shadow.X = 3;
    TData v;
    // The bitmap is const and serves both passes as source and as expectation, so this relies on
    // Make only reading it.
    MakeBitmap(v, const_cast<TBitmap*>(&src));
    shadow.Make(v);
    const TBitmap& r = *shadow.ResultBitmap();
    ASSERT_EQ(r.PixelFormat(), pf32Bit);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 12; ++x) {
        const uint8_t* p = r.Row(y) + x * 4;
        if (src.Pixel(x, y) == 0xFFFFFF) {
          // The OR is zero only when all four bytes are, so leftover colour under a zero alpha
          // fails as well.
          EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
        } else {
          EXPECT_EQ(p[3], 255);
          EXPECT_EQ(r.Pixel(x, y), src.Pixel(x, y));
        }
      }
  }
}

// The moving pictures turn through every angle, and the result and the
// work picture follow the turned picture's box: with a shadow their blocks
// settle at the largest box instead of being freed and made again as the
// box shrinks and grows, and every result stays the plain one.
TEST_F(AlphaShadow, BlocksSettleAtTheLargestTurnedBox) {
  const int sizes[][2] = {{40, 30}, {48, 44}, {50, 50}, {44, 48}, {30, 40}, {26, 25}};
  const uint32_t key = 0xFFFFFF;
  for (const double blur : {0.0, 3.0}) {
    SCOPED_TRACE(testing::Message() << "blur " << blur);
    TQVAlphaShadow shadow;
    shadow.X = 2;
    shadow.Y = 1;
    shadow.Color = key;
    shadow.Blur = blur;
    shadow.Opacity = 200;
    for (int round = 0; round < 2; ++round)
      for (const auto& wh : sizes) {
        SCOPED_TRACE(testing::Message() << wh[0] << "x" << wh[1] << " round " << round);
        TBitmap src = Framed(wh[0], wh[1], key);
        TData v;
        MakeBitmap(v, &src);
        shadow.Make(v);
        // Without a shadow no block is made at all: the result is the
        // source read through its key until a reader needs it made.
        TData answer;
        shadow.Result(answer);
        ASSERT_NE(BitmapAsHanded(answer), nullptr);
        EXPECT_EQ(BitmapAsHanded(answer)->Keyed(), blur == 0);
        ASSERT_NE(shadow.ResultBitmap(), nullptr);
        ASSERT_TRUE(testpic::SamePixels(*shadow.ResultBitmap(),
                                        plain::AlphaShadow(src, 2, 1, key, blur, 200)));
        if (round == 1 && blur != 0)
          EXPECT_EQ(shadow.ResultBitmap()->BlockBytes(), size_t(50 * 50 * 4));
      }
  }
}

// Without a shadow the result shares the source's pixels; whoever reads it
// as a plain bitmap (the fired value, the data output) gets the 32-bit
// picture, and a source changed afterwards does not change the result.
TEST_F(AlphaShadow, ResultSharingTheSourceReadsAsThePlainOne) {
  const uint32_t key = 0xFFFFFF;
  TBitmap src = Framed(12, 9, key);
  const TBitmap want = plain::AlphaShadow(src, 0, 0, key, 0, 255);
  TQVAlphaShadow shadow;
  shadow.Color = key;
  testpic::Sink sink;
  Connect<&testpic::Sink::Take>(shadow.OnResult, &sink);
  TData v;
  MakeBitmap(v, &src);
  shadow.Make(v);
  src.FillRect(src.Bounds(), 0x00123456);
  ASSERT_NE(sink.Last, nullptr);
  EXPECT_FALSE(sink.Last->Keyed());
  EXPECT_TRUE(testpic::SamePixels(*sink.Last, want));
  TData answer;
  shadow.Result(answer);
  EXPECT_TRUE(testpic::SamePixels(*BitmapOf(answer), want));
}

TEST_F(AlphaShadow, ResultOutputIsEmptyUntilTheFirstPicture) {
  TQVAlphaShadow shadow;
  testpic::Sink sink;
  Connect<&testpic::Sink::Take>(shadow.OnResult, &sink);
  TData r;
  shadow.Result(r);
  EXPECT_EQ(r.Kind, dtEmpty);
  TData v;
  // An empty value carries no picture, so Make must not fire.
  shadow.Make(v);
  EXPECT_EQ(sink.Calls, 0);
  TBitmap src = Framed(10, 10, 0);
  MakeBitmap(v, &src);
  shadow.Make(v);
  EXPECT_EQ(sink.Calls, 1);
  shadow.Result(r);
  // Compares addresses: the output hands out the filter's own bitmap, not a copy.
  EXPECT_EQ(BitmapOf(r), shadow.ResultBitmap());
}

}  // namespace
