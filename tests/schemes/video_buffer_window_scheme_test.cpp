#include "schemes/video_buffer_window_scheme.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QTest>
#include <QWidget>

#include "elements/imaging/img_copy.h"
#include "elements/logic/memory.h"
#include "elements/logic/timer.h"
#include "engine/win/main_form.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/probes.h"

namespace video_buffer_test {

constexpr uint32_t kTopColour = 0x0000C0;
constexpr uint32_t kBottomColour = 0xC00000;

// Letterboxes a "clip" into the window: white around `clip`, the picture's
// upper half in one colour and its lower half in another, and `whiteRows`
// white rows at its top.
void DrawClip(int32_t handle, const QRect& clip, int whiteRows = 0) {
  ASSERT_TRUE(WithSurface(handle, [&](TBitmap& s) {
    s.FillRect(s.Bounds(), 0xFFFFFF);
    const int middle = clip.top() + clip.height() / 2;
    s.FillRect(TRect{clip.left(), clip.top(), clip.right() + 1, middle}, kTopColour);
    s.FillRect(TRect{clip.left(), middle, clip.right() + 1, clip.bottom() + 1}, kBottomColour);
    s.FillRect(TRect{clip.left(), clip.top(), clip.right() + 1, clip.top() + whiteRows}, 0xFFFFFF);
  }));
}

// The video buffer window in a container whose pins name a 200 x 200
// picture box and the clip's rectangle the player reports.
class VideoBufferTest : public testing::Test {
 protected:
  VideoBufferTest() {
    Target.resize(200, 200);
    Box.SetPointCounts(video_buffer_window::kPoints);
    TargetHandle.Value = IntegerValue(Target.Handle());
    TargetSide.Value = IntegerValue(200);
    Connect<&probes::Answer::Give>(Box.Pins[video_buffer_window::kTargetHandle], &TargetHandle);
    Connect<&probes::Answer::Give>(Box.Pins[video_buffer_window::kTargetWidth], &TargetSide);
    Connect<&probes::Answer::Give>(Box.Pins[video_buffer_window::kTargetHeight], &TargetSide);
    for (int i = 0; i < 4; ++i)
      Connect<&probes::Answer::Give>(Box.Pins[video_buffer_window::kClipLeft + i], &Clip[i]);
    SetClip(QRect());
    Box.SetCreateScheme(&CreateSchemeOf<TVideoBufferWindowScheme>);
    ClearTarget();
  }
  TVideoBufferWindowScheme& Scheme() {
    return *static_cast<TVideoBufferWindowScheme*>(Box.Current->Scheme);
  }
  int32_t WindowHandle() {
    TData v;
    Box.DataOut(v, video_buffer_window::kHandle);
    return ToInteger(v);
  }
  void SetClip(const QRect& r) {
    const int32_t values[4] = {r.x(), r.y(), r.width(), r.height()};
    for (int i = 0; i < 4; ++i) Clip[i].Value = IntegerValue(values[i]);
  }
  void Input(uint16_t n, TData v = {}) { Box.Input(v, n); }
  bool Shown() { return Scheme().BufferForm->Control()->isVisible(); }
  void ClearTarget() {
    WithSurface(Target.Handle(), [](TBitmap& s) { s.FillRect(s.Bounds(), 0x123456); });
  }
  uint32_t TargetAt(int x, int y) { return WindowPixel(Target.Handle(), x, y); }
  bool Copied() {
    return QTest::qWaitFor([&] { return TargetAt(100, 10) != 0x123456u; }, 30000);
  }

  DispatchScope dispatch;
  TSurfaceWidget Target;
  TQVMultiElementEx Box{nullptr};
  probes::Answer TargetHandle, TargetSide;
  probes::Answer Clip[4];
};

// Whatever the clip's shape, and whatever colour its first rows have, the
// band copied is the clip's own rectangle: no white bar reaches the picture
// box. (A scan of column 10 for the first row that is not white found no
// portrait clip at all, and cut a clip whose top rows are white.)
TEST_F(VideoBufferTest, TheClipsOwnRectangleIsCopiedIntoThePictureBox) {
  const struct {
    QRect Clip;
    int WhiteRows;
  } cases[] = {
      {QRect(0, 50, 400, 300), 0},   // a 320 x 240 clip in the 400 x 400 window
      {QRect(0, 50, 400, 300), 10},  // white at the clip's top
      {QRect(50, 0, 300, 400), 0},   // a 240 x 320 (portrait) clip
      {QRect(0, 0, 400, 400), 0},    // a square one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Clip.width() * 1000 + c.WhiteRows);
    ClearTarget();
    DrawClip(WindowHandle(), c.Clip, c.WhiteRows);
    SetClip(c.Clip);
    Input(video_buffer_window::kShow);
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(Copied());
    const TBitmap* band = Scheme().FrameCopy->ResultBitmap();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Width(), c.Clip.width());
    EXPECT_EQ(band->Height(), c.Clip.height());
    EXPECT_TRUE(Scheme().CopyTimer->IsRunning());
    // Stretched over the whole picture box: no white bar is copied.
    const int whiteEnd = c.WhiteRows * 200 / c.Clip.height();
    EXPECT_EQ(TargetAt(100, whiteEnd / 2), c.WhiteRows ? 0xFFFFFFu : kTopColour);
    EXPECT_EQ(TargetAt(0, whiteEnd + 2), kTopColour);
    EXPECT_EQ(TargetAt(199, 197), kBottomColour);
    EXPECT_EQ(TargetAt(0, 199), kBottomColour);

    Input(video_buffer_window::kHide);  // another background was chosen
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(Scheme().CopyTimer->IsRunning());
    ClearTarget();
    QTest::qWait(40);
    EXPECT_EQ(TargetAt(100, 10), 0x123456u) << "copying has stopped";
  }
}

TEST_F(VideoBufferTest, NoClipPlayingCopiesNothing) {
  Input(video_buffer_window::kShow);  // the player reports no rectangle: nothing plays
  QTest::qWait(100);
  const TBitmap* none = Scheme().FrameCopy->ResultBitmap();
  EXPECT_TRUE(!none || none->Empty()) << "no band, nothing copied";
  EXPECT_EQ(TargetAt(100, 10), 0x123456u);

  DrawClip(WindowHandle(), QRect(0, 80, 400, 240));  // the stored clip's place: 320 x 192
  SetClip(QRect(0, 80, 400, 240));
  ASSERT_TRUE(Copied());
  EXPECT_EQ(Scheme().FrameCopy->ResultBitmap()->Height(), 240);
  Input(video_buffer_window::kHide);
  EXPECT_FALSE(Shown());
}

TEST_F(VideoBufferTest, StopBeforeStartAndOpacity) {
  Input(video_buffer_window::kHide);  // hides a hidden window, stops a timer that is not running
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(Scheme().CopyTimer->IsRunning());
  EXPECT_EQ(Scheme().FrameCopy->ResultBitmap(), nullptr);

  QWidget* window = Scheme().BufferForm->Control();
  Input(video_buffer_window::kAlpha, IntegerValue(128));
  EXPECT_NEAR(window->windowOpacity(), 128 / 255.0, 0.01) << "hidden, all the same";
  Input(video_buffer_window::kAlpha, IntegerValue(255));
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
