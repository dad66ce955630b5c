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

// Everything the decoding thread touches. The thread holds it by a shared
// pointer, so a thread left behind in a read that does not return keeps
// what it needs, and the player can go.
struct TVideoPlayer::TPlayback {
  TPlayback(std::string path, int32_t owner, uint32_t background)
      : path(std::move(path)), painter(owner, background), owner(owner) {
    // The clip's video area is the only picture in its owner: a clip played
    // there before, of another shape, must not show beside this one.
    painter.ClearAroundNextFrame();
  }
  ~TPlayback() { av_frame_free(&shown); }

  // The decoding thread's whole life: opens the clip, plays it, lingers.
  void Run();
  void Play();
  // Waits until `due` (seconds on the clock the player follows), drawing
  // the shown frame again when the rectangle moves meanwhile. False when
  // asked to stop or when the owner is gone.
  bool WaitUntil(double due);
  bool WaitOnRenderClock(double due);
  double Now() const;
  // Waits for the end, redrawing on rectangle moves.
  void Linger();
  bool Show(AVFrame* frame);
  // Caller holds drawLock.
  bool ShowLocked(AVFrame* frame);
  bool RedrawIfMoved(std::unique_lock<std::mutex>& guard);
  // Asks the thread to stop; from then on it draws nothing.
  void Stop();

  const std::string path;  // for what stderr says about it
  TFramePainter painter;
  const int32_t owner;
  std::unique_ptr<TClipReader> reader;  // the decoding thread's
  // Set once by the decoding thread under `lock`, before `opened`.
  int32_t videoWidth = 0;
  int32_t videoHeight = 0;

  // Serialises drawing: the decoding thread shows frames, SetRect redraws
  // the shown one on its caller's thread, Stop waits for a drawing to end.
  // Taken before `lock`, never after.
  std::mutex drawLock;
  // The frame on screen: changed only by the decoding thread, under
  // drawLock; other threads read it under drawLock.
  AVFrame* shown = nullptr;
  std::atomic<bool> ownerGone{false};
  bool quiet = false;  // set before the thread starts
  std::atomic<bool> complained{false};

  std::atomic<bool> stop{false};  // also read by FFmpeg's interrupt poll
  mutable std::mutex lock;
  std::condition_variable changed;
  enum class TOpen { Opening, Opened, Refused };
  TOpen open = TOpen::Opening;  // under lock
  std::string why;              // under lock: why the clip was refused
  TVideoRect rect;              // under lock
  bool rectMoved = false;       // under lock
  bool ended = false;           // under lock
  bool waitsCancelled = false;  // under lock
  bool finished = false;        // under lock: the thread has nothing left to do
  // Set when the player follows the render clock.
  std::unique_ptr<render_clock::TFollower> follower;
};

std::unique_ptr<TVideoPlayer> TVideoPlayer::Play(const std::string& path, int32_t owner,
                                                 std::string* why, bool quiet) {
  const auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return nullptr;
  };
  if (owner <= 0 || !SurfaceSize(owner, nullptr, nullptr)) {  // 0 is the screen
    return refuse("no window to play it in");
  }
  auto playback = std::make_shared<TPlayback>(path, owner, WindowBackgroundColor(owner));
  playback->quiet = quiet;
  playback->shown = av_frame_alloc();
  if (!playback->shown) return refuse("out of memory");
  // Joined here, on the caller's thread: the render waits for the clip
  // from now on, not only once the thread has begun.
  if (render_clock::Running()) playback->follower = std::make_unique<render_clock::TFollower>();
  std::unique_ptr<TVideoPlayer> player(new TVideoPlayer(playback));
  try {
    player->thread_ = std::thread([playback] { playback->Run(); });
  } catch (const std::system_error&) {
    return refuse("no thread to play it on");
  }
  // The header is read on the decoding thread: a file that does not answer
  // holds that thread, never this one, for longer than the wait.
  TPlayback::TOpen open = TPlayback::TOpen::Opening;
  std::string refused;
  {
    std::unique_lock guard(playback->lock);
    playback->changed.wait_for(guard, std::chrono::milliseconds(kOpenWaitMs),
                               [&] { return playback->open != TPlayback::TOpen::Opening; });
    open = playback->open;
    refused = playback->why;
  }
  if (open == TPlayback::TOpen::Opened) return player;
  if (open == TPlayback::TOpen::Refused) return refuse(refused);
  // A render cannot go on with a clip it lost; the destructor leaves the
  // thread to its read.
  if (playback->follower) playback->follower->GiveUp();
  return refuse("the file does not answer (nothing read in " + std::to_string(kOpenWaitMs / 1000) +
                " s)");
}

TVideoPlayer::TVideoPlayer(std::shared_ptr<TPlayback> playback) : playback_(std::move(playback)) {}

TVideoPlayer::~TVideoPlayer() { Stop(); }

void TVideoPlayer::Stop() {
  TPlayback& p = *playback_;
  p.Stop();
  // The render need not wait for a thread that is gone or held in a read.
  if (p.follower) p.follower->Leave();
  if (!thread_.joinable()) return;
  bool finished = false;
  {
    std::unique_lock guard(p.lock);
    finished = p.changed.wait_for(guard, std::chrono::milliseconds(kStopWaitMs),
                                  [&] { return p.finished; });
  }
  if (finished) {
    thread_.join();
  } else {
    // Held in a read that nothing can interrupt (a file system that does
    // not answer): the thread owns what it touches and ends by itself.
    thread_.detach();
  }
}

int32_t TVideoPlayer::VideoWidth() const {
  std::lock_guard guard(playback_->lock);
  return playback_->videoWidth;
}

int32_t TVideoPlayer::VideoHeight() const {
  std::lock_guard guard(playback_->lock);
  return playback_->videoHeight;
}

int32_t TVideoPlayer::Owner() const { return playback_->owner; }

bool TVideoPlayer::Complained() const { return playback_->complained.load(); }

void TVideoPlayer::SetRect(const TVideoRect& rect) {
  TPlayback& p = *playback_;
  {
    std::lock_guard guard(p.lock);
    if (p.rect == rect) return;
    p.rect = rect;
    p.rectMoved = true;
  }
  {
    std::lock_guard drawing(p.drawLock);
    // Nothing shown yet: the first frame goes to the new place by itself.
    if (p.shown->data[0]) p.ShowLocked(p.shown);
  }
  p.changed.notify_all();
}

TVideoRect TVideoPlayer::Rect() const {
  std::lock_guard guard(playback_->lock);
  return playback_->rect;
}

bool TVideoPlayer::Ended() const {
  std::lock_guard guard(playback_->lock);
  return playback_->ended;
}

bool TVideoPlayer::WaitForEnd() {
  TPlayback& p = *playback_;
  std::unique_lock guard(p.lock);
  p.changed.wait(guard, [&] { return p.ended || p.waitsCancelled; });
  return p.ended && !p.waitsCancelled;
}

void TVideoPlayer::CancelWaits() {
  TPlayback& p = *playback_;
  {
    std::lock_guard guard(p.lock);
    p.waitsCancelled = true;
  }
  p.changed.notify_all();
}

void TVideoPlayer::TPlayback::Stop() {
  {
    // Once this returns the thread draws nothing more: a drawing under way
    // ends first, and every later one sees the flag.
    std::lock_guard drawing(drawLock);
    stop.store(true);
  }
  {
    std::lock_guard guard(lock);
    waitsCancelled = true;
  }
  changed.notify_all();
}

bool TVideoPlayer::TPlayback::Show(AVFrame* frame) {
  std::lock_guard drawing(drawLock);
  return ShowLocked(frame);
}

bool TVideoPlayer::TPlayback::ShowLocked(AVFrame* frame) {
  if (ownerGone.load() || stop.load()) return false;
  TVideoRect at;
  {
    std::lock_guard guard(lock);
    at = rect;
    rectMoved = false;
  }
  if (!painter.Draw(*frame, at, true)) {
    ownerGone.store(true);
    return false;
  }
  if (frame != shown) {
    av_frame_unref(shown);
    if (av_frame_ref(shown, frame) < 0) av_frame_unref(shown);
  }
  return true;
}

// Called with `guard` held; releases it while drawing.
bool TVideoPlayer::TPlayback::RedrawIfMoved(std::unique_lock<std::mutex>& guard) {
  if (!rectMoved) return true;
  guard.unlock();
  bool alive = true;
  {
    std::lock_guard drawing(drawLock);
    if (shown->data[0]) alive = ShowLocked(shown);
  }
  guard.lock();
  if (!shown->data[0]) rectMoved = false;  // nothing shown yet: the next frame goes there
  return alive;
}

double TVideoPlayer::TPlayback::Now() const {
  return follower ? double(render_clock::NowUs()) / 1e6 : WallNow();
}

bool TVideoPlayer::TPlayback::WaitOnRenderClock(double due) {
  const auto dueUs = static_cast<int64_t>(std::llround(due * 1e6));
  for (;;) {
    {
      std::unique_lock guard(lock);
      if (stop.load()) return false;
      if (!RedrawIfMoved(guard)) return false;
    }
    // A short slice, so that a stop is seen while the render stands still.
    if (follower->WaitUntil(dueUs, 5)) return !stop.load();
  }
}

bool TVideoPlayer::TPlayback::WaitUntil(double due) {
  if (follower) return WaitOnRenderClock(due);
  const Clock::time_point until = ToTimePoint(due);
  std::unique_lock guard(lock);
  for (;;) {
    if (stop.load()) return false;
    if (!RedrawIfMoved(guard)) return false;
    if (stop.load()) return false;
    if (changed.wait_until(guard, until, [&] { return stop.load() || rectMoved; })) continue;
    return true;
  }
}

void TVideoPlayer::TPlayback::Linger() {
  std::unique_lock guard(lock);
  for (;;) {
    changed.wait(guard, [&] { return stop.load() || rectMoved; });
    if (stop.load()) return;
    if (!RedrawIfMoved(guard)) return;
  }
}

void TVideoPlayer::TPlayback::Run() {
  {
    std::string refused;
    reader = TClipReader::Open(path, &stop, &refused);
    std::lock_guard guard(lock);
    if (reader) {
      videoWidth = reader->Width();
      videoHeight = reader->Height();
      rect = TVideoRect{0, 0, videoWidth, videoHeight};
      open = TOpen::Opened;
    } else {
      why = refused.empty() ? std::string("it cannot be read") : refused;
      open = TOpen::Refused;
    }
  }
  changed.notify_all();
  if (reader) Play();
  if (follower) follower->Leave();
  // Nothing of the thread's is used after this: the player may go.
  {
    std::lock_guard guard(lock);
    finished = true;
  }
  changed.notify_all();
}

void TVideoPlayer::TPlayback::Play() {
  double origin = 0.0;  // steady-clock seconds at which the clip's time 0 shows
  bool started = false;
  double lastShown = -INFINITY;
  bool lastDropped = false;  // the latest frame was dropped; it is in `dropped`
  AVFrame* dropped = av_frame_alloc();
  const double interval = reader->FrameInterval();
  TClipReader::TRead outcome = TClipReader::TRead::Failed;

  while (!stop.load()) {
    AVFrame* frame = nullptr;
    double t = 0.0;
    outcome = reader->Next(frame, t);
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
    // Only this thread changes `shown`, so it reads it without the lock.
    if (shown->data[0] && Now() - due > interval) {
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
  if (follower) follower->Leave();
  const bool played = !stop.load() && !ownerGone.load();
  if (played && lastDropped) Show(dropped);
  av_frame_free(&dropped);
  if (!played) return;
  // The picture stops here; the windows stay as they are, so this line
  // (and in the window a box) is all a person learns of it.
  if (!shown->data[0]) {
    if (!quiet)
      TellFailure("загрузка AVI", "Этот клип нельзя показать.",
                  "the clip " + path + " has no picture that can be decoded");
    complained.store(true);
  } else if (outcome != TClipReader::TRead::End) {
    if (!quiet)
      std::fprintf(stderr, "flickerbox: the clip %s is damaged; it stops here\n", path.c_str());
    complained.store(true);
  }
  if (outcome == TClipReader::TRead::End && shown->data[0]) {
    {
      std::lock_guard guard(lock);
      ended = true;
    }
    changed.notify_all();
  }
  // The decoder is done with; only moves of the rectangle are drawn now.
  reader.reset();
  Linger();
}
