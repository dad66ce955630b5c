#include "elements/media/direct_show_player.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "engine/convert.h"
#include "platform/desktop/failure_notice.h"
#include "platform/desktop/surface.h"
#include "platform/process/gui_thread.h"
#include "platform/video/video_player.h"

TQVDirectShowPlayer::TQVDirectShowPlayer() = default;

TQVDirectShowPlayer::~TQVDirectShowPlayer() { StopPlayback(); }

bool TQVDirectShowPlayer::OnWatchThread() const {
  return watch_.joinable() && watch_.get_id() == std::this_thread::get_id();
}

void TQVDirectShowPlayer::Play(TData& v) {
  if (OnWatchThread()) return;
  StopPlayback();
  // A clip is played in more than one step for one choice: the trouble of
  // a file said since the last Stop is not said again.
  const std::string file = ReadText(v, FileNamePin, FileName);
  if (said_ != file) said_.reset();
  file_ = file;
  owner_ = ReadInteger(v, HandlePin, 0);
  loaded_ = true;
  std::string why;
  player_ = TVideoPlayer::Play(file, owner_, &why, said_.has_value());
  if (!player_) {
    // The windows stay as they are; the line (and in the window a box)
    // is what a person gets, once for a file refused again and again.
    if (!said_)
      TellFailure("загрузка AVI", "Этот клип нельзя показать.",
                  "cannot play the clip " + file + ": " + why, owner_);
    said_ = file;
    return;
  }
  watchDone_ = std::make_shared<std::atomic<bool>>(false);
  try {
    watch_ = std::thread([this, player = player_.get(), done = watchDone_] {
      if (player->WaitForEnd()) FireEmpty(OnEnd);
      done->store(true);
      WakeGuiThreadWaiters();
    });
  } catch (const std::system_error&) {
    // The clip plays on; only its end goes unreported.
  }
}

void TQVDirectShowPlayer::FitWindow(TData&) {
  if (OnWatchThread() || !player_) return;
  int32_t cw = 0;
  int32_t ch = 0;
  if (!SurfaceSize(owner_, &cw, &ch)) return;
  const double vw = player_->VideoWidth();
  const double vh = player_->VideoHeight();
  TVideoRect rect;
  if (cw <= 0 || ch <= 0) {
    // No client area: nothing of the video can show (and the proportions
    // below would divide by zero).
    player_->SetRect(rect);
    return;
  }
  const double a = vh / vw;  // the clip's height per width
  // A 1920x1080 clip in an 800x600 owner has a = 0.5625 and d = 0.75, so it gets the full width,
  // height 450 and Y = 75.
  const double d = double(ch) / double(cw);
  if (a > d) {
    rect.Height = ch;
    rect.Width = RoundHalfEven(ch / a);
    rect.X = RoundHalfEven((cw - rect.Width) / 2.0);
  } else if (a < d) {
    rect.Width = cw;
    rect.Height = RoundHalfEven(cw * a);
    rect.Y = RoundHalfEven(std::abs(ch - rect.Height) / 2.0);
  } else {
    rect.Width = cw;
    rect.Height = ch;
  }
  player_->SetRect(rect);
}

void TQVDirectShowPlayer::Stop(TData&) {
  if (OnWatchThread()) return;
  StopPlayback();
  said_.reset();
}

void TQVDirectShowPlayer::StopThreads() {
  if (OnWatchThread()) return;
  StopPlayback();
}

void TQVDirectShowPlayer::VideoLeft(TData& v) { MakeInteger(v, player_ ? player_->Rect().X : 0); }

void TQVDirectShowPlayer::VideoTop(TData& v) { MakeInteger(v, player_ ? player_->Rect().Y : 0); }

void TQVDirectShowPlayer::VideoWidth(TData& v) {
  MakeInteger(v, player_ ? player_->Rect().Width : 0);
}

void TQVDirectShowPlayer::VideoHeight(TData& v) {
  MakeInteger(v, player_ ? player_->Rect().Height : 0);
}

void TQVDirectShowPlayer::StopPlayback() {
  if (!loaded_) return;
  loaded_ = false;
  if (player_) player_->CancelWaits();
  if (watch_.joinable()) {
    // A receiver of OnEnd may be handing work to the GUI thread: served
    // while the watch thread ends.
    ServeGuiThreadUntil([done = watchDone_] { return done->load(); });
    watch_.join();
  }
  // Bounded: a player held in a read is left to end by itself.
  if (player_) {
    player_->Stop();
    if (player_->Complained()) said_ = file_;
  }
  player_.reset();
}
