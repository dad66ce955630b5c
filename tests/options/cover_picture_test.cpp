// A track's cover: found in an MP3's APIC frame, a FLAC picture block and
// an M4A's covr atom (the front cover before others), shown when it is a
// JPEG of any size, CMYK included, and otherwise ignored with one line.
#include "app/cover_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/audio/audio_cover.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_support.h"

namespace cover_picture_test {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Ffmpeg(const std::string& command) {
  return std::system(("ffmpeg -loglevel error -y " + command).c_str()) == 0;
}

// A second of sound in `track` (its container by the name) with the
// pictures given, the last one marked as the front cover.
bool MakeTrack(const std::string& track, const std::vector<std::string>& pictures) {
  std::string command = "-f lavfi -i sine=d=1";
  for (const std::string& p : pictures) command += " -i '" + p + "'";
  command += " -map 0";
  for (size_t i = 0; i < pictures.size(); ++i) command += " -map " + std::to_string(i + 1);
  command += " -c:v copy";
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::string n = std::to_string(i);
    command += " -disposition:v:" + n + " attached_pic -metadata:s:v:" + n + " comment='" +
               (i + 1 == pictures.size() ? "Cover (front)" : "Cover (back)") + "'";
  }
  if (track.ends_with(".mp3")) command += " -id3v2_version 3";
  return Ffmpeg(command + " '" + track + "'");
}

class CoverPicture : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    dir_ = TempDir();
  }
  std::string Picture(const std::string& name, const std::string& size) {
    const std::string path = dir_ + name;
    EXPECT_TRUE(Ffmpeg("-f lavfi -i testsrc2=s=" + size + " -frames:v 1 '" + path + "'"));
    return path;
  }
  std::string dir_;
};

TEST_F(CoverPicture, FoundInEveryContainerAndShownWhenAJpeg) {
  const std::string front = Picture("front.jpg", "64x48");
  const std::string back = Picture("back.jpg", "32x32");
  const std::string large = Picture("large.jpg", "3000x3000");
  const std::string cmyk = SourceDir() + "/tests/fixtures/jpeg/cmyk.jpg";
  struct Row {
    std::string track;
    std::vector<std::string> pictures;
    std::string shown;  // the picture file whose bytes the cover is
  };
  const Row rows[] = {
      {"id3.mp3", {back, front}, front}, {"picture.flac", {front}, front},
      {"covr.m4a", {front}, front},      {"large.mp3", {large}, large},
      {"cmyk.flac", {cmyk}, cmyk},
  };
  StderrCapture err;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.track);
    const std::string track = dir_ + row.track;
    ASSERT_TRUE(MakeTrack(track, row.pictures));
    TAudioCover cover;
    ASSERT_EQ(ReadAudioCover(track, cover), TAudioCoverResult::Found);
    EXPECT_EQ(cover.Format, "jpeg");
    EXPECT_EQ(cover.Bytes, Bytes(row.shown));
    EXPECT_EQ(TrackCoverJpeg(track), Bytes(row.shown));
  }
  EXPECT_EQ(err.Text(), "") << "a cover that is shown says nothing";
}

TEST_F(CoverPicture, NoneAndWhatCannotBeShown) {
  const std::string jpeg = Picture("cover.jpg", "64x64");
  const std::string png = Picture("cover.png", "64x64");
  // The second half of the picture lost.
  const std::string whole = Bytes(jpeg);
  const std::string damaged = dir_ + "damaged.jpg";
  std::ofstream(damaged, std::ios::binary) << whole.substr(0, whole.size() / 2);

  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=d=1 '" + dir_ + "plain.mp3'"));
  ASSERT_TRUE(MakeTrack(dir_ + "png.mp3", {png}));
  ASSERT_TRUE(MakeTrack(dir_ + "damaged.flac", {damaged}));
  TAudioCover cover;
  EXPECT_EQ(ReadAudioCover(dir_ + "plain.mp3", cover), TAudioCoverResult::NoCover);
  EXPECT_EQ(ReadAudioCover(dir_ + "missing.mp3", cover), TAudioCoverResult::NotAFile);
  EXPECT_EQ(ReadAudioCover(dir_ + "png.mp3", cover), TAudioCoverResult::Found);
  EXPECT_EQ(cover.Format, "png");

  struct Row {
    std::string track;
    std::string says;  // "" = nothing
  };
  const Row rows[] = {
      {"plain.mp3", ""},
      {"missing.mp3", ""},
      {"png.mp3", "the cover of " + dir_ +
                      "png.mp3 is ignored: a png picture, and only JPEG pictures can be shown\n"},
      {"damaged.flac",
       "the cover of " + dir_ + "damaged.flac is ignored: the picture is damaged\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.track);
    StderrCapture err;
    EXPECT_EQ(TrackCoverJpeg(dir_ + row.track), "");
    EXPECT_EQ(err.Text(), row.says.empty() ? "" : "flickerbox: " + row.says);
  }
}

}  // namespace cover_picture_test
