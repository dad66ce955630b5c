#include "platform/video/video_player.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/desktop/failure_notice.h"
#include "platform/desktop/surface.h"
#include "platform/video/clip_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double WallNow() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

Clock::time_point ToTimePoint(double seconds) {
  return Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// Time stamps further ahead than this are taken for a jump in a damaged
// clip, not for a long still picture.
constexpr double kLongestWait = 5.0;

}  // namespace

std::unique_ptr<TVideoPlayer> TVideoPlayer::Play(const std::string& path, int32_t owner,
                                                 std::string* why, bool quiet) {
  if (owner <= 0 || !SurfaceSize(owner, nullptr, nullptr)) {  // 0 is the screen
    if (why) *why = "no window to play it in";
    return nullptr;
  }
  std::unique_ptr<TClipReader> reader = TClipReader::Open(path, nullptr, why);
  if (!reader) return nullptr;
  std::unique_ptr<TVideoPlayer> player(
      new TVideoPlayer(std::move(reader), path, owner, WindowBackgroundColor(owner)));
  player->quiet_ = quiet;
  player->shown_ = av_frame_alloc();
  if (!player->shown_) return nullptr;
  // Joined here, on the caller's thread: the render waits for the first
  // frame from now on, not only once the thread has begun.
  if (render_clock::Running()) player->follower_ = std::make_unique<render_clock::TFollower>();
  try {
    player->thread_ = std::thread([p = player.get()] { p->Run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return player;
}

TVideoPlayer::TVideoPlayer(std::unique_ptr<TClipReader> reader, std::string path,
                           int32_t owner, uint32_t background)
    : reader_(std::move(reader)),
      path_(std::move(path)),
      painter_(owner, background),
      owner_(owner) {
  videoWidth_ = reader_->Width();
  videoHeight_ = reader_->Height();
  rect_ = TVideoRect{0, 0, videoWidth_, videoHeight_};
  // The clip's video area is the only picture in its owner: a clip played
  // there before, of another shape, must not show beside this one.
  painter_.ClearAroundNextFrame();
}

TVideoPlayer::~TVideoPlayer() {
  Stop();
  av_frame_free(&shown_);
}

void TVideoPlayer::Stop() {
  stop_.store(true);
  {
    std::lock_guard guard(lock_);
    waitsCancelled_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TVideoPlayer::SetRect(const TVideoRect& rect) {
  {
    std::lock_guard guard(lock_);
    if (rect_ == rect) return;
    rect_ = rect;
    rectMoved_ = true;
  }
  {
    std::lock_guard drawing(drawLock_);
    // Nothing shown yet: the first frame goes to the new place by itself.
    if (shown_->data[0]) ShowLocked(shown_);
  }
  changed_.notify_all();
}

TVideoRect TVideoPlayer::Rect() const {
  std::lock_guard guard(lock_);
  return rect_;
}

bool TVideoPlayer::Ended() const {
  std::lock_guard guard(lock_);
  return ended_;
}

bool TVideoPlayer::WaitForEnd() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return ended_ || waitsCancelled_; });
  return ended_ && !waitsCancelled_;
}

void TVideoPlayer::CancelWaits() {
  {
    std::lock_guard guard(lock_);
    waitsCancelled_ = true;
  }
  changed_.notify_all();
}

bool TVideoPlayer::Show(AVFrame* frame) {
  std::lock_guard drawing(drawLock_);
  return ShowLocked(frame);
}

bool TVideoPlayer::ShowLocked(AVFrame* frame) {
  if (ownerGone_.load()) return false;
  TVideoRect rect;
  {
    std::lock_guard guard(lock_);
    rect = rect_;
    rectMoved_ = false;
  }
  if (!painter_.Draw(*frame, rect, true)) {
    ownerGone_.store(true);
    return false;
  }
  if (frame != shown_) {
    av_frame_unref(shown_);
    if (av_frame_ref(shown_, frame) < 0) av_frame_unref(shown_);
  }
  return true;
}

// Called with `lock` held; releases it while drawing.
bool TVideoPlayer::RedrawIfMoved(std::unique_lock<std::mutex>& lock) {
  if (!rectMoved_) return true;
  lock.unlock();
  bool alive = true;
  {
    std::lock_guard drawing(drawLock_);
    if (shown_->data[0]) alive = ShowLocked(shown_);
  }
  lock.lock();
  if (!shown_->data[0]) rectMoved_ = false;  // nothing shown yet: the next frame goes there
  return alive;
}

double TVideoPlayer::Now() const {
  return follower_ ? double(render_clock::NowUs()) / 1e6 : WallNow();
}

bool TVideoPlayer::WaitOnRenderClock(double due) {
  const auto dueUs = static_cast<int64_t>(std::llround(due * 1e6));
  for (;;) {
    {
      std::unique_lock guard(lock_);
      if (stop_.load()) return false;
      if (!RedrawIfMoved(guard)) return false;
    }
    // A short slice, so that a stop is seen while the render stands still.
    if (follower_->WaitUntil(dueUs, 5)) return !stop_.load();
  }
}

bool TVideoPlayer::WaitUntil(double due) {
  if (follower_) return WaitOnRenderClock(due);
  const Clock::time_point until = ToTimePoint(due);
  std::unique_lock guard(lock_);
  for (;;) {
    if (stop_.load()) return false;
    if (!RedrawIfMoved(guard)) return false;
    if (stop_.load()) return false;
    if (changed_.wait_until(guard, until, [&] { return stop_.load() || rectMoved_; })) continue;
    return true;
  }
}

void TVideoPlayer::Linger() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return stop_.load() || rectMoved_; });
    if (stop_.load()) return;
    if (!RedrawIfMoved(guard)) return;
  }
}

void TVideoPlayer::Run() {
  double origin = 0.0;  // steady-clock seconds at which the clip's time 0 shows
  bool started = false;
  double lastShown = -INFINITY;
  bool lastDropped = false;  // the latest frame was dropped; it is in `dropped`
  AVFrame* dropped = av_frame_alloc();
  const double interval = reader_->FrameInterval();
  TClipReader::TRead outcome = TClipReader::TRead::Failed;

  while (!stop_.load()) {
    AVFrame* frame = nullptr;
    double t = 0.0;
    outcome = reader_->Next(frame, t);
    if (outcome != TClipReader::TRead::Frame) break;
    const bool timed = !std::isnan(t);
    if (timed && t <= lastShown) continue;  // never backwards

    double due = Now();
    if (timed) {
      if (!started || origin + t - due > kLongestWait) origin = due - t;
      due = origin + t;
    }
    started = true;
    if (!WaitUntil(due)) break;
    // Only this thread changes shown_, so it reads it without the lock.
    if (shown_->data[0] && Now() - due > interval) {
      // Late by more than a frame: skip it, but keep it in case it is the
      // clip's last, which must stay on screen.
      av_frame_unref(dropped);
      lastDropped = dropped && av_frame_ref(dropped, frame) == 0;
      if (timed) lastShown = t;
      continue;
    }
    if (!Show(frame)) break;
    lastDropped = false;
    if (timed) lastShown = t;
  }

  // Nothing more is due on the render clock: it need not wait for this
  // thread any more.
  if (follower_) follower_->Leave();
  const bool finished = !stop_.load() && !ownerGone_.load();
  if (finished && lastDropped) Show(dropped);
  av_frame_free(&dropped);
  if (!finished) return;
  // The picture stops here; the windows stay as they are, so this line
  // (and in the window a box) is all a person learns of it.
  if (!shown_->data[0]) {
    if (!quiet_)
      TellFailure("загрузка AVI", "Этот клип нельзя показать.",
                  "the clip " + path_ + " has no picture that can be decoded");
    complained_.store(true);
  } else if (outcome != TClipReader::TRead::End) {
    if (!quiet_)
      std::fprintf(stderr, "flickerbox: the clip %s is damaged; it stops here\n", path_.c_str());
    complained_.store(true);
  }
  if (outcome == TClipReader::TRead::End && shown_->data[0]) {
    {
      std::lock_guard guard(lock_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  // The decoder is done with; only moves of the rectangle are drawn now.
  reader_.reset();
  Linger();
}
