#include "elements/imaging/img_alpha_bmp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstring>

#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "platform/pixels/raster.h"
#include "tests/elements/imaging/test_pictures.h"

namespace {

using testpic::Sink;

// Per channel (alpha too), with ca the constant alpha and Div255 dividing
// by 255 rounding to nearest:
//   per-pixel:  D := min(Div255(S*ca) + Div255(D*(255 - Div255(Sa*ca))), 255)
//   otherwise:  D := Div255(S*ca + D*(255 - ca))
uint32_t Div255(uint32_t v) { return (v * 2 + 255) / 510; }
uint8_t BlendByte(uint32_t s, uint32_t d, uint32_t sa, uint32_t ca, bool perPixel) {
  if (!perPixel) return uint8_t(Div255(s * ca + d * (255 - ca)));
  return uint8_t(std::min<uint32_t>(Div255(s * ca) + Div255(d * (255 - Div255(sa * ca))), 255));
}

// The 1:1 blend of a 32-bit picture (the vectorised path on a 32-bit
// target, the general one on a 24-bit target) gives the rule's bytes,
// clipped at every edge, with and without per-pixel alpha.
TEST(AlphaBlend, OneToOneFollowsTheRule) {
  struct Place {
    int x, y;
  };
  const Place places[] = {{0, 0}, {3, 2}, {-5, -1}, {30, 20}, {-40, 0}, {36, 7}};
  for (const TPixelFormat target : {pf32Bit, pf24Bit}) {
    const int bpp = target / 8;
    for (const bool perPixel : {true, false}) {
      for (const int alpha : {255, 128, 0, 17}) {
        for (const Place p : places) {
          SCOPED_TRACE(testing::Message() << "format " << int(target) << " per-pixel " << perPixel
                                          << " alpha " << alpha << " at " << p.x << "," << p.y);
          const TBitmap src = testpic::Noise(11, 9, pf32Bit, uint32_t(alpha + p.x));
          const TBitmap base = testpic::Noise(37, 23, target, 99);
          TBitmap want = base, got = base;
          for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x) {
              if (p.x + x < 0 || p.x + x >= 37 || p.y + y < 0 || p.y + y >= 23) continue;
              const uint8_t* s = src.Row(y) + 4 * x;
              uint8_t* d = want.Row(p.y + y) + bpp * (p.x + x);
              for (int c = 0; c < bpp; ++c) d[c] = BlendByte(s[c], d[c], s[3], alpha, perPixel);
            }
          AlphaBlend(got, p.x, p.y, 11, 9, src, 0, 0, 11, 9, uint8_t(alpha), perPixel);
          ASSERT_TRUE(testpic::SamePixels(got, want));
        }
      }
    }
  }
}

class AlphaBmp : public testing::Test {
 protected:
  void SetUp() override {
    EnableDispatch();
    Connect<&Sink::Take>(draw_.OnDraw, &sink_);
    Connect<&testpic::Answer::Give>(draw_.BitmapPin, &picture_);
    Connect<&TQVImg_AlphaBmp::Draw>(in_, &draw_);
  }
  // Through a link, so that the value passed on at the end goes out.
  void Draw(TData& v) { FireEvent(in_, v); }
  void TearDown() override { DisableDispatch(); }

  TQVImg_AlphaBmp draw_;
  TLink in_;
  Sink sink_;
  testpic::Answer picture_;
};

TEST_F(AlphaBmp, BlendsPremultipliedPictureOntoTheTargetBitmap) {
  // Opaque, half and fully transparent pixels of a premultiplied picture.
  TBitmap pic(3, 1, pf32Bit);
  const uint8_t px[12] = {10, 20, 30, 255, 40, 40, 40, 128, 0, 0, 0, 0};
  std::memcpy(pic.Row(0), px, 12);
  MakeBitmap(picture_.Value, &pic);
  TBitmap target = testpic::Uniform(8, 4, 0x00C8C8C8, pf32Bit);
  TBitmap want = target;
  AlphaBlend(want, 2, 1, 3, 1, pic, 0, 0, 3, 1, 255, true);

  draw_.Alpha = 255;
  draw_.PerPixelAlpha = true;
  draw_.X = 2;
  draw_.Y = 1;
  TData v;
  MakeBitmap(v, &target);
  Draw(v);
  EXPECT_TRUE(testpic::SamePixels(target, want));
  EXPECT_EQ(target.Pixel(2, 1), 0x000A141Eu);  // opaque: the picture's colour
  EXPECT_EQ(target.Pixel(4, 1), 0x00C8C8C8u);  // transparent: untouched
  EXPECT_EQ(sink_.Calls, 1);
  EXPECT_EQ(sink_.Last, &target);  // the incoming value goes on
}

TEST_F(AlphaBmp, PictureOfAnotherFormatIsBlendedAs32Bits) {
  TBitmap pic = testpic::Noise(5, 4, pf24Bit);
  MakeBitmap(picture_.Value, &pic);
  TBitmap target = testpic::Noise(9, 9, pf32Bit, 5);
  TBitmap want = target;
  TBitmap pic32 = pic;
  pic32.SetPixelFormat(pf32Bit);
  AlphaBlend(want, 1, 1, 5, 4, pic32, 0, 0, 5, 4, 100, false);
  draw_.Alpha = 100;
  draw_.X = 1;
  draw_.Y = 1;
  TData v;
  MakeBitmap(v, &target);
  Draw(v);
  EXPECT_TRUE(testpic::SamePixels(target, want));
  EXPECT_EQ(pic.PixelFormat(), pf24Bit);
}

// A keyed picture (the keying's result without a shadow) is drawn as the
// picture it stands for, whatever the opacity, the alpha switch and the
// target's format; drawn straight from its pixels or made first.
TEST_F(AlphaBmp, KeyedPicturesAreDrawnAsThePictureTheyStandFor) {
  TBitmap source = testpic::Noise(23, 7, pf24Bit);
  for (int x = 0; x < 23; x += 2) source.SetPixel(x, x % 7, 0x00112233);
  TBitmap keyed;
  keyed.ShareKeyed(source, 0x00332211);
  const TBitmap plain(keyed);
  MakeBitmap(picture_.Value, &keyed);
  struct TCase {
    uint8_t Alpha;
    bool PerPixel;
    TPixelFormat Target;
  };
  for (const TCase c : {TCase{255, true, pf32Bit}, TCase{255, true, pf24Bit},
                        TCase{128, true, pf32Bit}, TCase{255, false, pf32Bit}}) {
    SCOPED_TRACE(testing::Message() << int(c.Alpha) << " " << c.PerPixel << " " << int(c.Target));
    TBitmap target = testpic::Noise(30, 12, c.Target, 3);
    TBitmap want = target;
    AlphaBlend(want, -2, 3, 23, 7, plain, 0, 0, 23, 7, c.Alpha, c.PerPixel);
    draw_.Alpha = c.Alpha;
    draw_.PerPixelAlpha = c.PerPixel;
    draw_.X = -2;
    draw_.Y = 3;
    TData v;
    MakeBitmap(v, &target);
    Draw(v);
    EXPECT_TRUE(testpic::SamePixels(target, want));
    EXPECT_TRUE(keyed.Keyed()) << "drawing does not make the picture";
  }
}

TEST_F(AlphaBmp, BlendsOntoAWindowSurfaceByHandle) {
  TSurfaceWidget window;
  window.resize(10, 8);
  window.show();
  QApplication::processEvents();
  ASSERT_TRUE(WithSurface(window.Handle(), [](TBitmap& s) { s.FillRect(s.Bounds(), 0x404040); }));
  TBitmap pic(2, 1, pf32Bit);
  const uint8_t px[8] = {0, 0, 200, 255, 0, 0, 0, 0};  // opaque red, then transparent
  std::memcpy(pic.Row(0), px, 8);
  MakeBitmap(picture_.Value, &pic);
  draw_.SetDrawSource(1);
  draw_.Alpha = 255;
  draw_.PerPixelAlpha = true;
  draw_.X = 3;
  draw_.Y = 2;
  TData v = IntegerValue(window.Handle());
  Draw(v);
  EXPECT_EQ(WindowPixel(window.Handle(), 3, 2), 0x0000C8u);
  EXPECT_EQ(WindowPixel(window.Handle(), 4, 2), 0x404040u);
  EXPECT_EQ(sink_.Calls, 1);
}

TEST_F(AlphaBmp, NoTargetStopsButNoPictureStillPassesOn) {
  TData v;
  Draw(v);  // no target bitmap
  EXPECT_EQ(sink_.Calls, 0);
  TBitmap target(4, 4);
  MakeBitmap(v, &target);
  Draw(v);  // target, but the pin answers no picture
  EXPECT_EQ(sink_.Calls, 1);
}

}  // namespace
