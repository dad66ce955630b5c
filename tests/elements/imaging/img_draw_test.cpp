// TQVImg_Bmp and TQVImg_GetPoint on bitmap and window targets.

#include <gtest/gtest.h>

#include <QApplication>

#include "elements/imaging/img_bmp.h"
#include "elements/imaging/img_get_point.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "tests/support/probes.h"

namespace img_draw_test {

using probes::Answer;
using probes::Recorder;

TBitmap Filled(int32_t w, int32_t h, uint32_t color, TPixelFormat f = pf32Bit) {
  TBitmap b(w, h, f);
  b.FillRect(b.Bounds(), color);
  return b;
}

class ImgDraw : public testing::Test {
 protected:
  void SetUp() override {
    EnableDispatch();
    Connect<&TQVImg_Bmp::Draw>(drawIn, &draw);
    Connect<&Answer::Give>(draw.TargetPin, &target);
    Connect<&Answer::Give>(draw.BitmapPin, &picture);
    Connect<&Recorder::Take>(draw.OnDraw, &passed);
  }
  void TearDown() override { DisableDispatch(); }

  // Fires `value` into Draw through a link, as a scheme does.
  void FireDraw(TData value) { FireEvent(drawIn, value); }

  TQVImg_Bmp draw;
  TLink drawIn;
  Answer target, picture;
  Recorder passed;
};

TEST_F(ImgDraw, DrawsOneToOneAndPassesTheValueOn) {
  TBitmap canvas(5, 4);
  TBitmap pic = Filled(2, 2, 0x0000FF, pf24Bit);
  MakeBitmap(target.Value, &canvas);
  MakeBitmap(picture.Value, &pic);
  draw.X = 4;
  draw.Y = 1;
  FireDraw(TextValue("go"));
  EXPECT_EQ(canvas.Pixel(3, 1), 0u);
  EXPECT_EQ(canvas.Pixel(4, 1), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(4, 2), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(4, 3), 0u);
  ASSERT_EQ(passed.Calls, 1);
  EXPECT_EQ(ToText(passed.Last), "go");
}

// No picture, an empty one or no target: nothing drawn, the value still
// passed on.
TEST_F(ImgDraw, WithoutPictureOrTargetTheValueIsStillPassedOn) {
  TBitmap canvas(3, 3), empty;
  MakeBitmap(target.Value, &canvas);
  MakeBitmap(picture.Value, &empty);
  FireDraw(IntegerValue(42));
  picture.Value = TData{};
  picture.Value.Kind = dtNoValue;
  FireDraw(IntegerValue(43));
  MakeBitmap(target.Value, &empty);
  FireDraw(IntegerValue(44));
  EXPECT_EQ(passed.Calls, 3);
  EXPECT_EQ(ToInteger(passed.Last), 44);
  EXPECT_EQ(canvas.Pixel(0, 0), 0u);
}

TEST_F(ImgDraw, TransparentColourLeavesTheTargetAlone) {
  TBitmap canvas = Filled(3, 1, 0x111111);
  TBitmap pic(3, 1, pf24Bit);
  pic.SetPixel(0, 0, 0x00FF00);
  pic.SetPixel(1, 0, 0x222222);
  pic.SetPixel(2, 0, 0x00FF00);
  MakeBitmap(target.Value, &canvas);
  MakeBitmap(picture.Value, &pic);
  draw.Transparent = true;
  draw.TransparentColor = 0x00FF00;
  draw.X = 0;
  draw.Y = 0;
  // X and Y 0 are read from the incoming value: 0, then nothing (0).
  FireDraw(IntegerValue(0));
  EXPECT_EQ(canvas.Pixel(0, 0), 0x111111u);
  EXPECT_EQ(canvas.Pixel(1, 0), 0x222222u);
  EXPECT_EQ(canvas.Pixel(2, 0), 0x111111u);
}

TEST(SmoothFourNeighbours, AveragesInnerPixelsInPlaceAndKeepsTheBorder) {
  TBitmap b(4, 3, pf32Bit);
  const uint8_t values[3][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) b.SetPixel(x, y, values[y][x] * 0x010101u);
  SmoothFourNeighbours(b);
  EXPECT_EQ(b.PixelFormat(), pf24Bit);
  // (1,1): (20 + 100 + 50 + 70) / 4 = 60; (2,1) sees the new left: (30 + 110 + 60 + 80) / 4 = 70.
  EXPECT_EQ(b.Pixel(1, 1), 60u * 0x010101u);
  EXPECT_EQ(b.Pixel(2, 1), 70u * 0x010101u);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(b.Pixel(x, 0), values[0][x] * 0x010101u);
    EXPECT_EQ(b.Pixel(x, 2), values[2][x] * 0x010101u);
  }
  EXPECT_EQ(b.Pixel(3, 1), 80u * 0x010101u);

  // Skewed so that a smoothed pixel would differ, narrower than 3: unchanged.
  TBitmap thin(2, 5, pf24Bit);
  for (int y = 0; y < 5; ++y) thin.SetPixel(y % 2, y, 0xFFFFFF);
  TBitmap before = thin;
  SmoothFourNeighbours(thin);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(thin.Pixel(x, y), before.Pixel(x, y));
}

TEST_F(ImgDraw, SmoothDrawsASmoothedCopyAndLeavesThePictureAlone) {
  TBitmap canvas(3, 3);
  TBitmap pic(3, 3, pf32Bit);
  pic.SetPixel(1, 0, 0x000040);
  MakeBitmap(target.Value, &canvas);
  MakeBitmap(picture.Value, &pic);
  draw.Smooth = true;
  draw.X = 0;
  FireDraw(IntegerValue(0));
  EXPECT_EQ(canvas.Pixel(1, 1), 0x000010u);
  EXPECT_EQ(pic.PixelFormat(), pf32Bit);
  EXPECT_EQ(pic.Pixel(1, 1), 0u);
}

TEST_F(ImgDraw, DrawsIntoAWindowByHandle) {
  TSurfaceWidget window;
  window.resize(6, 4);
  window.show();
  QApplication::processEvents();
  ASSERT_TRUE(WithSurface(window.Handle(), [](TBitmap& s) { s.FillRect(s.Bounds(), 0); }));
  TBitmap pic = Filled(2, 2, 0xABCDEF);
  draw.SetDrawSource(1);
  target.Value = IntegerValue(window.Handle());
  MakeBitmap(picture.Value, &pic);
  draw.X = 5;
  draw.Y = 3;
  FireDraw(IntegerValue(7));
  EXPECT_EQ(WindowPixel(window.Handle(), 5, 3), 0xABCDEFu);
  EXPECT_EQ(WindowPixel(window.Handle(), 4, 3), 0u);
  EXPECT_EQ(passed.Calls, 1);

  // A stale handle draws nothing and still passes the value on.
  target.Value = IntegerValue(0x7FFF0001);
  FireDraw(IntegerValue(8));
  EXPECT_EQ(passed.Calls, 2);
}

// The video buffer draws the same copy of the clip into the picture box
// every 10 ms: drawing a picture again over pixels nobody touched since
// leaves the window's state alone, and anything that changed in between
// (another drawing into the window, a changed picture, another place) is
// drawn over as always.
TEST_F(ImgDraw, TheSamePictureOverUntouchedPixelsLeavesTheWindowAlone) {
  TSurfaceWidget window;
  window.resize(6, 4);
  window.show();
  QApplication::processEvents();
  TBitmap pic = Filled(2, 2, 0xABCDEF);
  draw.SetDrawSource(1);
  target.Value = IntegerValue(window.Handle());
  MakeBitmap(picture.Value, &pic);
  // The incoming value is the left edge (no X pin).
  FireDraw(IntegerValue(0));
  const uint64_t drawn = SurfaceVersion(window.Handle());
  FireDraw(IntegerValue(0));
  EXPECT_EQ(SurfaceVersion(window.Handle()), drawn);
  EXPECT_EQ(passed.Calls, 2);

  ASSERT_TRUE(WithSurface(window.Handle(), [](TBitmap& s) { s.FillRect(s.Bounds(), 0x111111); }));
  FireDraw(IntegerValue(0));
  EXPECT_EQ(WindowPixel(window.Handle(), 1, 1), 0xABCDEFu);

  pic.FillRect(MakeRect(0, 0, 1, 1), 0x222222);
  FireDraw(IntegerValue(0));
  EXPECT_EQ(WindowPixel(window.Handle(), 0, 0), 0x222222u);

  FireDraw(IntegerValue(3));
  EXPECT_EQ(WindowPixel(window.Handle(), 3, 0), 0x222222u);
  EXPECT_EQ(WindowPixel(window.Handle(), 4, 1), 0xABCDEFu);
  EXPECT_EQ(passed.Calls, 5);
}

// DrawSource 2 with the far corner past the 32-bit range: the picture lies
// outside every window, so no pixel changes (a wrapped corner must not read
// as a mirrored rectangle that paints a stripe). Positions inside still draw.
TEST_F(ImgDraw, DeviceContextTargetAtTheEndsOfTheRange) {
  TSurfaceWidget window;
  window.resize(16, 12);
  window.show();
  QApplication::processEvents();
  Answer xs, ys;
  Connect<&Answer::Give>(draw.XPin, &xs);
  Connect<&Answer::Give>(draw.YPin, &ys);
  draw.SetDrawSource(2);
  target.Value = IntegerValue(window.Handle());
  const struct {
    int32_t Width, X, Y;
    int Painted;
  } cases[] = {
      {1, 0, INT32_MAX, 0},
      {1, INT32_MAX, 0, 0},
      {1, INT32_MAX, INT32_MAX, 0},
      {3, INT32_MAX - 1, 2, 0},
      {3, 4, INT32_MAX - 2, 0},
      {1, INT32_MIN, 0, 0},
      {3, INT32_MIN, INT32_MIN, 0},
      {1, 15, 11, 1},
      {3, -1, -1, 4},
      {3, 14, 0, 6},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WithSurface(window.Handle(), [](TBitmap& s) { s.FillRect(s.Bounds(), 0); }));
    TBitmap pic = Filled(c.Width, c.Width, 0xABCDEF);
    MakeBitmap(picture.Value, &pic);
    xs.Value = IntegerValue(c.X);
    ys.Value = IntegerValue(c.Y);
    FireDraw(IntegerValue(1));
    int painted = 0;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 16; ++x) painted += WindowPixel(window.Handle(), x, y) != 0;
    EXPECT_EQ(painted, c.Painted) << c.X << "," << c.Y << " size " << c.Width;
  }
}

class GetPoint : public testing::Test {
 protected:
  void SetUp() override {
    EnableDispatch();
    Connect<&TQVImg_GetPoint::GetColor>(in, &point);
    Connect<&Answer::Give>(point.TargetPin, &target);
    Connect<&Recorder::Take>(point.OnColor, &colors);
  }
  void TearDown() override { DisableDispatch(); }

  int32_t Read(TData v) {
    FireEvent(in, v);
    return ToInteger(colors.Last);
  }

  TQVImg_GetPoint point;
  TLink in;
  Answer target;
  Recorder colors;
};

TEST_F(GetPoint, ReadsPixelsAndTheInvalidColourOutside) {
  TBitmap canvas(3, 2);
  canvas.SetPixel(2, 1, 0x123456);
  MakeBitmap(target.Value, &canvas);
  point.X = 2;
  point.Y = 1;
  EXPECT_EQ(Read(TData{}), 0x123456);
  point.X = 3;
  EXPECT_EQ(Read(TData{}), -1);  // all 32 bits set
  TData out;
  point.Color(out);
  EXPECT_EQ(out.IntValue, -1);

  // Missing target: the previous colour is passed on.
  point.X = 2;
  target.Value = TData{};
  EXPECT_EQ(Read(TData{}), -1);
  EXPECT_EQ(colors.Calls, 3);
}

// The reading rule: X 0 takes the incoming value, so a colour arriving as
// the incoming value becomes the X coordinate (the moving pictures rely on
// this), and far outside answers the invalid colour.
TEST_F(GetPoint, IncomingValueServesAsCoordinate) {
  TBitmap canvas(3, 1);
  canvas.SetPixel(1, 0, 0x0000AA);
  MakeBitmap(target.Value, &canvas);
  EXPECT_EQ(Read(IntegerValue(1)), 0x0000AA);
  EXPECT_EQ(Read(IntegerValue(0x0A090B)), -1);
}

TEST_F(GetPoint, ReadsAWindowsSurface) {
  TSurfaceWidget window;
  window.resize(4, 4);
  window.show();
  QApplication::processEvents();
  ASSERT_TRUE(WithSurface(window.Handle(), [](TBitmap& s) { s.SetPixel(3, 2, 0x010203); }));
  point.SetDrawSource(1);
  target.Value = IntegerValue(window.Handle());
  point.X = 3;
  point.Y = 2;
  EXPECT_EQ(Read(TData{}), 0x010203);
  point.X = 9;
  EXPECT_EQ(Read(TData{}), -1);
}

}  // namespace img_draw_test
