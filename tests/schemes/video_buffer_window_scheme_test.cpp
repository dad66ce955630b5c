#include "schemes/video_buffer_window_scheme.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "elements/imaging/img_copy.h"
#include "elements/logic/memory.h"
#include "elements/logic/timer.h"
#include "engine/win/main_form.h"
#include "platform/surface.h"
#include "platform/surface_widget.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/probes.h"

namespace video_buffer_test {

constexpr uint32_t kTopColour = 0x0000C0;
constexpr uint32_t kBottomColour = 0xC00000;

// Letterboxes a "clip" into the window: white around rows first..last, the
// picture's upper half in one colour and its lower half in another, and
// `whiteRows` white rows at its top in column 10 only.
void DrawClip(int32_t handle, int first, int last, int whiteRows = 0) {
  ASSERT_TRUE(WithSurface(handle, [&](TBitmap& s) {
    s.FillRect(s.Bounds(), 0xFFFFFF);
    const int middle = (first + last + 1) / 2;
    s.FillRect(TRect{0, first, s.Width(), middle}, kTopColour);
    s.FillRect(TRect{0, middle, s.Width(), last + 1}, kBottomColour);
    for (int y = first; y < first + whiteRows; ++y) s.SetPixel(10, y, 0xFFFFFF);
  }));
}

// The video buffer window in a container whose pins name a 200 x 200
// picture box.
class VideoBufferTest : public testing::Test {
 protected:
  VideoBufferTest() {
    Target.resize(200, 200);
    Box.SetPointCounts(0, 3);
    TargetHandle.Value = IntegerValue(Target.Handle());
    TargetSide.Value = IntegerValue(200);
    Connect<&probes::Answer::Give>(Box.Pins[0], &TargetHandle);
    Connect<&probes::Answer::Give>(Box.Pins[1], &TargetSide);
    Connect<&probes::Answer::Give>(Box.Pins[2], &TargetSide);
    Box.SetCreateScheme(&CreateSchemeOf<TClassChildFormEx_3B55F90>);
    ClearTarget();
  }
  TClassChildFormEx_3B55F90& Scheme() {
    return *static_cast<TClassChildFormEx_3B55F90*>(Box.Current->Scheme);
  }
  int32_t WindowHandle() {
    TData v;
    Box.DataOut(v, 0);
    return ToInteger(v);
  }
  void Input(uint16_t n, TData v = {}) { Box.Input(v, n); }
  bool Shown() { return Scheme().BufferForm->Control()->isVisible(); }
  void ClearTarget() {
    WithSurface(Target.Handle(), [](TBitmap& s) { s.FillRect(s.Bounds(), 0x123456); });
  }
  uint32_t TargetAt(int x, int y) { return WindowPixel(Target.Handle(), x, y); }
  bool Copied() {
    return QTest::qWaitFor([&] { return TargetAt(100, 10) != 0x123456u; }, 3000);
  }

  DispatchScope dispatch;
  TSurfaceWidget Target;
  TQVMultiElementEx Box{nullptr};
  probes::Answer TargetHandle, TargetSide;
};

TEST_F(VideoBufferTest, TheBandOfTheLetterboxedClipIsCopiedIntoThePictureBox) {
  struct Case {
    int first, last, whiteRows;
    int bandTop, bandHeight;
  };
  const Case cases[] = {
      {50, 349, 0, 50, 300},   // a 320 x 240 clip in the 400 x 400 window
      {50, 349, 10, 60, 280},  // white at the clip's top in column 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whiteRows);
    ClearTarget();
    DrawClip(WindowHandle(), c.first, c.last, c.whiteRows);
    Input(0);
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(Copied());
    TData top;
    Scheme().BandTop->Value(top);
    EXPECT_EQ(ToInteger(top), c.bandTop);
    const TBitmap* band = Scheme().FrameCopy->ResultBitmap();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Width(), 400);
    EXPECT_EQ(band->Height(), c.bandHeight);
    EXPECT_FALSE(Scheme().ScanTimer->IsRunning()) << "one scan that finds the picture";
    EXPECT_TRUE(Scheme().CopyTimer->IsRunning());
    // Stretched over the whole picture box: no white bar is copied.
    EXPECT_EQ(TargetAt(100, 2), kTopColour);
    EXPECT_EQ(TargetAt(100, 197), kBottomColour);
    EXPECT_EQ(TargetAt(199, 199), kBottomColour);

    Input(1);  // another background was chosen
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(Scheme().CopyTimer->IsRunning());
    ClearTarget();
    QTest::qWait(40);
    EXPECT_EQ(TargetAt(100, 10), 0x123456u) << "copying has stopped";
  }
}

TEST_F(VideoBufferTest, AWhiteColumnCopiesNothingAndIsScannedAgain) {
  Input(0);  // the window is still white: the clip has not drawn yet
  QTest::qWait(250);
  EXPECT_EQ(Scheme().FrameCopy->ResultBitmap(), nullptr) << "no band, nothing copied";
  EXPECT_EQ(TargetAt(100, 10), 0x123456u);
  EXPECT_FALSE(Scheme().CopyTimer->IsRunning());
  EXPECT_TRUE(Scheme().ScanTimer->IsRunning()) << "waiting for a picture";

  DrawClip(WindowHandle(), 80, 319);  // the stored clip's place: 320 x 192
  ASSERT_TRUE(Copied());
  TData top;
  Scheme().BandTop->Value(top);
  EXPECT_EQ(ToInteger(top), 80);
  EXPECT_EQ(Scheme().FrameCopy->ResultBitmap()->Height(), 240);

  // Stopping the video while the window is white ends the scanning too.
  Input(1);
  WithSurface(WindowHandle(), [](TBitmap& s) { s.FillRect(s.Bounds(), 0xFFFFFF); });
  Input(0);
  Input(1);
  EXPECT_FALSE(Scheme().ScanTimer->IsRunning());
  EXPECT_FALSE(Shown());
}

TEST_F(VideoBufferTest, StopBeforeStartAndOpacity) {
  Input(1);  // hides a hidden window, stops a timer that is not running
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(Scheme().CopyTimer->IsRunning());
  EXPECT_EQ(Scheme().FrameCopy->ResultBitmap(), nullptr);

  QWidget* window = Scheme().BufferForm->Control();
  Input(2, IntegerValue(128));
  EXPECT_NEAR(window->windowOpacity(), 128 / 255.0, 0.01) << "hidden, all the same";
  Input(2, IntegerValue(255));
  EXPECT_NEAR(window->windowOpacity(), 1.0, 0.01);
}

TEST_F(VideoBufferTest, TheWindowIsTheWhiteBorderlessBuffer) {
  QWidget* window = Scheme().BufferForm->Control();
  EXPECT_EQ(window->windowTitle().toStdString(), "видео буфер");
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->size(), QSize(400, 400));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(WindowPixel(WindowHandle(), 10, 0), 0xFFFFFFu);
  EXPECT_EQ(WindowPixel(WindowHandle(), 10, 399), 0xFFFFFFu);
}

}  // namespace video_buffer_test
