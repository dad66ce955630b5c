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

TVideoCapture::TVideoCapture(int32_t parent, const TVideoRect& rect, int32_t previewRateMs,
                             bool stretch)
    : parent_(parent),
      rect_(rect),
      rate_(std::max<int32_t>(previewRateMs, 0)),
      stretch_(stretch),
      camera_(NamedCamera()) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    ended_.store(true);
  }
}

TVideoCapture::~TVideoCapture() {
  {
    std::lock_guard guard(lock_);
    stop_.store(true);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TVideoCapture::Sleep(Clock::time_point until) {
  std::unique_lock guard(lock_);
  return !wake_.wait_until(guard, until, [&] { return stop_.load(); });
}

void TVideoCapture::Run() {
  std::string why;
  auto reader = TCaptureReader::OpenCamera(camera_, &stop_, &why);
  if (!reader && !stop_.load()) {
    std::fprintf(stderr, "flickerbox: no camera picture: %s\n", why.c_str());
  }
  if (reader) {
    TFramePainter painter(parent_, 0);
    double origin = 0.0;  // steady-clock seconds at which the source's time 0 is due
    bool started = false;
    Clock::time_point nextPreview = Clock::now();
    while (!stop_.load()) {
      AVFrame* frame = nullptr;
      double t = 0.0;
      const TCaptureReader::TRead read = reader->Next(frame, t);
      if (read == TCaptureReader::TRead::End) {
        if (!stop_.load()) {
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
        if (due > now &&
            !Sleep(Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(due))))) {
          break;
        }
      }
      started = true;
      const Clock::time_point now = Clock::now();
      if (now + kPreviewSlack < nextPreview) continue;
      if (!painter.Draw(*frame, rect_, stretch_)) break;  // the parent is gone
      drawn_.fetch_add(1);
      nextPreview = now + rate_;
    }
  }
  if (!stop_.load()) ended_.store(true);
}
