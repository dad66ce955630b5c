#pragma once
// The audio player: plays the track stored in the program (written to a
// temporary file first) or an MP3 file the user picks, and announces the
// file name of every track it starts, for the tag display. About a second
// after start-up it starts the stored track by itself. Closing the program
// frees the stream and deletes the temporary file.
//
// Container points (the outside is the control window scheme):
//   input 0   "[o]": the stream is freed, playback ends
//   input 1   "I>": the stored track is written anew and starts over
//   input 2   the control window closes: stream freed, temporary file gone
//   input 3   "загрузка mp3": pick a file and play it
//   output 0  a track of the user's starts: its file name (text)
//   output 1  the stored track starts (its temporary file's name)
//
// A track is announced once its stream exists, just before it plays, on
// the output of its kind, so that the tag display shows what plays: a file
// that cannot be played (truncated, empty, not audio) is not announced and
// nothing plays. The end of a track is not watched by the scheme: it plays
// once, unless a watcher outside the schemes (a playlist) starts another.
//
// Threads: GUI thread.

#include <functional>
#include <memory>
#include <string>

#include "engine/container.h"

class TQVBASS_ChannelPlay;
class TQVBASS_StreamCreateFile;
class TQVHub;
class TQVIndexToChanel;
class TQVMemory;
class TQVODialog;
class TQVTempFileStream;
class TQVTimer;
class TStream;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace audio_player {
enum Input : uint16_t { kStop, kRestart, kClose, kLoadTrack, kInputCount };
enum Output : uint16_t { kUserTrackStarted, kStoredTrackStarted, kOutputCount };
enum Pin : uint16_t { kPinCount };
enum DataOutput : uint16_t { kDataOutputCount };
inline constexpr TPointCounts kPoints{"audio player", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace audio_player

class TClassMultiElementEx_2068790 : public TClassMultiBase {
 public:
  TClassMultiElementEx_2068790(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);
  ~TClassMultiElementEx_2068790() override;

  TQVHub* StopHub;
  TQVHub* StoredTrackHub;
  TQVTimer* AutoStartTimer;
  TQVTempFileStream* TrackTempFile;
  TQVBASS_StreamCreateFile* TrackStream;
  TQVBASS_ChannelPlay* TrackPlayer;
  TQVHub* CloseHub;
  TQVODialog* TrackDialog;
  TQVHub* TrackFileHub;
  TQVMemory* TrackName;
  TQVMemory* AnnouncedName;
  TQVHub* TrackStartedHub;
  TQVMemory* StoredKind;
  TQVMemory* UserKind;
  TQVMemory* TrackKind;
  TQVHub* PickedHub;
  TQVIndexToChanel* AnnounceGate;
  TSchemeBase* ParentScheme;

  // For what follows the player from outside the schemes (a playlist, the
  // desktop's media panel); either may be left empty. GUI thread.
  // A track's stream exists and plays: its file (the stored track's
  // temporary copy when `stored`).
  std::function<void(const std::string& file, bool stored)> OnTrackStarted;
  // The track played to its end. Called while the stream's decoder thread
  // waits for it: it must neither free nor make a stream (that would wait
  // for the very thread that waits here); such work is handed on with
  // PostToGuiThread.
  std::function<void()> OnTrackEnded;
  // Points of the links that tell them.
  void TrackStarted(TData& v);
  void TrackEnded(TData& v);

 private:
  // The stored track's bytes; TrackTempFile reads them only when it saves.
  std::unique_ptr<TStream> trackStream_;
};

// The role name the program outside the schemes uses.
using TAudioPlayerScheme = TClassMultiElementEx_2068790;
