// Pictures picked through the open-file dialog and loaded by TQVJpeg, as the
// control window does: every row is shown, or refused while the picture on
// screen stays, and leaves nothing behind.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "elements/imaging/jpeg.h"
#include "elements/media/o_dialog.h"
#include "platform/desktop/dialogs.h"
#include "platform/pixels/jpeg_decoder.h"
#include "platform/process/resource_store.h"
#include "tests/platform/pixels/jpeg_tools.h"
#include "tests/robustness/robustness.h"
#include "tests/support/dispatch_scope.h"

namespace jpeg_robustness_test {

using namespace robustness;
using jpeg_tools::FindMarker;
using jpeg_tools::WithRepeatedScan;
using jpeg_tools::WithSize;

// Keeps a copy of the last picture it was given, as the picture box does.
struct Screen {
  TBitmap Picture;
  int Shown = 0;
  void Take(TData& v) {
    if (TBitmap* b = BitmapOf(v)) {
      Picture.Assign(*b);
      ++Shown;
    }
  }
};

class JpegRobustness : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetDialogResponder([this](const TDialogRequest&) {
      return TDialogAnswer{0, pick_};
    });
    dialog_.Filter = "*.jpg";
    dialog_.Title = "Open Dialog";
    dialog_.StartDir = ".";
    Connect<&TQVJpeg::Load>(dialog_.OnSelect, &jpeg_);
    Connect<&Screen::Take>(jpeg_.OnBitmap, &screen_);
  }
  void TearDown() override { SetDialogResponder(previous_); }

  // The user picks `path`; the picture is then asked for, as the chain of
  // the load button does.
  void Pick(const std::string& path) {
    pick_ = path;
    TLink execute;
    Connect<&TQVODialog::Execute>(execute, &dialog_);
    TData v;
    FireEvent(execute, v);
    TData get;
    jpeg_.GetBitmap(get);
  }

  DispatchScope dispatch_;
  TQVODialog dialog_;
  TQVJpeg jpeg_;
  Screen screen_;
  std::string pick_;

 private:
  TDialogResponder previous_;
};

TEST_F(JpegRobustness, EveryPickIsShownOrRefusedWithThePictureKept) {
  using jpeg_tools::MakeJpeg;
  const std::string dir = TempDir();
  const std::vector<uint8_t> baseline = ReadFile(MakeJpeg("baseline.jpg", 96, 64, 3, ""));
  const std::vector<uint8_t> progressive =
      ReadFile(MakeJpeg("progressive.jpg", 96, 64, 3, "-progressive"));
  const std::vector<uint8_t> bigProgressive =
      ReadFile(MakeJpeg("big-progressive.jpg", 512, 512, 3, "-progressive"));
  const std::vector<uint8_t> track = ReadStoredResource("STREAM0").value();
  const std::vector<uint8_t> clip = ReadStoredResource("STREAM1").value();
  ASSERT_FALSE(baseline.empty());
  ASSERT_FALSE(progressive.empty());

  enum Outcome { Refused, Shown };
  struct Row {
    std::string name;
    std::vector<uint8_t> bytes;
    Outcome outcome;
    int width = 0, height = 0;
    TPixelFormat format = pf24Bit;
  };
  const std::vector<Row> rows = {
      {"empty.jpg", {}, Refused},
      {"text.jpg", Bytes("This is a letter, not a picture.\n"), Refused},
      {"track.jpg", track, Refused},
      {"clip.jpg", clip, Refused},
      {"start-of-image.jpg", Cut(baseline, 2), Refused},
      {"cut-in-header.jpg", Cut(baseline, 40), Refused},
      {"cut-in-half.jpg", Cut(baseline, baseline.size() / 2), Shown, 96, 64},
      {"cut-before-end.jpg", Cut(baseline, baseline.size() - 2), Shown, 96, 64},
      {"progressive-cut.jpg", Cut(progressive, progressive.size() * 2 / 3), Shown, 96, 64},
      {"over-64-megapixels.jpg", WithSize(baseline, 9000, 8000), Refused},
      {"huge-baseline.jpg", WithSize(baseline, 65000, 65000), Refused},
      {"huge-progressive.jpg", WithSize(progressive, 65000, 65000), Refused},
      {"zero-size.jpg", WithSize(baseline, 0, 0), Refused},
      {"zero-width.jpg", WithSize(baseline, 0, 64), Refused},
      {"thousands-of-scans.jpg", WithRepeatedScan(bigProgressive, 3000), Refused},
      {"few-extra-scans.jpg", WithRepeatedScan(progressive, 20), Shown, 96, 64},
      {"grey.jpg", ReadFile(MakeJpeg("grey-source.jpg", 40, 30, 1, "-grayscale")), Shown, 40, 30,
       pf8Bit},
      {"cmyk.jpg", ReadFile(SourceDir() + "/tests/fixtures/jpeg/cmyk.jpg"), Shown, 0, 0, pf32Bit},
      {"stored.jpg", ReadStoredResource("STREAM2").value(), Shown, 282, 425},
  };

  // The picture on screen before the first pick.
  WriteFile(dir + "first.jpg", baseline);
  Pick(dir + "first.jpg");
  ASSERT_EQ(screen_.Shown, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir + row.name;
    WriteFile(path, row.bytes);
    const TBitmap before = screen_.Picture;
    const int shown = screen_.Shown;
    Leftovers leftovers;
    // The bombs among the rows (thousands of scans, 65000 x 65000) are
    // refused by the decoder's limits, which the outcome shows; how long
    // a pick took is not asked, as a busy machine is slow at anything.
    Pick(path);
    leftovers.Check();
    if (row.outcome == Refused) {
      EXPECT_EQ(screen_.Shown, shown);
      EXPECT_EQ(screen_.Picture.Width(), before.Width());
      EXPECT_EQ(screen_.Picture.Height(), before.Height());
      continue;
    }
    ASSERT_EQ(screen_.Shown, shown + 1);
    EXPECT_EQ(screen_.Picture.PixelFormat(), row.format);
    if (row.width) {
      EXPECT_EQ(screen_.Picture.Width(), row.width);
      EXPECT_EQ(screen_.Picture.Height(), row.height);
    }
  }

  // A name that is no file, or a folder, changes nothing at all.
  const int shown = screen_.Shown;
  Pick(dir + "missing.jpg");
  Pick(dir);
  EXPECT_EQ(screen_.Shown, shown + 2) << "the picture held before is shown again";
  EXPECT_EQ(screen_.Picture.Width(), 282);
}

// The scan limit refuses a picture with one scan too many and keeps one at
// the limit.
TEST(JpegScanLimit, RefusesPastTheLimitOnly) {
  const std::vector<uint8_t> progressive =
      ReadFile(jpeg_tools::MakeJpeg("progressive.jpg", 32, 32, 3, "-progressive"));
  TJpegHeader header;
  ASSERT_TRUE(ReadJpegHeader(progressive.data(), progressive.size(), header));
  int scans = 0;
  for (size_t at = FindMarker(progressive, 0xDA); at < progressive.size();
       at = FindMarker(progressive, 0xDA, at + 2))
    ++scans;
  ASSERT_GT(scans, 1);
  TBitmap out;
  const std::vector<uint8_t> atLimit = WithRepeatedScan(progressive, kMaxJpegScans - scans);
  EXPECT_NE(DecodeJpeg(atLimit.data(), atLimit.size(), out), TJpegResult::None);
  EXPECT_EQ(out.Width(), 32);
  const std::vector<uint8_t> past = WithRepeatedScan(progressive, kMaxJpegScans - scans + 1);
  EXPECT_EQ(DecodeJpeg(past.data(), past.size(), out), TJpegResult::None);
  EXPECT_TRUE(out.Empty());
}

}  // namespace jpeg_robustness_test
