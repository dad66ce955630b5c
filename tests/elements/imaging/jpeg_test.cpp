// TQVJpeg: loading, keeping and handing out one decoded picture.

#include "elements/imaging/jpeg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/text_utils.h"
#include "tests/platform/pixels/jpeg_tools.h"
#include "tests/support/stderr_capture.h"

using namespace jpeg_tools;

namespace jpeg_test {

struct Recorder {
  int Calls = 0;
  TBitmap* Last = nullptr;
  void Take(TData& v) {
    ++Calls;
    Last = BitmapOf(v);
  }
};

class Jpeg : public testing::Test {
 protected:
  void SetUp() override {
    EnableDispatch();
    Connect<&Recorder::Take>(jpeg.OnBitmap, &out);
  }
  void TearDown() override { DisableDispatch(); }

  void Get() {
    TData v;
    jpeg.GetBitmap(v);
  }
  void Load(const std::string& name) {
    TData v = TextValue(name);
    jpeg.Load(v);
  }
  static TStream* StreamOf(const std::string& path) { return new TMemoryStream(ReadFile(path)); }

  TQVJpeg jpeg;
  Recorder out;
};

TEST_F(Jpeg, DecodesOnceAndFiresTheSameBitmap) {
  const std::string jpg = MakeJpeg("colour.jpg", 28, 42, 3, "");
  jpeg.SetPicture(StreamOf(jpg));
  EXPECT_EQ(jpeg.PictureWidth(), 28u);
  EXPECT_FALSE(jpeg.Greyscale());
  Get();
  Get();
  ASSERT_EQ(out.Calls, 2);
  ASSERT_NE(out.Last, nullptr);
  TBitmap* first = out.Last;
  EXPECT_EQ(first->PixelFormat(), pf24Bit);
  EXPECT_EQ(first->Width(), 28);
  EXPECT_EQ(first->Height(), 42);
  Get();
  EXPECT_EQ(out.Last, first);
}

// Reading starts at the stream's position.
TEST_F(Jpeg, PictureReadsFromTheStreamsPosition) {
  const std::string jpg = MakeJpeg("offset.jpg", 10, 10, 1, "-grayscale");
  std::vector<uint8_t> bytes = {1, 2, 3};
  const std::vector<uint8_t> picture = ReadFile(jpg);
  bytes.insert(bytes.end(), picture.begin(), picture.end());
  auto* stream = new TMemoryStream(bytes);
  stream->Seek(3);
  jpeg.SetPicture(stream);
  EXPECT_TRUE(jpeg.Greyscale());
  Get();
  ASSERT_EQ(out.Calls, 1);
  EXPECT_EQ(out.Last->PixelFormat(), pf8Bit);
}

// A missing file (or a folder) keeps the stored picture; a relative name is
// looked up in the program's folder, not the current one.
TEST_F(Jpeg, LoadFollowsThePathRuleAndKeepsThePictureWhenNothingIsThere) {
  const std::string stored = MakeJpeg("stored.jpg", 12, 8, 3, "");
  jpeg.SetPicture(StreamOf(stored));
  const std::string programDir = TempDir() + "program/";
  std::filesystem::create_directories(programDir + "folder.jpg");
  SetProgramDirectory(programDir);
  std::filesystem::current_path(TempDir());

  Load("missing.jpg");
  Load("folder.jpg");
  Load("stored.jpg");  // in the current folder, not the program's
  EXPECT_EQ(jpeg.PictureWidth(), 12u);

  std::filesystem::copy_file(MakeJpeg("other.jpg", 20, 6, 3, "-progressive"),
                             programDir + "other.jpg");
  Load("other.jpg");
  EXPECT_EQ(jpeg.PictureWidth(), 20u);
  EXPECT_TRUE(jpeg.Progressive());
  Get();
  ASSERT_EQ(out.Calls, 1);
  EXPECT_EQ(out.Last->Width(), 20);

  std::filesystem::copy_file(stored, TempDir() + "expanded.jpg");
  Load("%tmpdir%expanded.jpg");
  EXPECT_EQ(jpeg.PictureWidth(), 12u);
}

// An empty file, a file without a JPEG header: no picture, nothing fired.
TEST_F(Jpeg, UnreadableDataLeavesNoPicture) {
  const std::string empty = TempDir() + "empty.jpg";
  WriteFile(empty, {});
  const std::string text = TempDir() + "text.jpg";
  WriteFile(text, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
  for (const std::string& path : {empty, text}) {
    jpeg.SetPicture(StreamOf(MakeJpeg("good.jpg", 8, 8, 3, "")));
    StderrCapture said;
    Load(path);
    EXPECT_EQ(jpeg.PictureWidth(), 0u) << path;
    Get();
    // One line names the file and says why; the windows stay as they are.
    EXPECT_EQ(said.Lines(), 1) << said.Text();
    EXPECT_EQ(said.Lines("flickerbox: cannot show the picture " + path + ": "), 1) << said.Text();
  }
  {
    StderrCapture said;
    Load(TempDir() + "missing.jpg");
    EXPECT_NE(said.Text().find("missing.jpg: no such file"), std::string::npos) << said.Text();
  }
  jpeg.SetPicture(nullptr);
  Get();
  EXPECT_EQ(out.Calls, 0);
}

// A picture of more pixels than the decoder takes is refused on its header,
// when it is loaded: one line with the file's name and its size, and no
// picture to decode. Just under the limit it loads.
TEST_F(Jpeg, PictureOfTooManyPixelsIsRefusedWhenLoaded) {
  const std::vector<uint8_t> small = ReadFile(MakeJpeg("small.jpg", 8, 8, 3, ""));
  const std::string big = TempDir() + "big.jpg";
  WriteFile(big, WithSize(small, 9000, 8000));
  StderrCapture said;
  Load(big);
  EXPECT_EQ(jpeg.PictureWidth(), 0u);
  EXPECT_EQ(said.Lines(), 1) << said.Text();
  EXPECT_EQ(said.Lines("flickerbox: cannot show the picture " + big +
                       ": larger than 64 megapixels: 9000 x 8000"),
            1)
      << said.Text();
  Get();
  EXPECT_EQ(out.Calls, 0);
  EXPECT_EQ(said.Lines(), 1) << "said again when asked for the bitmap: " << said.Text();

  WriteFile(big, WithSize(small, 8000, 8000));
  Load(big);
  EXPECT_EQ(jpeg.PictureWidth(), 8000u);
  EXPECT_EQ(jpeg.Problem(), "");
}

// A file past the size cap is refused before it is read, even when it
// starts with a good header (a sparse file: it takes no disk).
TEST_F(Jpeg, TooLongFileLeavesNoPicture) {
  const std::string big = TempDir() + "big.jpg";
  std::filesystem::copy_file(MakeJpeg("small.jpg", 8, 8, 3, ""), big);
  std::filesystem::resize_file(big, uintmax_t(TQVJpeg::kMaxDataBytes) + 1);
  jpeg.SetPicture(StreamOf(MakeJpeg("good.jpg", 8, 8, 3, "")));
  Load(big);
  EXPECT_EQ(jpeg.PictureWidth(), 0u);
  Get();
  EXPECT_EQ(out.Calls, 0);
}

// Damage after a good header: the picture is handed out as far as it goes.
TEST_F(Jpeg, DamagedPictureIsStillHandedOut) {
  std::vector<uint8_t> data = ReadFile(MakeJpeg("damaged.jpg", 96, 64, 3, ""));
  data.resize(data.size() * 3 / 4);
  jpeg.SetPicture(new TMemoryStream(data));
  Get();
  ASSERT_EQ(out.Calls, 1);
  EXPECT_EQ(out.Last->Width(), 96);
  EXPECT_EQ(out.Last->Height(), 64);
}

}  // namespace jpeg_test
