#include "app/playlist_player.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QObject>
#include <QShortcut>
#include <QWidget>

#include <cstdio>
#include <filesystem>

#include "elements/controls/button.h"
#include "elements/logic/hub.h"
#include "elements/logic/timer.h"
#include "elements/media/bass_stream_create_file.h"
#include "elements/media/mp3_info.h"
#include "engine/win/main_form.h"
#include "platform/desktop/failure_notice.h"
#include "platform/process/gui_thread.h"
#include "schemes/audio_player_scheme.h"
#include "schemes/control_window_scheme.h"
#include "schemes/tag_display_scheme.h"

namespace {
QAbstractButton* Button(TQVWin* button) { return static_cast<QAbstractButton*>(button->Control()); }
}  // namespace

TPlaylistPlayer::TPlaylistPlayer(TControlWindowScheme& scheme, std::vector<std::string> tracks)
    : scheme_(scheme), tracks_(std::move(tracks)) {
  if (scheme_.AudioPlayer && scheme_.AudioPlayer->Current)
    player_ = dynamic_cast<TAudioPlayerScheme*>(scheme_.AudioPlayer->Current->Scheme);
}

TPlaylistPlayer::~TPlaylistPlayer() = default;

void TPlaylistPlayer::Install() {
  if (!player_) return;
  // The list is the music: the stored track would take its place a second
  // after the start.
  if (HasList()) player_->AutoStartTimer->SetEnable(0);
  std::weak_ptr<TPlaylistPlayer> weak = weak_from_this();
  player_->OnTrackStarted = [weak](const std::string& file, bool stored) {
    if (auto self = weak.lock()) self->TrackStarted(file, stored);
  };
  player_->OnTrackEnded = [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Here the ended stream's decoder thread waits for this call; the next
    // track is made once it has returned.
    const uint32_t ended = self->Stream();
    PostToGuiThread([weak, ended] {
      if (auto self = weak.lock()) self->TrackEnded(ended);
    });
  };
  // After the scheme's own handling of each button (connected first).
  QWidget* window = scheme_.ControlForm->Control();
  QObject::connect(Button(scheme_.StopButton), &QAbstractButton::clicked, window, [weak] {
    if (auto self = weak.lock()) self->Stopped();
  });
  QObject::connect(Button(scheme_.RestartButton), &QAbstractButton::clicked, window, [weak] {
    auto self = weak.lock();
    // The scheme has started the stored track; with a list the current
    // track takes its place.
    if (!self || !self->HasList() || self->lastUserFile_.empty()) return;
    if (self->lastFromList_) self->PlayIndex(self->index_);
    else self->PlayFile(self->lastUserFile_, false);
  });
  auto key = [window, weak](const QKeySequence& sequence, void (TPlaylistPlayer::*action)()) {
    auto* shortcut = new QShortcut(sequence, window);
    QObject::connect(shortcut, &QShortcut::activated, window, [weak, action] {
      if (auto self = weak.lock()) (self.get()->*action)();
    });
  };
  key(QKeySequence(QString::fromLatin1(kNextKey)), &TPlaylistPlayer::Next);
  key(QKeySequence(QString::fromLatin1(kPreviousKey)), &TPlaylistPlayer::Previous);
  // A keyboard's media keys, where the window system hands them to the
  // window (the desktop's media panel reaches the player over the bus).
  key(QKeySequence(Qt::Key_MediaNext), &TPlaylistPlayer::Next);
  key(QKeySequence(Qt::Key_MediaPrevious), &TPlaylistPlayer::Previous);
  key(QKeySequence(Qt::Key_MediaTogglePlayPause), &TPlaylistPlayer::PlayPause);
  key(QKeySequence(Qt::Key_MediaPlay), &TPlaylistPlayer::Play);
  key(QKeySequence(Qt::Key_MediaPause), &TPlaylistPlayer::Stop);
  key(QKeySequence(Qt::Key_MediaStop), &TPlaylistPlayer::Stop);
}

uint32_t TPlaylistPlayer::Stream() const {
  return player_ ? player_->TrackStream->StreamHandle() : 0;
}

void TPlaylistPlayer::Start() {
  if (HasList()) PlayIndex(0);
}

void TPlaylistPlayer::Next() {
  if (HasList()) PlayIndex((index_ + 1) % tracks_.size());
}

void TPlaylistPlayer::Previous() {
  if (HasList()) PlayIndex((index_ + tracks_.size() - 1) % tracks_.size());
}

void TPlaylistPlayer::Stop() { Button(scheme_.StopButton)->click(); }

void TPlaylistPlayer::Play() {
  if (now_.Playing) return;
  if (HasList() && (lastFromList_ || lastUserFile_.empty())) PlayIndex(index_);
  else if (!lastUserFile_.empty()) PlayFile(lastUserFile_, false);
  else Button(scheme_.RestartButton)->click();
}

void TPlaylistPlayer::PlayPause() {
  if (now_.Playing) Stop();
  else Play();
}

void TPlaylistPlayer::PlayIndex(size_t index) {
  index_ = index;
  following_ = true;
  PlayFile(tracks_[index], true);
  if (Stream() != 0 || !following_) return;
  // Skipped: the player's line said why. A whole round of tracks that
  // cannot be played ends the list instead of going round for ever.
  if (++failures_ >= tracks_.size()) {
    std::fprintf(stderr, "flickerbox: no track of the playlist can be played; it stops\n");
    failures_ = 0;
    Stopped();
    return;
  }
  // From the queue, so the windows answer between two tracks that fail.
  std::weak_ptr<TPlaylistPlayer> weak = weak_from_this();
  PostToGuiThread([weak, index] {
    auto self = weak.lock();
    if (self && self->following_ && self->index_ == index && self->Stream() == 0)
      self->PlayIndex((index + 1) % self->tracks_.size());
  });
}

void TPlaylistPlayer::PlayFile(const std::string& file, bool fromList) {
  if (!player_) return;
  starting_ = true;
  startingFromList_ = fromList;
  following_ = fromList;
  // A track of the list that cannot be played is one line, never a box
  // per track for a person to close.
  const bool boxes = FailuresShowInWindows();
  if (fromList) ShowFailuresInWindows(false);
  TData picked = TextValue(file);
  player_->PickedHub->Send(picked);
  ShowFailuresInWindows(boxes);
  starting_ = false;
  if (Stream() == 0 && now_.Playing) {
    // The previous track's stream went with the failed start.
    now_.Playing = false;
    Tell();
  }
}

void TPlaylistPlayer::TrackStarted(const std::string& file, bool stored) {
  now_.Playing = true;
  now_.File = file;
  now_.Stored = stored;
  ++now_.Number;
  now_.Tags = TAudioTags{};
  if (stored) {
    now_.Tags.Title = kStoredTrackText;
  } else {
    // The texts the labels show, by the same reader.
    TQVMP3_Info info;
    TData name = TextValue(file);
    info.Read(name);
    const std::vector<std::string>& items = info.Items();
    if (items.size() >= 3) {
      now_.Tags.Title = items[0];
      now_.Tags.Artist = items[1];
      now_.Tags.Album = items[2];
    }
    if (now_.Tags.Title.empty()) now_.Tags.Title = std::filesystem::path(file).stem().string();
  }
  if (!stored) {
    lastUserFile_ = file;
    lastFromList_ = starting_ && startingFromList_;
  }
  if (starting_) failures_ = 0;
  else following_ = false;  // a button started it
  Tell();
}

void TPlaylistPlayer::TrackEnded(uint32_t stream) {
  // Stopped or replaced since: that was the end of something else.
  if (stream == 0 || stream != Stream()) return;
  if (following_ && HasList()) {
    PlayIndex((index_ + 1) % tracks_.size());
    return;
  }
  now_.Playing = false;
  Tell();
}

void TPlaylistPlayer::Stopped() {
  following_ = false;
  now_.Playing = false;
  Tell();
}

void TPlaylistPlayer::Tell() {
  if (changed_) changed_();
}
