// A clip on a file system whose reads stop answering (a network share
// that went away), played through TQVDirectShowPlayer: the GUI thread is
// never held by it for longer than the player's bounds, the next clip
// plays, and the thread left behind draws nothing and ends once the read
// returns. The file system is a real one (tests/support/stalling_fs.cpp,
// FUSE): it needs root and /dev/fuse, and the test skips without them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "elements/media/direct_show_player.h"
#include "platform/video/video_player.h"
#include "tests/elements/media/video_fixtures.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/stalling_share.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/watchdog.h"

namespace stalled_clip_test {

using namespace video_fixtures;
using Clock = std::chrono::steady_clock;

class StalledClip : public testing::Test {
 protected:
  void Play(TQVDirectShowPlayer& player, const std::string& file, const OwnerWindow& owner) {
    PlayClip(player, file, owner);
  }
  void Stop(TQVDirectShowPlayer& player) { StopClip(player); }
  // A clip of changing pictures, big enough per frame that its reads go
  // on while it plays.
  std::string NoisyClip() {
    return MakeClip("noisy.avi",
                    {"-f", "lavfi", "-i", "color=c=blue:s=320x240:r=10,noise=alls=100:allf=t", "-t",
                     "30", "-c:v", "mjpeg", "-q:v", "2"});
  }

  DispatchScope dispatch_;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads stop while the clip plays; the next clip is asked for (Play stops
// the one that plays, as "загрузка AVI" does).
TEST_F(StalledClip, TheNextClipPlaysWhileTheStalledOneWaits) {
  StallingShare share(NoisyClip());
  if (!share.Mounted()) GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
  const std::string red = SolidClip("red.avi", 64, 64, "red", 20);
  const int before = BaselineThreadCount();
  OwnerWindow owner(64, 64);
  TQVDirectShowPlayer player;
  Play(player, share.Path(), owner);
  ASSERT_TRUE(WaitFor([&] { return IsVideo(owner.Pixel(32, 32)); }, 10000));
  share.Stall();
  ASSERT_TRUE(share.Holds(20000)) << "the player should read on";
  {
    Watchdog watchdog("playing the next clip beside a stalled one", std::chrono::seconds(60));
    const auto start = Clock::now();
    Play(player, red, owner);
    const double took = SecondsSince(start);
    EXPECT_LT(took, 30.0) << "bounded by the player's waits";
    std::printf("Play beside the stalled clip returned in %.2f s\n", took);
  }
  EXPECT_TRUE(WaitFor([&] { return IsRed(owner.Pixel(32, 32)); }, 10000));
  // The stalled thread's read returns: it draws nothing and ends.
  share.Answer();
  Pause(300);
  EXPECT_TRUE(IsRed(owner.Pixel(32, 32)));
  Stop(player);
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() == before; }, 10000))
      << ThreadCount() << " threads, " << before << " before";
}

// The file stops answering before the clip is opened: Play gives up after
// its wait, says so in one line, and the element stays usable.
TEST_F(StalledClip, AClipThatNeverAnswersIsRefusedAfterTheWait) {
  StallingShare share(SolidClip("blue.avi", 64, 64, "blue", 20));
  if (!share.Mounted()) GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
  const std::string red = SolidClip("red.avi", 64, 64, "red", 20);
  OwnerWindow owner(64, 64);
  TQVDirectShowPlayer player;
  share.Stall();
  StderrCapture said;
  {
    Watchdog watchdog("playing a clip that never answers", std::chrono::seconds(60));
    const auto start = Clock::now();
    Play(player, share.Path(), owner);
    const double took = SecondsSince(start);
    EXPECT_GE(took, TVideoPlayer::kOpenWaitMs / 1000.0 * 0.9);
    EXPECT_LT(took, 30.0);
  }
  EXPECT_EQ(said.Lines("flickerbox: "), 1) << said.Text();
  EXPECT_NE(said.Text().find("flickerbox: cannot play the clip " + share.Path() +
                             ": the file does not answer"),
            std::string::npos)
      << said.Text();
  EXPECT_TRUE(owner.AllWhite());
  {
    Watchdog watchdog("the next clip after one that never answered", std::chrono::seconds(60));
    Play(player, red, owner);
  }
  EXPECT_TRUE(WaitFor([&] { return IsRed(owner.Pixel(32, 32)); }, 10000));
  Stop(player);
  share.Answer();
}

}  // namespace stalled_clip_test
