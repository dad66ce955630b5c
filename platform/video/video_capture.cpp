#include "platform/video/video_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/video/capture_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long to wait before asking a device again that had no frame ready.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// A frame this close to its preview time is drawn rather than left for the
// next one, so a 30 frames/s camera keeps its pace at a 33 ms preview rate.
constexpr auto kPreviewSlack = std::chrono::milliseconds(5);
// Time stamps further ahead than this are a jump in the source's clock, not
// a frame to wait for.
constexpr double kLongestWait = 1.0;

double Seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

struct TVideoCapture::TShared {
  TShared(int32_t parent, const TVideoRect& rect, int32_t previewRateMs, bool stretch)
      : parent(parent),
        rect(rect),
        rate(std::max<int32_t>(previewRateMs, 0)),
        stretch(stretch),
        camera(NamedCamera()) {}

  void Run();
  void RunCapture();
  // Sleeps until `until` or a stop; false on a stop.
  bool Sleep(Clock::time_point until);
  // Draws unless stopped; false when stopped or the parent is gone.
  bool Draw(TFramePainter& painter, const AVFrame& frame);

  const int32_t parent;
  const TVideoRect rect;
  const std::chrono::milliseconds rate;
  const bool stretch;
  const std::string camera;
  std::atomic<bool> stop{false};  // also read by FFmpeg's interrupt poll
  std::atomic<bool> ended{false};
  std::atomic<int64_t> drawn{0};
  // Held while a frame is drawn: once the destructor has taken it with the
  // stop set, nothing more is drawn.
  std::mutex drawLock;
  std::mutex lock;
  std::condition_variable wake;
  bool finished = false;  // under lock: the thread has nothing left to do
};

TVideoCapture::TVideoCapture(int32_t parent, const TVideoRect& rect, int32_t previewRateMs,
                             bool stretch)
    : shared_(std::make_shared<TShared>(parent, rect, previewRateMs, stretch)) {
  try {
    thread_ = std::thread([shared = shared_] { shared->Run(); });
  } catch (const std::system_error&) {
    shared_->ended.store(true);
  }
}

TVideoCapture::~TVideoCapture() {
  TShared& s = *shared_;
  {
    std::lock_guard drawing(s.drawLock);
    std::lock_guard guard(s.lock);
    s.stop.store(true);
  }
  s.wake.notify_all();
  if (!thread_.joinable()) return;
  bool finished = false;
  {
    std::unique_lock guard(s.lock);
    finished =
        s.wake.wait_for(guard, std::chrono::milliseconds(kStopWaitMs), [&] { return s.finished; });
  }
  if (finished) {
    thread_.join();
  } else {
    // Held in the device's open or a read that nothing interrupts.
    thread_.detach();
  }
}

TVideoRect TVideoCapture::Rect() const { return shared_->rect; }
bool TVideoCapture::Ended() const { return shared_->ended.load(); }
int64_t TVideoCapture::FramesDrawn() const { return shared_->drawn.load(); }

bool TVideoCapture::TShared::Sleep(Clock::time_point until) {
  std::unique_lock guard(lock);
  return !wake.wait_until(guard, until, [&] { return stop.load(); });
}

bool TVideoCapture::TShared::Draw(TFramePainter& painter, const AVFrame& frame) {
  std::lock_guard drawing(drawLock);
  if (stop.load()) return false;
  return painter.Draw(frame, rect, stretch);
}

void TVideoCapture::TShared::Run() {
  RunCapture();
  std::lock_guard guard(lock);
  finished = true;
  wake.notify_all();
}

void TVideoCapture::TShared::RunCapture() {
  std::string why;
  auto reader = TCaptureReader::OpenCamera(camera, &stop, &why);
  if (!reader && !stop.load()) {
    std::fprintf(stderr, "flickerbox: no camera picture: %s\n", why.c_str());
  }
  if (reader) {
    TFramePainter painter(parent, 0);
    double origin = 0.0;  // steady-clock seconds at which the source's time 0 is due
    bool started = false;
    Clock::time_point nextPreview = Clock::now();
    while (!stop.load()) {
      AVFrame* frame = nullptr;
      double t = 0.0;
      const TCaptureReader::TRead read = reader->Next(frame, t);
      if (read == TCaptureReader::TRead::End) {
        if (!stop.load()) {
          std::fputs("flickerbox: the camera stopped sending pictures\n", stderr);
        }
        break;
      }
      if (read == TCaptureReader::TRead::Again) {
        if (!Sleep(Clock::now() + kPollInterval)) break;
        continue;
      }
      if (!std::isnan(t)) {
        const double now = Seconds(Clock::now());
        if (!started || origin + t - now > kLongestWait) origin = now - t;
        const double due = origin + t;
        if (due > now && !Sleep(Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(due))))) {
          break;
        }
      }
      started = true;
      const Clock::time_point now = Clock::now();
      if (now + kPreviewSlack < nextPreview) continue;
      if (!Draw(painter, *frame)) break;  // stopped, or the parent is gone
      drawn.fetch_add(1);
      nextPreview = now + rate;
    }
  }
  if (!stop.load()) ended.store(true);
}
