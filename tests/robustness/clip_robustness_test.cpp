// Clips given to the clip player element, as the video source does with a
// picked file, while another clip plays: every row is shown or shows
// nothing, the other clip keeps playing, no thread or file is left behind
// and a list never makes the player open the clip it names.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "elements/media/direct_show_player.h"
#include "tests/elements/media/video_fixtures.h"
#include "tests/robustness/robustness.h"
#include "tests/support/dispatch_scope.h"

namespace clip_robustness_test {

using namespace video_fixtures;
using robustness::Bytes;
using robustness::Cut;
using robustness::Leftovers;
using robustness::OpenWatch;

// Writes width and height into the main header ('avih') and the stream
// format ('strf') of an AVI file.
size_t Find(const std::vector<uint8_t>& bytes, const char* tag);

std::vector<uint8_t> WithAviSize(std::vector<uint8_t> avi, int32_t width, int32_t height) {
  const size_t avih = Find(avi, "avih"), strf = Find(avi, "strf");
  EXPECT_LT(strf + 20, avi.size());
  if (avih + 48 > avi.size() || strf + 20 > avi.size()) return avi;
  std::memcpy(avi.data() + avih + 8 + 32, &width, 4);
  std::memcpy(avi.data() + avih + 8 + 36, &height, 4);
  std::memcpy(avi.data() + strf + 8 + 4, &width, 4);
  std::memcpy(avi.data() + strf + 8 + 8, &height, 4);
  return avi;
}

size_t Find(const std::vector<uint8_t>& bytes, const char* tag) {
  for (size_t i = 0; i + 4 <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, tag, 4) == 0) return i;
  return bytes.size();
}

class ClipRobustness : public testing::Test {
 protected:
  void Play(TQVDirectShowPlayer& player, const std::string& file, const OwnerWindow& owner) {
    PlayClip(player, file, owner);
  }
  void Stop(TQVDirectShowPlayer& player) { StopClip(player); }
  // The current clip: thirty seconds of a moving test picture.
  std::string LongClip(const std::string& name) {
    return MakeClip(name, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=30", "-c:v",
                           "mjpeg", "-q:v", "5"});
  }
  // True when the current clip's picture changes (within a generous ceiling).
  static bool StillPlaying(const OwnerWindow& owner) {
    const std::vector<uint32_t> before = Snapshot(owner.Pixels());
    return WaitFor([&] { return Snapshot(owner.Pixels()) != before; }, 20000);
  }

  DispatchScope dispatch_;
};

TEST_F(ClipRobustness, EveryClipIsShownOrShowsNothingWhileTheCurrentOneGoesOn) {
  const std::string dir = TempDir();
  const std::vector<uint8_t> raw =
      ReadFile(MakeClip("raw.avi", {"-f", "lavfi", "-i", "color=c=red:s=16x16:r=10", "-frames:v",
                                    "3", "-c:v", "rawvideo", "-pix_fmt", "bgr24"}));
  const std::string other = SolidClip("solid.avi", 64, 48, "red", 20);  // what the lists name
  const std::vector<uint8_t> solid = ReadFile(other);
  const std::vector<uint8_t> mp4 =
      ReadFile(MakeClip("solid.mp4", {"-f", "lavfi", "-i", "color=c=red:s=64x48:r=10", "-frames:v",
                                      "3", "-c:v", "mpeg4"}));
  const std::vector<uint8_t> audioOnly =
      ReadFile(MakeClip("audio-only.avi", {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.3",
                                           "-c:a", "pcm_s16le"}));
  const std::vector<uint8_t> track = ReadStoredResource("STREAM0").value();
  const std::vector<uint8_t> picture = ReadStoredResource("STREAM2").value();

  enum Outcome { Nothing, Shown };
  struct Row {
    std::string name;
    std::vector<uint8_t> bytes;
    Outcome outcome;
    bool namesOther = false;
  };
  const std::vector<Row> rows = {
      {"empty.avi", {}, Nothing},
      {"text.avi", Bytes("A clip? No, a shopping list: milk, bread.\n"), Nothing},
      {"track.avi", track, Nothing},
      {"picture.avi", picture, Nothing},
      {"mp4-named.avi", mp4, Shown},
      {"cut-in-header.avi", Cut(solid, 100), Nothing},
      {"cut-in-padding.avi", Cut(solid, solid.size() / 3), Nothing},
      {"cut-after-two-frames.avi", Cut(solid, Find(solid, "movi") + 600), Shown},
      {"cut-late.avi", Cut(solid, solid.size() * 2 / 3), Shown},
      {"huge.avi", WithAviSize(raw, 16000, 16000), Nothing},
      {"zero-size.avi", WithAviSize(raw, 0, 0), Nothing},
      {"audio-only.avi", audioOnly, Nothing},
      {"concat.avi", Bytes("ffconcat version 1.0\nfile '" + other + "'\n"), Nothing, true},
      {"hls.avi",
       Bytes("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + other + "\n#EXT-X-ENDLIST\n"),
       Nothing, true},
      {"list.mp3", Bytes("#EXTM3U\n" + other + "\n"), Nothing, true},
  };

  OwnerWindow currentOwner(64, 48);
  TQVDirectShowPlayer current;
  Play(current, LongClip("current.avi"), currentOwner);
  ASSERT_TRUE(WaitFor([&] { return IsVideo(currentOwner.Pixel(10, 10)); }));

  TQVDirectShowPlayer player;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir + row.name;
    WriteFile(path, row.bytes);
    const int threads = ThreadCount();
    OpenWatch watch(other);
    Leftovers leftovers;
    {
      OwnerWindow owner(64, 48);
      Play(player, path, owner);
      if (row.outcome == Shown) {
        EXPECT_TRUE(WaitFor([&] { return IsRed(owner.Pixel(32, 24)); }));
      } else {
        Pause(150);
        EXPECT_TRUE(owner.AllWhite());
      }
      Stop(player);
    }
    if (row.namesOther) {
      EXPECT_FALSE(watch.Touched()) << "the clip a list names was opened";
    }
    EXPECT_EQ(ThreadCount(), threads);
    leftovers.Check();
    EXPECT_TRUE(StillPlaying(currentOwner)) << "the current clip stopped";
  }
  Stop(current);
}

// The file is cut to nothing while it plays: the clip stops where it is,
// its threads end with Stop, the current clip goes on.
TEST_F(ClipRobustness, FileCutWhilePlayingStopsThatClipOnly) {
  OwnerWindow currentOwner(64, 48);
  TQVDirectShowPlayer current;
  Play(current, LongClip("current.avi"), currentOwner);
  const int threads = BaselineThreadCount();

  const std::string path = LongClip("cut-while-playing.avi");
  OwnerWindow owner(64, 48);
  TQVDirectShowPlayer player;
  Play(player, path, owner);
  ASSERT_TRUE(WaitFor([&] { return IsVideo(owner.Pixel(10, 10)); }));
  std::filesystem::resize_file(path, 0);
  Pause(300);
  EXPECT_TRUE(StillPlaying(currentOwner));
  Stop(player);
  EXPECT_EQ(ThreadCount(), threads);
  Stop(current);
}

}  // namespace clip_robustness_test
