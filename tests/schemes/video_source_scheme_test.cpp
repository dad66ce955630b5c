#include "schemes/video_source_scheme.h"

#include <gtest/gtest.h>

#include <QTest>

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
#include "platform/dialogs.h"
#include "platform/resource_store.h"
#include "platform/surface.h"
#include "platform/surface_widget.h"
#include "schemes/video_buffer_window_scheme.h"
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
    Buffer.SetPointCounts(0, 3);
    Connect<&probes::Answer::Give>(Buffer.Pins[0], &PictureHandle);
    Connect<&probes::Answer::Give>(Buffer.Pins[1], &PictureSide);
    Connect<&probes::Answer::Give>(Buffer.Pins[2], &PictureSide);
    Source.SetPointCounts(1, 1);
    // Output 0 reaches the buffer's input 0 through a counting tap.
    Connect<&TQVMultiElementEx::Input>(Source.Outputs[0], &Buffer, 0);
    Running.Splice(Source.Outputs[0]);
    Connect<&TQVMultiElementEx::DataOut>(Source.Pins[0], &Buffer, 0);
    Source.SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_2068A50>);
    Buffer.SetCreateScheme(&CreateSchemeOf<TClassChildFormEx_3B55F90>);
    Scheme().FirstPlayTimer->SetIntervalProperty(30);
    Scheme().SecondPlayTimer->SetIntervalProperty(30);
    Plays.Splice(Scheme().PlayHub->OnOut[0]);
    Fits.Splice(Scheme().PlayHub->OnOut[1]);
  }
  ~VideoSourceTest() override { SetDialogResponder(nullptr); }

  TClassMultiElementEx_2068A50& Scheme() {
    return *static_cast<TClassMultiElementEx_2068A50*>(Source.Current->Scheme);
  }
  TClassChildFormEx_3B55F90& BufferScheme() {
    return *static_cast<TClassChildFormEx_3B55F90*>(Buffer.Current->Scheme);
  }
  void Input(uint16_t n) {
    TData v;
    Source.Input(v, n);
  }
  bool WaitForStarts(int n) {
    return QTest::qWaitFor([&] { return Running.Calls >= n; }, 3000);
  }
  int BandTop() {
    TData v;
    BufferScheme().BandTop->Value(v);
    return v.Kind == dtInteger ? v.IntValue : -1;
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
  Input(0);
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return BandTop() >= 0; }, 3000));
  EXPECT_EQ(BandTop(), 80);
  ASSERT_TRUE(QTest::qWaitFor([&] { return BufferScheme().FrameCopy->ResultBitmap(); }, 3000));
  EXPECT_EQ(BufferScheme().FrameCopy->ResultBitmap()->Height(), 240);

  Input(0);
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

  Input(1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Kind, TDialogRequest::OpenFile);
  EXPECT_EQ(asked[0].Title, "Open Dialog");
  EXPECT_EQ(asked[0].Filter, "*.avi");
  EXPECT_EQ(asked[0].StartFolder, ".");
  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(Plays.Calls, 2);
  EXPECT_EQ(SelectedFile(), picked);
  EXPECT_EQ(Scheme().ClipTempFile->CurrentFileName(), "") << "the stored clip is not written";
  ASSERT_TRUE(QTest::qWaitFor([&] { return BandTop() == 80; }, 3000));

  // Cancelled: the player is stopped, the selection stays at the picked clip.
  answer.clear();
  Input(1);
  QTest::qWait(150);
  EXPECT_EQ(Running.Calls, 1) << "nothing starts";
  EXPECT_EQ(Plays.Calls, 2);
  EXPECT_EQ(SelectedFile(), picked);

  Input(0);  // the video source chosen again: back to the stored clip
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(SelectedFile(), Scheme().ClipTempFile->CurrentFileName());
}

}  // namespace video_source_test
