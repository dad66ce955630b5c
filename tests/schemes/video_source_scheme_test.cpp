#include "schemes/video_source_scheme.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QSize>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "elements/imaging/img_copy.h"
#include "elements/logic/get_index_data.h"
#include "elements/logic/hub.h"
#include "elements/logic/memory.h"
#include "elements/logic/timer.h"
#include "elements/media/temp_file_stream.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "platform/process/resource_store.h"
#include "schemes/video_buffer_window_scheme.h"
#include "tests/elements/media/video_fixtures.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/probes.h"
#include "tests/support/test_support.h"

namespace video_source_test {

// Sits in a link: counts what passes and passes it on.
struct Tap {
  TLink Next;
  int Calls = 0;
  void Pass(TData& v) {
    ++Calls;
    FireEvent(Next, v);
  }
  void Splice(TLink& link) {
    Next = link;
    Connect<&Tap::Pass>(link, this);
  }
};

// The video source and the video buffer window wired to each other as in
// the control window, the buffer copying into a 200 x 200 picture box. The
// play steps come 30 ms apart instead of a second.
class VideoSourceTest : public testing::Test {
 protected:
  VideoSourceTest() {
    Picture.resize(200, 200);
    PictureHandle.Value = IntegerValue(Picture.Handle());
    PictureSide.Value = IntegerValue(200);
    Buffer.SetPointCounts(video_buffer_window::kPoints);
    Connect<&probes::Answer::Give>(Buffer.Pins[video_buffer_window::kTargetHandle], &PictureHandle);
    Connect<&probes::Answer::Give>(Buffer.Pins[video_buffer_window::kTargetWidth], &PictureSide);
    Connect<&probes::Answer::Give>(Buffer.Pins[video_buffer_window::kTargetHeight], &PictureSide);
    for (uint16_t i = 0; i < 4; ++i)
      Connect<&TQVMultiElementEx::DataOut>(Buffer.Pins[video_buffer_window::kClipLeft + i], &Source,
                                           video_source::kVideoLeft + i);
    Source.SetPointCounts(video_source::kPoints);
    // Output 0 reaches the buffer's input 0 through a counting tap.
    Connect<&TQVMultiElementEx::Input>(Source.Outputs[video_source::kRunning], &Buffer,
                                       video_buffer_window::kShow);
    Running.Splice(Source.Outputs[video_source::kRunning]);
    Connect<&TQVMultiElementEx::DataOut>(Source.Pins[video_source::kPlayWindow], &Buffer,
                                         video_buffer_window::kHandle);
    Source.SetCreateScheme(&CreateSchemeOf<TVideoSourceScheme>);
    Buffer.SetCreateScheme(&CreateSchemeOf<TVideoBufferWindowScheme>);
    Scheme().FirstPlayTimer->SetIntervalProperty(30);
    Scheme().SecondPlayTimer->SetIntervalProperty(30);
    Plays.Splice(Scheme().PlayHub->OnOut[0]);
    Fits.Splice(Scheme().PlayHub->OnOut[1]);
  }
  ~VideoSourceTest() override { SetDialogResponder(nullptr); }

  TVideoSourceScheme& Scheme() { return *static_cast<TVideoSourceScheme*>(Source.Current->Scheme); }
  TVideoBufferWindowScheme& BufferScheme() {
    return *static_cast<TVideoBufferWindowScheme*>(Buffer.Current->Scheme);
  }
  void Input(uint16_t n) {
    TData v;
    Source.Input(v, n);
  }
  bool WaitForStarts(int n) {
    return QTest::qWaitFor([&] { return Running.Calls >= n; }, 30000);
  }
  // The clip's rectangle in the buffer window, as the buffer copies it.
  QRect ClipRect() {
    int32_t r[4];
    for (uint16_t i = 0; i < 4; ++i) {
      TData v;
      Source.DataOut(v, i);
      r[i] = ToInteger(v);
    }
    return QRect(r[0], r[1], r[2], r[3]);
  }
  // The band copied last: its size.
  QSize Copied() {
    const TBitmap* band = BufferScheme().FrameCopy->ResultBitmap();
    return band ? QSize(band->Width(), band->Height()) : QSize();
  }
  int32_t BufferWindow() {
    TData v;
    Buffer.DataOut(v, video_buffer_window::kHandle);
    return ToInteger(v);
  }
  std::string SelectedFile() {
    TData v;
    Scheme().ClipFileSelect->Value(v);
    return ToText(v);
  }

  DispatchScope dispatch;
  TSurfaceWidget Picture;
  probes::Answer PictureHandle, PictureSide;
  TQVMultiElementEx Buffer{nullptr};
  TQVMultiElementEx Source{nullptr};
  Tap Running, Plays, Fits;
};

TEST_F(VideoSourceTest, StoredClipIsWrittenOncePlayedTwiceAndBecomesTheBackground) {
  Input(video_source::kStoredClip);
  const std::string file = Scheme().ClipTempFile->CurrentFileName();
  ASSERT_FALSE(file.empty());
  const std::filesystem::path path(file);
  EXPECT_EQ(path.parent_path().string() + "/", TempDir());
  EXPECT_EQ(path.filename().string().substr(0, 3), "tmp");
  EXPECT_EQ(file.substr(file.size() - 3), "avi");
  EXPECT_EQ(std::filesystem::file_size(path), ReadStoredResource("STREAM1")->size());
  EXPECT_EQ(Plays.Calls, 0) << "the first play step comes a moment later";

  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(Plays.Calls, 2);
  EXPECT_EQ(Fits.Calls, 2);
  QTest::qWait(80);
  EXPECT_EQ(Running.Calls, 1) << "output 0 fires once, after the second step";

  // The stored clip (320 x 192) letterboxed in the 400 x 400 window.
  EXPECT_EQ(ClipRect(), QRect(0, 80, 400, 240));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Copied() == QSize(400, 240); }, 30000));

  Input(video_source::kStoredClip);
  EXPECT_EQ(Scheme().ClipTempFile->CurrentFileName(), file) << "written only once";
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(Plays.Calls, 4);
}

TEST_F(VideoSourceTest, APickedClipStartsOnceChosenAndStaysTheClip) {
  const auto clip = ReadStoredResource("STREAM1");
  const std::string picked = TempDir() + "picked.avi";
  std::ofstream(picked, std::ios::binary)
      .write(reinterpret_cast<const char*>(clip->data()), std::streamsize(clip->size()));
  std::vector<TDialogRequest> asked;
  std::string answer = picked;
  SetDialogResponder([&](const TDialogRequest& r) {
    asked.push_back(r);
    return TDialogAnswer{0, answer};
  });

  Input(video_source::kPickClip);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Kind, TDialogRequest::OpenFile);
  EXPECT_EQ(asked[0].Title, "Open Dialog");
  EXPECT_EQ(asked[0].Filter, "*.avi");
  EXPECT_EQ(asked[0].StartFolder, ".");
  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(Plays.Calls, 2);
  EXPECT_EQ(SelectedFile(), picked);
  EXPECT_EQ(Scheme().ClipTempFile->CurrentFileName(), "") << "the stored clip is not written";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Copied() == QSize(400, 240); }, 30000));

  // Cancelled: the player is stopped, the selection stays at the picked clip.
  answer.clear();
  Input(video_source::kPickClip);
  QTest::qWait(150);
  EXPECT_EQ(Running.Calls, 1) << "nothing starts";
  EXPECT_EQ(Plays.Calls, 2);
  EXPECT_EQ(SelectedFile(), picked);

  Input(video_source::kStoredClip);  // the video source chosen again: back to the stored clip
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(SelectedFile(), Scheme().ClipTempFile->CurrentFileName());
}

// Near a colour (0x00BBGGRR) within what MJPEG leaves of a solid clip.
bool Near(uint32_t c, uint32_t want) {
  if (c == kInvalidColor) return false;
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((c >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 40) return false;
  return true;
}

// Clips of every shape, picked one after the other: the band copied is the
// clip's own rectangle in both directions, the picture box shows the clip
// and nothing else, and the buffer window outside the clip is white again
// (a new clip of another shape does not leave the old one's frame beside
// it). The last clip is white: it is copied all the same.
TEST_F(VideoSourceTest, ClipsOfEveryShapeAreCopiedWholeAndAloneIntoThePictureBox) {
  struct Case {
    const char* Name;
    int Width, Height;
    const char* Colour;
    uint32_t Pixel;  // 0x00BBGGRR
    QRect Rect;      // in the 400 x 400 buffer window
  };
  const Case cases[] = {
      {"landscape.avi", 320, 192, "red", 0x0000FF, QRect(0, 80, 400, 240)},
      {"portrait.avi", 240, 320, "blue", 0xFF0000, QRect(50, 0, 300, 400)},
      {"square.avi", 100, 100, "lime", 0x00FF00, QRect(0, 0, 400, 400)},
      {"landscape_again.avi", 320, 192, "red", 0x0000FF, QRect(0, 80, 400, 240)},
      {"white.avi", 320, 240, "white", 0xFFFFFF, QRect(0, 50, 400, 300)},
  };
  std::string answer;
  SetDialogResponder([&](const TDialogRequest&) { return TDialogAnswer{0, answer}; });
  int starts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    answer = video_fixtures::SolidClip(c.Name, c.Width, c.Height, c.Colour, 3);
    Input(video_source::kPickClip);
    ASSERT_TRUE(WaitForStarts(++starts));
    EXPECT_EQ(ClipRect(), c.Rect);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Copied() == c.Rect.size(); }, 30000))
        << Copied().width() << " x " << Copied().height();
    // The whole picture box is the clip: no white or old strips.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (const QPoint p :
               {QPoint(1, 1), QPoint(198, 1), QPoint(100, 100), QPoint(1, 198), QPoint(198, 198)})
            if (!Near(WindowPixel(Picture.Handle(), p.x(), p.y()), c.Pixel)) return false;
          return true;
        },
        30000))
        << std::hex << WindowPixel(Picture.Handle(), 1, 1) << " "
        << WindowPixel(Picture.Handle(), 100, 100);
    // Outside the clip the buffer window is its white background.
    const int32_t window = BufferWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (int y = 0; y < 400; y += 7)
            for (int x = 0; x < 400; x += 7)
              if (!c.Rect.contains(x, y) && WindowPixel(window, x, y) != 0xFFFFFFu) return false;
          return true;
        },
        30000));
  }
}

// Another background chosen (input 2) while the clip's play steps are
// pending: they do nothing, the video never reports running. A picked clip
// makes the video the background again (output 1) and plays.
TEST_F(VideoSourceTest, AnotherSourceChosenCancelsThePendingStartAndAPickComesBack) {
  Tap picked;
  picked.Splice(Source.Outputs[video_source::kClipPicked]);
  Input(video_source::kStoredClip);
  Input(video_source::kStop);  // "картинка" a moment after the start
  QTest::qWait(250);
  EXPECT_EQ(Plays.Calls, 0) << "no play step plays";
  EXPECT_EQ(Running.Calls, 0) << "the buffer window is not told to copy";
  EXPECT_FALSE(BufferScheme().BufferForm->Control()->isVisible());
  EXPECT_TRUE(ClipRect().isEmpty());

  // Chosen again: the stored clip starts as usual.
  Input(video_source::kStoredClip);
  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(Plays.Calls, 2);
  Input(video_source::kStop);
  EXPECT_TRUE(ClipRect().isEmpty()) << "the player is stopped";

  std::string answer;
  SetDialogResponder([&](const TDialogRequest&) { return TDialogAnswer{0, answer}; });
  Input(video_source::kPickClip);  // cancelled: nothing is chosen
  EXPECT_EQ(picked.Calls, 0);
  answer = video_fixtures::SolidClip("picked.avi", 320, 240);
  Input(video_source::kPickClip);
  EXPECT_EQ(picked.Calls, 1) << "the video is the chosen source now";
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(Plays.Calls, 4);
  EXPECT_EQ(ClipRect(), QRect(0, 50, 400, 300));
}

}  // namespace video_source_test
