// TQVWebCam with a generated picture standing in for the camera
// (FLICKERBOX_CAMERA=lavfi:...): the preview in the parent's surface, one
// capture per Start, and no camera or a camera that goes away.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "elements/media/web_cam.h"
#include "tests/elements/media/video_fixtures.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/probes.h"
#include "tests/support/stderr_capture.h"

namespace web_cam_test {

using namespace video_fixtures;

// The test picture, dimmed so that no pixel is the parent's white.
constexpr const char* kCamera =
    "lavfi:testsrc=size=64x48:rate=30,lutrgb=r=val*3/4:g=val*3/4:b=val*3/4";

class WebCamTest : public testing::Test {
 protected:
  void SetUp() override {
    Camera(kCamera);
    // Start is reached through a link, so that its forward to OnStart runs.
    Connect<&TQVWebCam::Start>(start_, &cam);
    Connect<&probes::Recorder::Take>(cam.OnStart, &started);
  }
  void TearDown() override { unsetenv("FLICKERBOX_CAMERA"); }

  static void Camera(const char* device) { setenv("FLICKERBOX_CAMERA", device, 1); }
  void Start(const OwnerWindow& parent) { FireInteger(start_, parent.Handle()); }
  void Start(int32_t handle) { FireInteger(start_, handle); }
  void Stop() {
    TData v;
    cam.Stop(v);
  }

  DispatchScope dispatch_;
  TQVWebCam cam;
  probes::Recorder started;

 private:
  TLink start_;
};

// The preview covers the parent's rectangle (stretched) or only the frame's
// own size (1:1), and moves on over time.
TEST_F(WebCamTest, PreviewFillsTheParentStretchedOrOneToOne) {
  struct Case {
    int32_t scale;
    int drawnX, drawnY;  // drawn either way
    int farX, farY;      // drawn only when stretched
  };
  const Case cases[] = {{1, 2, 2, 97, 77}, {0, 2, 2, 80, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    OwnerWindow parent(100, 80);
    cam.Scale = c.scale;
    cam.PreviewRate = 10;
    Start(parent);
    ASSERT_TRUE(WaitFor([&] { return IsVideo(parent.Pixel(c.drawnX, c.drawnY)); }));
    const TBitmap first = parent.Pixels();
    EXPECT_TRUE(WaitFor([&] { return Snapshot(parent.Pixels()) != Snapshot(first); }));
    EXPECT_EQ(IsVideo(parent.Pixel(c.farX, c.farY)), c.scale == 1);
    Stop();
  }
  EXPECT_EQ(started.Calls, 2);
}

// Start twice keeps one capture (no further thread); Stop gives the threads
// back and a second Stop, or one before any Start, does nothing.
TEST_F(WebCamTest, OneCapturePerStartAndThreadsBackAfterStop) {
  OwnerWindow parent(64, 48);
  const int before = BaselineThreadCount();
  Stop();
  Start(parent);
  ASSERT_TRUE(WaitFor([&] { return IsVideo(parent.Pixel(10, 10)); }));
  const int capturing = ThreadCount();
  EXPECT_GT(capturing, before);
  OwnerWindow other(64, 48);
  Start(other);
  EXPECT_EQ(ThreadCount(), capturing);
  EXPECT_EQ(cam.ParentWindow(), other.Handle());
  EXPECT_EQ(started.Calls, 2);
  Pause(100);
  EXPECT_TRUE(other.AllWhite()) << "the first capture keeps its parent";
  Stop();
  EXPECT_FALSE(cam.Capturing());
  EXPECT_EQ(ThreadCount(), before);
  Stop();
  cam.StopThreads();
}

// No parent window: no capture, OnStart still passes on.
TEST_F(WebCamTest, StartWithoutAParentPassesOnOnly) {
  auto gone = std::make_unique<OwnerWindow>(10, 10);
  const int32_t stale = gone->Handle();
  gone.reset();
  for (int32_t handle : {0, stale, -5}) {
    Start(handle);
    EXPECT_FALSE(cam.Capturing()) << handle;
  }
  EXPECT_EQ(started.Calls, 3);
}

// A device that is no camera, or none at all: the capture exists but draws
// nothing; Stop and a later Start with a camera work.
TEST_F(WebCamTest, NoCameraDrawsNothingAndStaysUsable) {
  const std::string clip = "avi:" + StoredClip();
  const char* devices[] = {"v4l2:/dev/null", "v4l2:/no/such/video0", "nosuchformat:x",
                           "lavfi",          "lavfi:nosuchfilter",   clip.c_str()};
  OwnerWindow parent(64, 48);
  const int before = BaselineThreadCount();
  for (const char* device : devices) {
    SCOPED_TRACE(device);
    Camera(device);
    StderrCapture said;
    Start(parent);
    EXPECT_TRUE(cam.Capturing());
    // One line says that there is no camera picture and why.
    // (FFmpeg may add its own errors, nothing below them.)
    EXPECT_TRUE(WaitFor([&] { return said.Lines("flickerbox: ") >= 1; }));
    Pause(100);
    EXPECT_TRUE(parent.AllWhite());
    Stop();
    EXPECT_EQ(said.Lines("flickerbox: no camera picture: "), 1) << said.Text();
    EXPECT_EQ(said.Lines("flickerbox: "), 1) << said.Text();
  }
  EXPECT_EQ(ThreadCount(), before);
  EXPECT_EQ(started.Calls, int(std::size(devices)));
  Camera(kCamera);
  Start(parent);
  EXPECT_TRUE(WaitFor([&] { return IsVideo(parent.Pixel(10, 10)); }));
  Stop();
}

// A camera that stops sending (unplugged; here a source that ends): the
// capture thread ends by itself, the picture stays, Stop and Start work.
TEST_F(WebCamTest, CameraThatGoesAwayEndsTheCapture) {
  Camera("lavfi:testsrc=size=64x48:rate=30:duration=0.2,lutrgb=r=val*3/4:g=val*3/4:b=val*3/4");
  OwnerWindow parent(64, 48);
  const int before = BaselineThreadCount();
  Start(parent);
  ASSERT_TRUE(WaitFor([&] { return IsVideo(parent.Pixel(10, 10)); }));
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() == before; }));
  EXPECT_TRUE(IsVideo(parent.Pixel(10, 10)));
  Stop();
  Camera(kCamera);
  OwnerWindow next(64, 48);
  Start(next);
  EXPECT_TRUE(WaitFor([&] { return IsVideo(next.Pixel(10, 10)); }));
  Stop();
}

// Quick Start/Stop sequences, some before the first frame, and a parent
// destroyed under a running capture, end clean (the thread sanitizer build
// runs this too).
TEST_F(WebCamTest, StartStopLoops) {
  OwnerWindow parent(64, 48);
  const int before = BaselineThreadCount();
  for (int i = 0; i < 8; ++i) {
    Start(parent);
    if (i % 2) WaitFor([&] { return IsVideo(parent.Pixel(5, 5)); }, 500);
    Pause(i % 3 * 10);
    Stop();
  }
  auto doomed = std::make_unique<OwnerWindow>(64, 48);
  Start(*doomed);
  WaitFor([&] { return IsVideo(doomed->Pixel(5, 5)); }, 500);
  doomed.reset();
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() == before; }))
      << "a capture whose parent is gone ends by itself";
  Stop();
  EXPECT_EQ(ThreadCount(), before);
}

}  // namespace web_cam_test
