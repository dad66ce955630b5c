// TQVDirectShowPlayer: clips drawn into the owner window's surface at their
// pace, letterboxing, the end of a clip, bad files, and threads that end
// with Stop.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <string>
#include <vector>

#include "elements/media/direct_show_player.h"
#include "tests/elements/media/video_fixtures.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/stderr_capture.h"

namespace direct_show_player_test {

using namespace video_fixtures;

class PlayerTest : public testing::Test {
 protected:
  void Play(TQVDirectShowPlayer& player, const std::string& file, const OwnerWindow& owner) {
    PlayClip(player, file, owner);
  }
  void Fit(TQVDirectShowPlayer& player) {
    TData v;
    player.FitWindow(v);
  }
  void Stop(TQVDirectShowPlayer& player) { StopClip(player); }

  DispatchScope dispatch_;
};

// Writes width and height into the stream header (BITMAPINFOHEADER in
// 'strf') and the main header ('avih') of an AVI file.
void PatchAviSize(std::vector<uint8_t>& avi, int32_t width, int32_t height) {
  auto put = [&](size_t at, int32_t value) {
    ASSERT_LE(at + 4, avi.size());
    std::memcpy(avi.data() + at, &value, 4);
  };
  auto find = [&](const char* tag) {
    for (size_t i = 0; i + 4 <= avi.size(); ++i)
      if (std::memcmp(avi.data() + i, tag, 4) == 0) return i;
    return avi.size();
  };
  const size_t avih = find("avih");
  const size_t strf = find("strf");
  ASSERT_LT(avih, avi.size());
  ASSERT_LT(strf, avi.size());
  put(avih + 8 + 32, width);
  put(avih + 8 + 36, height);
  put(strf + 8 + 4, width);
  put(strf + 8 + 8, height);
}

TEST_F(PlayerTest, StoredClipPlaysInItsAreaThenLetterboxes) {
  OwnerWindow owner(400, 400);
  const std::string clip = StoredClip();
  TQVDirectShowPlayer player;
  Play(player, clip, owner);

  // Until FitWindow the clip (320 x 192) shows at its own size at (0, 0).
  ASSERT_TRUE(WaitFor([&] { return IsVideo(owner.Pixel(319, 191)); }));
  EXPECT_TRUE(IsVideo(owner.Pixel(0, 0)));
  EXPECT_TRUE(IsWhite(owner.Pixel(320, 100)));
  EXPECT_TRUE(IsWhite(owner.Pixel(100, 192)));
  TBitmap first;
  CopyFromWindow(owner.Handle(), 0, 0, 320, 192, first);
  EXPECT_TRUE(WaitFor([&] {
    TBitmap now;
    CopyFromWindow(owner.Handle(), 0, 0, 320, 192, now);
    return Snapshot(now) != Snapshot(first);
  })) << "the picture should change as the clip plays";

  // 320 x 192 in 400 x 400: the whole width, 240 rows from row 80. The rows
  // the first frames covered above that get the background back.
  Fit(player);
  ASSERT_TRUE(
      WaitFor([&] { return IsVideo(owner.Pixel(399, 319)) && IsWhite(owner.Pixel(0, 79)); }));
  EXPECT_TRUE(IsVideo(owner.Pixel(0, 80)));
  EXPECT_TRUE(IsWhite(owner.Pixel(200, 0)));
  EXPECT_TRUE(IsWhite(owner.Pixel(399, 320)));
  Stop(player);
}

// The proportions decide which side fills the owner; positions and sizes
// round half to even.
TEST_F(PlayerTest, FitWindowLetterboxes) {
  struct Case {
    int clipWidth, clipHeight, ownerWidth, ownerHeight;
    int x, y, width, height;
  };
  // Only the clips' proportions count, so they are small.
  const Case cases[] = {
      {32, 24, 400, 400, 0, 50, 400, 300},  // wider than the owner (320 x 240)
      {48, 64, 400, 400, 50, 0, 300, 400},  // taller than the owner (480 x 640)
      {48, 64, 401, 400, 50, 0, 300, 400},  // x 50.5 goes to 50
      {48, 64, 403, 400, 52, 0, 300, 400},  // x 51.5 goes to 52
      {30, 20, 401, 400, 0, 66, 401, 267},  // height 267.33, y 66.5 goes to 66
      {20, 20, 400, 400, 0, 0, 400, 400},   // same proportions: all of it
  };
  // One ffmpeg run makes every clip.
  QStringList args{"-filter_complex"};
  QString graph = QString("color=c=red:s=64x64:r=10,split=%1").arg(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) graph += QString("[s%1]").arg(i);
  for (size_t i = 0; i < std::size(cases); ++i) {
    graph +=
        QString(";[s%1]scale=%2:%3[o%1]").arg(i).arg(cases[i].clipWidth).arg(cases[i].clipHeight);
  }
  args << graph;
  std::vector<std::string> clips;
  for (size_t i = 0; i < std::size(cases); ++i) {
    clips.push_back(TempDir() + "solid" + std::to_string(i) + ".avi");
    args << "-map" << QString("[o%1]").arg(i) << "-frames:v"
         << "2"
         << "-c:v"
         << "mjpeg";
    if (i + 1 < std::size(cases)) args << QString::fromStdString(clips.back());
  }
  MakeClip("solid" + std::to_string(std::size(cases) - 1) + ".avi", args);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string& clip = clips[i];
    SCOPED_TRACE(testing::Message() << c.clipWidth << "x" << c.clipHeight << " in " << c.ownerWidth
                                    << "x" << c.ownerHeight);
    OwnerWindow owner(c.ownerWidth, c.ownerHeight);
    TQVDirectShowPlayer player;
    Play(player, clip, owner);
    ASSERT_TRUE(WaitFor([&] { return IsRed(owner.Pixel(0, 0)); }));
    Fit(player);
    const int right = c.x + c.width - 1;
    const int bottom = c.y + c.height - 1;
    ASSERT_TRUE(WaitFor([&] {
      return IsRed(owner.Pixel(c.x, c.y)) && IsRed(owner.Pixel(right, bottom)) &&
             (c.x == 0 || IsWhite(owner.Pixel(c.x - 1, c.y))) &&
             (c.y == 0 || IsWhite(owner.Pixel(c.x, c.y - 1)));
    }));
    EXPECT_TRUE(c.x + c.width == c.ownerWidth || IsWhite(owner.Pixel(right + 1, bottom)));
    EXPECT_TRUE(c.y + c.height == c.ownerHeight || IsWhite(owner.Pixel(right, bottom + 1)));
    Stop(player);
  }
}

// The clip's last frame comes out of the decoder only when it is flushed
// (B-frames hold it back); it must be drawn and stay, and OnEnd fires once.
TEST_F(PlayerTest, EndOfClipKeepsTheLastFrameAndFiresOnEndOnce) {
  const std::string clip = MakeClip(
      "blue-then-red.avi", {"-filter_complex",
                            "color=c=blue:s=64x48:r=25:d=0.2[a];color=c=red:s=64x48:r=25:d=0.04[b];"
                            "[a][b]concat=n=2:v=1:a=0",
                            "-c:v", "mpeg4", "-bf", "2", "-q:v", "3"});
  OwnerWindow owner(64, 48);
  TQVDirectShowPlayer player;
  CountingEnd ended;
  Connect<&CountingEnd::Take>(player.OnEnd, &ended);
  Play(player, clip, owner);
  ASSERT_TRUE(WaitFor([&] { return ended.Calls.load() > 0; }));
  Pause(100);
  EXPECT_EQ(ended.Calls.load(), 1);
  EXPECT_TRUE(IsRed(owner.Pixel(32, 24)));
  Stop(player);
  EXPECT_TRUE(IsRed(owner.Pixel(32, 24))) << "Stop leaves the last frame";
}

// Nothing that is not a playable clip draws anything or fires OnEnd, and
// FitWindow with it does nothing.
TEST_F(PlayerTest, BadFilesShowNothing) {
  const std::string stored = StoredClip();
  const std::vector<uint8_t> storedBytes = ReadFile(stored);
  // The ASF header object's size (bytes 16-23), then the data object's own
  // 50-byte header: the clip with no packet at all.
  uint64_t headerSize = 0;
  std::memcpy(&headerSize, storedBytes.data() + 16, 8);
  const size_t dataStart = size_t(headerSize) + 50;
  ASSERT_LT(dataStart, storedBytes.size());

  std::vector<uint8_t> raw =
      ReadFile(MakeClip("raw.avi", {"-f", "lavfi", "-i", "color=c=red:s=16x16:r=10", "-frames:v",
                                    "3", "-c:v", "rawvideo", "-pix_fmt", "bgr24"}));
  std::vector<uint8_t> noSize = raw;
  PatchAviSize(noSize, 0, 0);
  std::vector<uint8_t> huge = raw;
  PatchAviSize(huge, 5000, 5000);

  const std::string dir = TempDir();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::string concat = "ffconcat version 1.0\nfile '" + stored + "'\n";
  const std::string hls =
      "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + stored + "\n#EXT-X-ENDLIST\n";
  std::vector<Case> cases = {
      {"empty.avi", {}},
      {"header-only.asf",
       std::vector<uint8_t>(storedBytes.begin(), storedBytes.begin() + dataStart)},
      {"no-size.avi", noSize},
      {"oversized.avi", huge},
      {"concat-list.avi", std::vector<uint8_t>(concat.begin(), concat.end())},
      {"hls-list.avi", std::vector<uint8_t>(hls.begin(), hls.end())},
  };
  for (const Case& c : cases) WriteFile(dir + c.name, c.bytes);
  const std::string audioOnly =
      MakeClip("audio-only.avi",
               {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-c:a", "pcm_s16le"});

  std::vector<std::string> paths = {dir + "missing.avi", dir, audioOnly};
  for (const Case& c : cases) paths.push_back(dir + c.name);

  TQVDirectShowPlayer player;
  CountingEnd ended;
  Connect<&CountingEnd::Take>(player.OnEnd, &ended);
  Fit(player);  // no clip yet
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    OwnerWindow owner(64, 64);
    StderrCapture said;
    // Played twice, as the video source does for one choice: one refusal.
    Play(player, path, owner);
    Play(player, path, owner);
    Fit(player);
    // One line of ours on stderr names the file and says why (FFmpeg may
    // add its errors, nothing below them).
    EXPECT_TRUE(WaitFor([&] { return said.Lines("flickerbox: ") >= 1; }, 3000));
    Pause(100);
    EXPECT_TRUE(owner.AllWhite());
    EXPECT_EQ(ended.Calls.load(), 0);
    Stop(player);
    const std::string text = said.Text();
    EXPECT_EQ(said.Lines("flickerbox: "), 1) << text;
    const bool named =
        text.find("flickerbox: cannot play the clip " + path + ": ") != std::string::npos ||
        text.find("flickerbox: the clip " + path + " ") != std::string::npos;
    EXPECT_TRUE(named) << text;
    EXPECT_LE(av_log_get_level(), AV_LOG_ERROR) << "FFmpeg's log below errors is kept quiet";
  }
  // Chosen again after a Stop: a new refusal, said again.
  OwnerWindow owner(64, 64);
  StderrCapture said;
  Play(player, paths[0], owner);
  Stop(player);
  Play(player, paths[0], owner);
  EXPECT_EQ(said.Lines("flickerbox: cannot play the clip"), 2) << said.Text();
}

// A clip cut off in the middle plays what it has and stops there.
TEST_F(PlayerTest, TruncatedClipPlaysWhatItHas) {
  // 2 s of clip; the cut leaves its header and about half a second.
  const std::string whole = SolidClip("whole.avi", 64, 64, "red", 20);
  std::vector<uint8_t> bytes = ReadFile(whole);
  bytes.resize(bytes.size() * 2 / 3);
  const std::string cut = TempDir() + "cut.avi";
  WriteFile(cut, bytes);
  const int before = BaselineThreadCount();
  OwnerWindow owner(64, 64);
  TQVDirectShowPlayer player;
  Play(player, cut, owner);
  EXPECT_TRUE(WaitFor([&] { return IsRed(owner.Pixel(32, 32)); }));
  Pause(1000);  // past the cut
  Stop(player);
  EXPECT_EQ(ThreadCount(), before);
}

// Play twice keeps one playback (one decoding and one watch thread); Stop
// gives every thread back, also from StopThreads, which may come twice and
// leaves the element usable.
TEST_F(PlayerTest, ThreadsComeAndGoWithPlayAndStop) {
  const std::string clip = StoredClip();
  OwnerWindow owner(320, 192);
  TQVDirectShowPlayer player;
  const int before = BaselineThreadCount();

  Play(player, clip, owner);
  const int playing = ThreadCount();
  EXPECT_EQ(playing, before + 2);
  Play(player, clip, owner);
  EXPECT_EQ(ThreadCount(), playing);
  Stop(player);
  EXPECT_EQ(ThreadCount(), before);
  Stop(player);

  Play(player, clip, owner);
  player.StopThreads();
  player.StopThreads();
  EXPECT_EQ(ThreadCount(), before);
  Play(player, clip, owner);
  EXPECT_TRUE(WaitFor([&] { return IsVideo(owner.Pixel(10, 10)); }));
  Stop(player);
  EXPECT_EQ(ThreadCount(), before);

  // The screen (handle 0) is no owner: nothing plays.
  TData screen = IntegerValue(0);
  player.Play(screen);
  EXPECT_EQ(ThreadCount(), before);
  Stop(player);
}

// Quick sequences of Play, FitWindow and Stop, some before the first frame,
// end clean (the thread sanitizer build runs this too).
TEST_F(PlayerTest, PlayStopLoops) {
  const std::string clip = StoredClip();
  OwnerWindow owner(200, 200);
  const int before = BaselineThreadCount();
  TQVDirectShowPlayer player;
  for (int i = 0; i < 8; ++i) {
    Play(player, clip, owner);
    if (i % 2) WaitFor([&] { return IsVideo(owner.Pixel(5, 5)); }, 500);
    Fit(player);
    Pause(i % 3 * 10);
    Stop(player);
    Play(player, clip, owner);
    Stop(player);
  }
  EXPECT_EQ(ThreadCount(), before);
}

// An owner destroyed while its clip plays stops the drawing; the element
// stays usable.
TEST_F(PlayerTest, OwnerDestroyedWhilePlaying) {
  const std::string clip = StoredClip();
  auto owner = std::make_unique<OwnerWindow>(100, 100);
  TQVDirectShowPlayer player;
  Play(player, clip, *owner);
  ASSERT_TRUE(WaitFor([&] { return IsVideo(owner->Pixel(5, 5)); }));
  owner->Destroy();
  Pause(150);
  Fit(player);
  Stop(player);

  OwnerWindow next(100, 100);
  Play(player, clip, next);
  EXPECT_TRUE(WaitFor([&] { return IsVideo(next.Pixel(5, 5)); }));
}

}  // namespace direct_show_player_test
