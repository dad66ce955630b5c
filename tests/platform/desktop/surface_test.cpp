#include "platform/desktop/surface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/desktop/screen.h"
#include "platform/desktop/surface_widget.h"
#include "platform/desktop/window_registry.h"

namespace {

constexpr uint32_t kFill = 0x00112233;  // 0x00BBGGRR
constexpr uint32_t kDot = 0x00ABCDEF;
// The fixture's QColor(0x10, 0x20, 0x30) in this byte order: red is the lowest byte, so it reads
// backwards.
constexpr uint32_t kBackground = 0x00302010;

// What the widget shows at (x, y), as 0x00BBGGRR.
uint32_t Shown(QWidget& w, int x, int y) {
  // Grabbing renders the widget itself, so this works for a hidden window too.
  const QRgb c = w.grab().toImage().pixel(x, y);
  return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
}

void DrawFillAndDot(TBitmap& b) {
  // The fill has to come first, since it covers the whole surface and would wipe out the dot.
  b.FillRect(b.Bounds(), kFill);
  b.SetPixel(5, 6, kDot);
}

// Every case runs on a shown and on a hidden window: surfaces must not care.
class SurfaceTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    widget_ = std::make_unique<TSurfaceWidget>();
    QPalette palette = widget_->palette();
    palette.setColor(widget_->backgroundRole(), QColor(0x10, 0x20, 0x30));
    widget_->setPalette(palette);
    widget_->resize(40, 30);
    if (GetParam()) {
      widget_->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
    }
    // Kept as a plain number so that tests can go on using it after the widget is destroyed.
    handle_ = widget_->Handle();
    ASSERT_GT(handle_, 0);
  }

  std::unique_ptr<TSurfaceWidget> widget_;
  int32_t handle_ = 0;
};

INSTANTIATE_TEST_SUITE_P(ShownAndHidden, SurfaceTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Shown" : "Hidden"; });

TEST_P(SurfaceTest, DrawCopyAndReadByHandle) {
  ASSERT_TRUE(WithSurface(handle_, [](TBitmap& b) {
    EXPECT_EQ(b.Width(), 40);
    EXPECT_EQ(b.Height(), 30);
    EXPECT_EQ(b.PixelFormat(), pf32Bit);
    DrawFillAndDot(b);
  }));
  EXPECT_EQ(WindowPixel(handle_, 5, 6), kDot);
  EXPECT_EQ(WindowPixel(handle_, 39, 29), kFill);
  // The nearest points outside a 40 by 30 surface, one past each edge.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {40, 0}, {0, 30}}) {
    EXPECT_EQ(WindowPixel(handle_, x, y), kInvalidColor) << x << "," << y;
  }
  // A rectangle reaching past the surface: the outside part is black.
  TBitmap out;
  // Only columns 30 to 39 and rows 20 to 29 exist, so the copy holds a 10 by 10 block of fill: (9,
  // 9) is its last pixel, while (10, 0) and (0, 10) are the first ones outside.
  EXPECT_TRUE(CopyFromWindow(handle_, 30, 20, 20, 20, out));
  ASSERT_EQ(out.Width(), 20);
  ASSERT_EQ(out.Height(), 20);
  EXPECT_EQ(out.Pixel(0, 0), kFill);
  EXPECT_EQ(out.Pixel(9, 9), kFill);
  EXPECT_EQ(out.Pixel(10, 0), 0u);
  EXPECT_EQ(out.Pixel(0, 10), 0u);
  // An empty rectangle on a live window counts as success and leaves an empty bitmap, replacing
  // the 20 by 20 one from before.
  EXPECT_TRUE(CopyFromWindow(handle_, 0, 0, 0, 5, out));
  EXPECT_TRUE(out.Empty());
  // The window shows exactly its surface.
  EXPECT_EQ(Shown(*widget_, 5, 6), kDot);
  EXPECT_EQ(Shown(*widget_, 0, 0), kFill);
}

// Rectangles at the ends of the 32-bit range, from a window and from the
// screen: the copy has the asked size, what lies outside is black, and
// nothing is written past the copy (the sanitizer build checks the writes;
// the offscreen screen goes through the same clipping as a real one).
TEST_P(SurfaceTest, CopiesAtTheEndsOfTheCoordinateRange) {
  ASSERT_TRUE(WithSurface(handle_, [](TBitmap& b) { b.FillRect(b.Bounds(), kFill); }));
  const struct {
    int32_t X, Y, W, H;
  } rects[] = {
      {INT32_MIN, 0, 1, 1},         {0, INT32_MIN, 1, 1}, {INT32_MAX, 0, 2, 1},
      {2147483637, 0, 100, 1},      {0, INT32_MAX, 1, 2}, {INT32_MAX, INT32_MAX, 3, 3},
      {INT32_MIN, INT32_MIN, 4, 4}, {-3, -2, 5, 5},
  };
  for (int32_t handle : {handle_, kScreenHandle})
    for (const auto& r : rects) {
      TBitmap out;
      EXPECT_TRUE(CopyFromWindow(handle, r.X, r.Y, r.W, r.H, out));
      ASSERT_EQ(out.Width(), r.W);
      ASSERT_EQ(out.Height(), r.H);
      for (int32_t y = 0; y < r.H; ++y)
        for (int32_t x = 0; x < r.W; ++x) {
          const int64_t wx = int64_t(r.X) + x, wy = int64_t(r.Y) + y;
          const bool inside = handle != kScreenHandle && wx >= 0 && wx < 40 && wy >= 0 && wy < 30;
          EXPECT_EQ(out.Pixel(x, y), inside ? kFill : 0u)
              << handle << ": " << r.X << "," << r.Y << " at " << x << "," << y;
        }
    }
}

TEST_P(SurfaceTest, BackgroundShowsUntilSomethingIsDrawn) {
  // The colour was set after the surface was made, as forms get theirs.
  EXPECT_EQ(WindowPixel(handle_, 0, 0), kBackground);
  EXPECT_EQ(WindowPixel(handle_, 39, 29), kBackground);
  // The first drawing settles the background: the white palette set afterwards must change neither
  // the dot nor the pixels that were never drawn.
  ASSERT_TRUE(WithSurface(handle_, [](TBitmap& b) { b.SetPixel(1, 1, kDot); }));
  QPalette palette = widget_->palette();
  palette.setColor(widget_->backgroundRole(), Qt::white);
  widget_->setPalette(palette);
  EXPECT_EQ(WindowPixel(handle_, 1, 1), kDot);
  EXPECT_EQ(WindowPixel(handle_, 0, 0), kBackground);
}

TEST_P(SurfaceTest, StaleHandleIsRefusedWithoutHarm) {
  widget_.reset();
  bool called = false;
  EXPECT_FALSE(WithSurface(handle_, [&](TBitmap&) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(WindowPixel(handle_, 0, 0), kInvalidColor);
  TBitmap out;
  // A refused copy still gives a bitmap of the asked size, all black, so a caller that ignores the
  // result can read it.
  EXPECT_FALSE(CopyFromWindow(handle_, 0, 0, 4, 3, out));
  EXPECT_EQ(out.Width(), 4);
  EXPECT_EQ(out.Pixel(3, 2), 0u);
  // Starting from -1 shows that a failed query writes zeros and does not just leave the outputs
  // alone.
  int32_t w = -1;
  int32_t h = -1;
  EXPECT_FALSE(SurfaceSize(handle_, &w, &h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_P(SurfaceTest, ResizeKeepsPixelsAndFillsNewAreaWithBackground) {
  ASSERT_TRUE(WithSurface(handle_, DrawFillAndDot));
  widget_->resize(60, 50);
  int32_t w = 0;
  int32_t h = 0;
  ASSERT_TRUE(SurfaceSize(handle_, &w, &h));
  EXPECT_EQ(w, 60);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(WindowPixel(handle_, 5, 6), kDot);
  // (50, 10) lies in the added columns and (10, 40) in the added rows, so both directions of
  // growth are checked.
  EXPECT_EQ(WindowPixel(handle_, 50, 10), kBackground);
  EXPECT_EQ(WindowPixel(handle_, 10, 40), kBackground);
  // Shrinking keeps the top left part: the dot at (5, 6) survives, and column 10 is now the first
  // one outside.
  widget_->resize(10, 10);
  EXPECT_EQ(WindowPixel(handle_, 5, 6), kDot);
  EXPECT_EQ(WindowPixel(handle_, 10, 0), kInvalidColor);
}

TEST_P(SurfaceTest, RoundTripFromAnotherThread) {
  ASSERT_TRUE(SurfaceSize(handle_, nullptr, nullptr));  // the GUI thread has looked
  std::atomic<bool> done{false};
  uint32_t dot = 0;
  uint32_t outside = 0;
  TBitmap copy;
  bool drew = false;
  bool copied = false;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      drew = WithSurface(handle_, [i](TBitmap& b) { b.FillRect(b.Bounds(), kFill + uint32_t(i)); });
    }
    drew = drew && WithSurface(handle_, DrawFillAndDot);
    dot = WindowPixel(handle_, 5, 6);
    outside = WindowPixel(handle_, 40, 0);
    copied = CopyFromWindow(handle_, 4, 5, 3, 3, copy);
    done = true;
  });
  // Keep the GUI thread presenting while the worker draws.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_TRUE(drew);
  EXPECT_EQ(dot, kDot);
  EXPECT_EQ(outside, kInvalidColor);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copy.Pixel(1, 1), kDot);
  EXPECT_EQ(copy.Pixel(0, 0), kFill);
  QTest::qWait(20);  // let the queued repaint arrive
  EXPECT_EQ(Shown(*widget_, 5, 6), kDot);
}

TEST_P(SurfaceTest, WindowDestroyedWhileAnotherThreadDraws) {
  std::atomic<int> draws{0};
  std::thread worker([&] {
    while (WithSurface(handle_, DrawFillAndDot)) ++draws;
  });
  // Waiting for more than 100 draws makes sure the worker is in full swing when the window goes
  // away.
  EXPECT_TRUE(QTest::qWaitFor([&] { return draws.load() > 100; }, 10000));
  widget_.reset();
  worker.join();  // ends because the handle went stale
  EXPECT_EQ(WindowPixel(handle_, 0, 0), kInvalidColor);
}

TEST(SurfaceAttachTest, AnyWidgetCanCarryASurface) {
  QWidget w;
  w.resize(20, 10);
  EXPECT_FALSE(HasSurface(&w));
  const int32_t h = AttachSurface(&w);
  ASSERT_GT(h, 0);
  // Attaching again returns the existing handle and makes no second surface.
  EXPECT_EQ(AttachSurface(&w), h);
  EXPECT_EQ(HandleOfWindow(&w), h);
  EXPECT_TRUE(HasSurface(&w));
  ASSERT_TRUE(WithSurface(h, DrawFillAndDot));
  EXPECT_EQ(Shown(w, 5, 6), kDot);
  EXPECT_EQ(Shown(w, 19, 9), kFill);
  EXPECT_EQ(AttachSurface(nullptr), 0);
}

// A repaint of several parts at once (tiles) presents each part as the
// surface holds it and nothing between them.
TEST(SurfaceAttachTest, APaintOfSeveralPartsShowsExactlyThoseParts) {
  QWidget w;
  w.resize(20, 10);
  const int32_t h = AttachSurface(&w);
  ASSERT_GT(h, 0);
  ASSERT_TRUE(WithSurface(h, DrawFillAndDot));
  QImage shown(20, 10, QImage::Format_RGB32);
  shown.fill(QColor(1, 2, 3));
  QRegion parts(QRect(0, 0, 4, 3));
  parts += QRect(5, 6, 3, 2);
  w.render(&shown, QPoint(), parts);
  const auto at = [&](int x, int y) {
    const QRgb c = shown.pixel(x, y);
    return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
  };
  EXPECT_EQ(at(0, 0), kFill);
  EXPECT_EQ(at(3, 2), kFill);
  EXPECT_EQ(at(5, 6), kDot);
  EXPECT_EQ(at(7, 7), kFill);
  EXPECT_EQ(at(4, 0), 0x030201u);
  EXPECT_EQ(at(6, 4), 0x030201u);
  EXPECT_EQ(at(19, 9), 0x030201u);
}

TEST(SurfaceScreenTest, TheWholeScreenCanBeCopiedButNotDrawnInto) {
  const TScreenSize screen = PrimaryScreenSize();
  ASSERT_GT(screen.Width, 0);
  int32_t w = 0;
  int32_t h = 0;
  EXPECT_TRUE(SurfaceSize(kScreenHandle, &w, &h));
  EXPECT_EQ(w, screen.Width);
  EXPECT_EQ(h, screen.Height);
  // The callback must not run at all; if it did, it would fail the test by itself.
  EXPECT_FALSE(WithSurface(kScreenHandle, [](TBitmap&) { ADD_FAILURE(); }));
  // The offscreen platform's screen is black.
  TBitmap out;
  // Pixel (7, 7) of this copy is screen position (2, 2), so it is black as screen content and not
  // as clipped area.
  EXPECT_TRUE(CopyFromWindow(kScreenHandle, -5, -5, 10, 10, out));
  EXPECT_EQ(out.Width(), 10);
  EXPECT_EQ(out.Pixel(7, 7), 0u);
  // Black and outside are told apart here: a point on the screen reads 0, one beyond its edge
  // kInvalidColor.
  EXPECT_EQ(WindowPixel(kScreenHandle, 0, 0), 0u);
  EXPECT_EQ(WindowPixel(kScreenHandle, -1, 0), kInvalidColor);
  EXPECT_EQ(WindowPixel(kScreenHandle, 0, screen.Height), kInvalidColor);
  // From another thread it waits for the GUI thread, which keeps running here.
  std::atomic<bool> done{false};
  bool copied = false;
  TBitmap fromWorker;
  std::thread worker([&] {
    copied = CopyFromWindow(kScreenHandle, 0, 0, 8, 4, fromWorker);
    done = true;
  });
  // This wait has to come before the join. It runs the event loop the worker's copy depends on;
  // joining first would leave both threads waiting for each other.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_TRUE(copied);
  EXPECT_EQ(fromWorker.Width(), 8);
}

}  // namespace
