#pragma once
// The music of the desktop program as a player follows it: the tracks of
// `--play` and of the files named on the command line one after another,
// the list starting again at its end, and what plays now (its file, its
// tags, whether it plays) for the keys and the desktop's media panel.
//
// It drives the scheme's audio player as the buttons do: a track of the
// list starts as one picked with "загрузка mp3" (so its labels announce
// it); "[o]" stops; "I>" restarts the current track (with a list; without
// one, the stored track, as always); "загрузка mp3" plays the one file
// picked and the list waits (Next and Previous go on with it). A track
// that cannot be played is skipped (the player's own line says why); a
// whole round of them stops the list with one line, never spinning.
//
// The end of a track comes from its stream's decoder thread, which waits
// for the GUI thread meanwhile: the next track is started from the GUI
// thread's queue after that call has returned, never inside it (freeing
// the ended stream there would wait for the thread that waits for it).
//
// Threads: GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_tags.h"

class TClassMainForm_1FF8B90;
class TClassMultiElementEx_2068790;

class TPlaylistPlayer : public std::enable_shared_from_this<TPlaylistPlayer> {
 public:
  // What plays now, or played last.
  struct TNowPlaying {
    bool Playing = false;
    // "" before the first track; the stored track's temporary copy when
    // Stored.
    std::string File;
    bool Stored = false;
    TAudioTags Tags;  // the title falls back to the file name
    // How many tracks have started, for a track's identity on the bus.
    uint64_t Number = 0;
  };

  // `tracks` may be empty: then the player only follows what the buttons
  // start. With tracks, the stored track does not start by itself.
  TPlaylistPlayer(TClassMainForm_1FF8B90& scheme, std::vector<std::string> tracks);
  ~TPlaylistPlayer();
  TPlaylistPlayer(const TPlaylistPlayer&) = delete;
  TPlaylistPlayer& operator=(const TPlaylistPlayer&) = delete;

  // Takes the scheme's player, its buttons and the keys; the player's
  // links to it hold it weakly, so it may go before the scheme.
  void Install();
  // Plays the first track of the list (nothing without one).
  void Start();
  void Next();
  void Previous();
  // As "[o]".
  void Stop();
  // Plays again what was stopped: the list's current track, else the last
  // file of the user's, else the stored track.
  void Play();
  void PlayPause();

  bool HasList() const { return !tracks_.empty(); }
  size_t Position() const { return index_; }
  const TNowPlaying& Now() const { return now_; }
  // Called after every change of Now() (a track started or ended, a stop).
  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  // The keys of the control window that go to the next and the previous
  // track (shown in the README and the manual page).
  static constexpr const char* kNextKey = "Alt+Right";
  static constexpr const char* kPreviousKey = "Alt+Left";

 private:
  void PlayIndex(size_t index);
  void PlayFile(const std::string& file, bool fromList);
  void TrackStarted(const std::string& file, bool stored);
  void TrackEnded(uint32_t stream);
  void Stopped();
  void Tell();
  uint32_t Stream() const;

  TClassMainForm_1FF8B90& scheme_;
  TClassMultiElementEx_2068790* player_ = nullptr;
  std::vector<std::string> tracks_;
  size_t index_ = 0;
  // True while the list goes on at a track's end; false once a button
  // started something else or stopped it.
  bool following_ = false;
  // True while this player starts a track itself.
  bool starting_ = false;
  bool startingFromList_ = false;
  // Tracks that failed one after another.
  size_t failures_ = 0;
  // The last track of the user's that started, and whether the list
  // started it: what "I>" and Play start again.
  std::string lastUserFile_;
  bool lastFromList_ = false;
  TNowPlaying now_;
  std::function<void()> changed_;
};
