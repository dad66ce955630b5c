// TQVBitmap, TQVImg_Copy and TQVResize.

#include <gtest/gtest.h>

#include <QApplication>

#include "elements/imaging/bitmap.h"
#include "elements/imaging/img_copy.h"
#include "elements/imaging/resize.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "tests/support/probes.h"

namespace basic_images_test {

using probes::Answer;
using probes::Recorder;

// A w x h 32-bit picture whose pixel (x, y) has the colour 1 + x + 16 * y.
TBitmap Numbered(int32_t w, int32_t h) {
  TBitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, uint32_t(1 + x + 16 * y));
  return b;
}

class BasicImages : public testing::Test {
 protected:
  void SetUp() override { EnableDispatch(); }
  void TearDown() override { DisableDispatch(); }
};

TEST_F(BasicImages, CopyReachingPastTheSourceComesOutBlack) {
  TBitmap source = Numbered(4, 3);
  TQVImg_Copy copy;
  copy.Width = 4;
  copy.Height = 3;
  Recorder out;
  Connect<&Recorder::Take>(copy.OnResult, &out);
  TData v;
  MakeBitmap(v, &source);  // the source comes with the incoming value
  // First the whole source: the next result of the same size, which may
  // use this one's pixels again, must not show them where it is black.
  copy.CopyBitmap(v);
  copy.X = 2;
  copy.Y = 1;
  MakeBitmap(v, &source);
  copy.CopyBitmap(v);

  ASSERT_EQ(out.Calls, 2);
  const TBitmap* r = BitmapOf(out.Last);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->PixelFormat(), pfScreen);
  const uint32_t want[3][4] = {{19, 20, 0, 0}, {35, 36, 0, 0}, {0, 0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(r->Pixel(x, y), want[y][x]) << x << "," << y;
  TData answer;
  copy.Result(answer);
  EXPECT_EQ(BitmapOf(answer), r);
}

// Parameters come through pins first; an empty size frees the old result
// and fires nothing; a missing source keeps the result.
TEST_F(BasicImages, CopyParametersAndEmptyOutcomes) {
  TBitmap source = Numbered(4, 4);
  TQVImg_Copy copy;
  Answer src, x, w, h;
  MakeBitmap(src.Value, &source);
  MakeInteger(x.Value, 3);
  MakeInteger(w.Value, 1);
  MakeInteger(h.Value, 2);
  Connect<&Answer::Give>(copy.SourcePin, &src);
  Connect<&Answer::Give>(copy.XPin, &x);
  Connect<&Answer::Give>(copy.WidthPin, &w);
  Connect<&Answer::Give>(copy.HeightPin, &h);
  Recorder out;
  Connect<&Recorder::Take>(copy.OnResult, &out);

  TData v = IntegerValue(1);  // Y, from the incoming value
  copy.CopyBitmap(v);
  ASSERT_EQ(out.Calls, 1);
  const TBitmap* r = copy.ResultBitmap();
  EXPECT_EQ(r->Width(), 1);
  EXPECT_EQ(r->Pixel(0, 0), 20u);
  EXPECT_EQ(r->Pixel(0, 1), 36u);

  TBitmap empty;
  MakeBitmap(src.Value, &empty);
  copy.CopyBitmap(v);
  EXPECT_EQ(copy.ResultBitmap(), r);  // kept

  MakeBitmap(src.Value, &source);
  MakeInteger(w.Value, 0);
  copy.CopyBitmap(v);
  EXPECT_EQ(out.Calls, 1);
  TData answer;
  copy.Result(answer);
  EXPECT_EQ(answer.Kind, dtEmpty);
}

TEST_F(BasicImages, CopyOfItsOwnResultIsSafe) {
  TBitmap source = Numbered(3, 3);
  TQVImg_Copy copy;
  copy.X = 1;
  copy.Y = 1;
  copy.Width = 2;
  copy.Height = 2;
  TData v;
  MakeBitmap(v, &source);
  copy.CopyBitmap(v);
  MakeBitmap(v, const_cast<TBitmap*>(copy.ResultBitmap()));
  copy.CopyBitmap(v);
  EXPECT_EQ(copy.ResultBitmap()->Pixel(0, 0), 35u);
  EXPECT_EQ(copy.ResultBitmap()->Pixel(1, 1), 0u);
}

TEST_F(BasicImages, CopyWindowReadsTheWindowsSurface) {
  TSurfaceWidget window;
  window.resize(8, 6);
  window.show();
  QApplication::processEvents();
  ASSERT_TRUE(WithSurface(window.Handle(), [](TBitmap& s) {
    s.FillRect(s.Bounds(), 0x000000);
    s.SetPixel(5, 4, 0x00AA00);
  }));
  TQVImg_Copy copy;
  copy.X = 4;
  copy.Y = 3;
  copy.Width = 6;
  copy.Height = 2;
  Recorder out;
  Connect<&Recorder::Take>(copy.OnResult, &out);
  TData v = IntegerValue(window.Handle());
  copy.CopyWindow(v);
  ASSERT_EQ(out.Calls, 1);
  const TBitmap* r = copy.ResultBitmap();
  EXPECT_EQ(r->Width(), 6);
  EXPECT_EQ(r->Pixel(1, 1), 0x00AA00u);
  EXPECT_EQ(r->Pixel(5, 1), 0u);  // past the surface

  // A handle that names no window gives a black copy.
  TData stale = IntegerValue(0x7FFF0000);
  copy.CopyWindow(stale);
  EXPECT_EQ(out.Calls, 2);
  EXPECT_EQ(copy.ResultBitmap()->Pixel(1, 1), 0u);
}

// Each copy of a window goes into the same result (its block serves
// again); a rectangle of no size afterwards leaves no old pixels behind.
TEST_F(BasicImages, CopyWindowWritesOverItsResult) {
  TSurfaceWidget window;
  window.resize(8, 6);
  window.show();
  QApplication::processEvents();
  TQVImg_Copy copy;
  copy.Width = 8;
  copy.Height = 6;
  Recorder out;
  Connect<&Recorder::Take>(copy.OnResult, &out);
  const TBitmap* first = nullptr;
  for (const uint32_t colour : {0x0000AAu, 0x00AA00u}) {
    ASSERT_TRUE(WithSurface(window.Handle(), [&](TBitmap& s) { s.FillRect(s.Bounds(), colour); }));
    TData v = IntegerValue(window.Handle());
    copy.CopyWindow(v);
    if (!first) first = copy.ResultBitmap();
    EXPECT_EQ(copy.ResultBitmap(), first);
    EXPECT_EQ(copy.ResultBitmap()->Pixel(7, 5), colour);
  }
  EXPECT_EQ(out.Calls, 2);
  copy.Width = 0;
  TData v = IntegerValue(window.Handle());
  copy.CopyWindow(v);
  EXPECT_EQ(out.Calls, 2);
  EXPECT_TRUE(copy.ResultBitmap()->Empty());
  TData r;
  copy.Result(r);
  EXPECT_EQ(r.Kind, dtEmpty);
}

TEST_F(BasicImages, ResizeReadsHeightThenWidthAndStretches) {
  TBitmap source = Numbered(2, 2);
  TQVResize resize;
  Answer src;
  MakeBitmap(src.Value, &source);
  Connect<&Answer::Give>(resize.SourcePin, &src);
  Recorder out;
  Connect<&Recorder::Take>(resize.OnResult, &out);

  TData width = IntegerValue(4);
  TData v = IntegerValue(3);  // height first, then the value behind it
  v.Next = &width;
  resize.Resize(v);
  ASSERT_EQ(out.Calls, 1);
  const TBitmap* r = resize.ResultBitmap();
  ASSERT_EQ(r->Width(), 4);
  ASSERT_EQ(r->Height(), 3);
  EXPECT_EQ(r->Pixel(1, 0), 1u);
  EXPECT_EQ(r->Pixel(2, 2), 18u);

  resize.SetSmooth(true);
  resize.Width = 1;
  resize.Height = 1;
  TBitmap flat(2, 1);
  flat.SetPixel(0, 0, 100);
  flat.SetPixel(1, 0, 200);
  MakeBitmap(src.Value, &flat);
  TData none;
  resize.Resize(none);
  EXPECT_EQ(resize.ResultBitmap()->Pixel(0, 0), 150u);
}

// Width 0 fires an empty bitmap; the element after it then does nothing.
TEST_F(BasicImages, ResizeToWidthZeroFiresAnEmptyBitmapThatStopsTheChain) {
  TBitmap source = Numbered(2, 2);
  TQVResize resize;
  resize.Height = 5;
  TQVImg_Copy next;
  next.Width = 1;
  next.Height = 1;
  Recorder end;
  Connect<&TQVImg_Copy::CopyBitmap>(resize.OnResult, &next);
  Connect<&Recorder::Take>(next.OnResult, &end);
  TData zero = IntegerValue(0);
  TData v;
  MakeBitmap(v, &source);
  v.Next = &zero;
  resize.Resize(v);
  ASSERT_NE(resize.ResultBitmap(), nullptr);
  EXPECT_TRUE(resize.ResultBitmap()->Empty());
  EXPECT_EQ(end.Calls, 0);
  TData answer;
  resize.Result(answer);
  EXPECT_EQ(answer.Kind, dtEmpty);

  TData missing;
  resize.Resize(missing);  // no source: the old result stays
  EXPECT_TRUE(resize.ResultBitmap()->Empty());
}

TEST_F(BasicImages, BitmapHolderAnswersWithItsPictureObject) {
  TQVBitmap holder;
  TData first;
  holder.Bitmap(first);
  ASSERT_EQ(first.Kind, dtBitmap);
  TBitmap* picture = BitmapOf(first);
  EXPECT_TRUE(picture->Empty());

  holder.SetPicture(nullptr);
  holder.SetPicture(std::make_unique<TBitmap>(Numbered(3, 2)));
  TData second;
  holder.Bitmap(second);
  EXPECT_EQ(BitmapOf(second), picture);
  EXPECT_EQ(picture->Width(), 3);
  EXPECT_EQ(picture->Pixel(2, 1), 19u);
}

}  // namespace basic_images_test
