#include "elements/imaging/img_rotate.h"

#include <gtest/gtest.h>

#include "elements/imaging/reuse.h"
#include "tests/elements/imaging/plain_filters.h"
#include "tests/elements/imaging/test_pictures.h"

namespace {

using testpic::Sink;

class Rotate : public testing::Test {
 protected:
  void SetUp() override { EnableDispatch(); }
  void TearDown() override { DisableDispatch(); }

  // Rotates a copy of src by `angle` with background bg; returns the result.
  TBitmap Turn(const TBitmap& src, double angle, uint32_t bg = 0x00FF8040) {
    TBitmap copy = src;
    rotate_.Angle = angle;
    rotate_.Background = bg;
    TData v;
    MakeBitmap(v, &copy);
    rotate_.Rotate(v);
    return rotate_.ResultBitmap();
  }

  TQVImg_Rotate rotate_;
};

TEST_F(Rotate, MatchesThePlainRotation) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {2, 3}, {257, 5}, {100, 100}, {200, 100}, {31, 64}};
  const double angles[] = {0.3, 30, 45, 89.4, 90, 91, 135, 180, 200.7, 270, 300, 359.6};
  for (const Size s : sizes) {
    const TBitmap src = testpic::Noise(s.w, s.h, pf24Bit, uint32_t(s.w * 7 + s.h));
    for (const double a : angles) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " angle " << a);
      ASSERT_TRUE(testpic::SamePixels(Turn(src, a), plain::Rotate(src, a, 0x00FF8040)));
    }
  }
}

TEST_F(Rotate, SizesOfTheGeneralRotation) {
  struct Case {
    int w, h;
    double angle;
    int rw, rh;
  };
  const Case cases[] = {{100, 100, 45, 142, 143}, {200, 100, 30, 223, 189}};
  for (const Case c : cases) {
    const TBitmap r = Turn(testpic::Noise(c.w, c.h), c.angle, 0x000000FF);
    EXPECT_EQ(r.Width(), c.rw);
    EXPECT_EQ(r.Height(), c.rh);
    if (c.angle == 45) {
      for (auto [x, y] : {std::pair{0, 0}, {c.rw - 1, 0}, {0, c.rh - 1}, {c.rw - 1, c.rh - 1}})
        EXPECT_EQ(r.Pixel(x, y), 0x000000FFu) << x << "," << y;
    }
  }
}

TEST_F(Rotate, AnglesThatComeToAQuarterTurnTurnExactly) {
  const TBitmap src = testpic::Noise(5, 3);
  const TBitmap quarter = plain::Rotate(src, 90, 0);
  ASSERT_EQ(quarter.Width(), 3);
  ASSERT_EQ(quarter.Height(), 5);
  for (const double a : {90.0, 450.0, -270.0, 89.6, 90.4})
    EXPECT_TRUE(testpic::SamePixels(Turn(src, a), quarter)) << a;
  EXPECT_TRUE(testpic::SamePixels(Turn(src, 180), plain::Rotate(src, 180, 0)));
  EXPECT_TRUE(testpic::SamePixels(Turn(src, -90), plain::Rotate(src, 270, 0)));
  // 359.6 rounds to 360, which is not a quarter turn.
  EXPECT_EQ(Turn(src, 359.6).Height(), plain::Rotate(src, 359.6, 0).Height());
}

// Without reuse the source is converted to 24 bits in place; with it, a
// 32-bit source (the kept stretch) is left as it is and turned from a copy,
// made again when the source changes. Either way the own result may be the
// source.
TEST_F(Rotate, SourceIsLeftIn24BitsAndOwnResultMayBeTheSource) {
  for (const bool reuse : {false, true}) {
    SCOPED_TRACE(reuse ? "reuse" : "no reuse");
    const bool was = ReuseEnabled();
    SetReuseEnabled(reuse);
    TQVImg_Rotate rotate;
    rotate.Angle = 30;
    TBitmap src = testpic::Noise(20, 10, pf32Bit);
    const TBitmap before = src;
    TBitmap before24 = src;
    ASSERT_TRUE(before24.SetPixelFormat(pf24Bit));
    TData v;
    MakeBitmap(v, &src);
    rotate.Rotate(v);
    EXPECT_TRUE(testpic::SamePixels(src, reuse ? before : before24));
    EXPECT_TRUE(testpic::SamePixels(rotate.ResultBitmap(), plain::Rotate(before24, 30, 0)));
    if (reuse) {
      src.SetPixel(3, 3, 0x123456);
      TBitmap changed = src;
      ASSERT_TRUE(changed.SetPixelFormat(pf24Bit));
      MakeBitmap(v, &src);
      rotate.Rotate(v);
      EXPECT_TRUE(testpic::SamePixels(rotate.ResultBitmap(), plain::Rotate(changed, 30, 0)))
          << "a source changed in place is turned again";
    }
    const TBitmap once = rotate.ResultBitmap();
    MakeBitmap(v, const_cast<TBitmap*>(&rotate.ResultBitmap()));
    rotate.Rotate(v);
    EXPECT_TRUE(testpic::SamePixels(rotate.ResultBitmap(), plain::Rotate(once, 30, 0)));
    SetReuseEnabled(was);
  }
}

// Turns of an unchanged source are answered from the kept ones, handed out
// as they are: one a receiver changed is made again, never answered.
TEST_F(Rotate, AKeptTurnChangedByAReceiverIsMadeAgain) {
  const TBitmap src = testpic::Noise(12, 9);
  const TBitmap want = plain::Rotate(src, 30, 0x00FF8040);
  Turn(src, 30);
  Turn(src, 60);
  EXPECT_TRUE(testpic::SamePixels(Turn(src, 30), want)) << "answered from the kept turn";
  const_cast<TBitmap&>(rotate_.ResultBitmap()).SetPixel(4, 4, 0x123456);  // a receiver
  Turn(src, 60);
  EXPECT_TRUE(testpic::SamePixels(Turn(src, 30), want));
}

// A source too large to keep turns for, between turns of a small one: its
// turn must not stay kept under the small source's name.
TEST_F(Rotate, TurnsOfALargeSourceAreNeverAnsweredForAnother) {
  const TBitmap small = testpic::Noise(12, 9, pf24Bit, 1);
  const TBitmap large = testpic::Noise(1200, 1200, pf24Bit, 2);  // over 4 MB
  Turn(small, 60);
  EXPECT_EQ(Turn(large, 30).Width(), 1639);
  EXPECT_TRUE(testpic::SamePixels(Turn(small, 30), plain::Rotate(small, 30, 0x00FF8040)));
}

TEST_F(Rotate, ResultOutputAndNothingForAMissingSource) {
  Sink sink;
  Connect<&Sink::Take>(rotate_.OnResult, &sink);
  TData r;
  rotate_.Result(r);
  ASSERT_NE(BitmapOf(r), nullptr);
  EXPECT_EQ(BitmapOf(r)->Width(), 1);
  EXPECT_EQ(BitmapOf(r)->PixelFormat(), pf24Bit);
  TData v;
  rotate_.Rotate(v);
  EXPECT_EQ(sink.Calls, 0);
}

// An 8-bit source too large for 24 bits (18920 x 18920 is just over 1 GiB
// there; its rotation could not be held either): the source stays as it
// was, nothing is fired and the previous result is kept.
TEST_F(Rotate, SourceThatCannotBeConvertedStaysAsItWas) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "ThreadSanitizer takes seconds over a block this large; one thread only";
#endif
  Sink sink;
  Connect<&Sink::Take>(rotate_.OnResult, &sink);
  TBitmap huge(18920, 18920, pf8Bit);
  ASSERT_FALSE(huge.Empty());
  huge.Row(7)[3] = 200;
  for (double angle : {90.0, 30.0}) {
    rotate_.Angle = angle;
    TData v;
    MakeBitmap(v, &huge);
    rotate_.Rotate(v);
    EXPECT_EQ(huge.PixelFormat(), pf8Bit);
    EXPECT_EQ(huge.Width(), 18920);
    EXPECT_EQ(huge.Height(), 18920);
    EXPECT_EQ(huge.Pixel(3, 7), 0xC8C8C8u);
  }
  EXPECT_EQ(sink.Calls, 0);
  EXPECT_EQ(rotate_.ResultBitmap().Width(), 1);
}

TEST_F(Rotate, UnusableAnglesTurnByNothing) {
  const TBitmap src = testpic::Noise(6, 4);
  for (const double a : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    const TBitmap r = Turn(src, a);
    EXPECT_EQ(r.Width() > 0, true) << a;
  }
  EXPECT_TRUE(testpic::SamePixels(Turn(src, std::numeric_limits<double>::quiet_NaN()), src));
}

}  // namespace
