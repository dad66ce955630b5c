#pragma once
// TQVDirectShowPlayer: plays a video clip into a rectangle of its owner
// window's surface (platform/video/video_player.h) and fits that rectangle into
// the owner keeping the clip's proportions. Copying the owner window then
// reads the clip's current frame.
//
// The clip's video area starts at (0, 0, the clip's own size), as an owned
// video window does, until FitWindow letterboxes it. A clip that cannot be
// opened, has no video or is damaged shows nothing; one line on stderr
// names the file and says why.
//
// Threads
// - Play, FitWindow, Stop and the destructor run on the GUI thread.
// - The clip decodes and draws on a thread of its own; a watch thread waits
//   for the end of the clip and fires OnEnd there, once per Play. Stop ends
//   both at once (it never waits out a time-out).
// - A receiver of OnEnd runs on the watch thread. Play, FitWindow and Stop
//   called from there are ignored: the watch thread cannot end itself.
// - Play and Stop never wait for a clip whose file stopped answering for
//   longer than the player's bounds (video_player.h): its thread is left
//   to its read, and the next clip starts.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/element.h"
#include "engine/link.h"

class TVideoPlayer;

class TQVDirectShowPlayer : public TElement {
 public:
  TQVDirectShowPlayer();
  // Stops playback: joins the watch thread, and the decoding thread unless
  // it is held in a read (video_player.h).
  ~TQVDirectShowPlayer() override;

  std::string FileName;
  TLink HandlePin;  // the owner window
  TLink FileNamePin;
  TLink OnEnd;  // empty value, on the watch thread

  // Stops what plays, reads the file name (pin, else FileName when set,
  // else the incoming value), then the owner's handle (pin, else the
  // incoming value, else 0), and starts the clip.
  void Play(TData& v);
  // Letterboxes the video area into the owner's client area: the whole
  // height when the clip is relatively taller, else the whole width,
  // centred, sizes rounded half to even. Playback goes on. Nothing happens
  // while no clip with video is loaded.
  void FitWindow(TData& v);
  // Stops playback; the last frame drawn stays in the owner. Nothing
  // happens when nothing was played.
  void Stop(TData& v);
  void StopThreads() override;

  // Data outputs: the video area in the owner's client area (left, top,
  // width, height), as FitWindow left it; 0 each while nothing plays (no
  // Play since the last Stop, or a clip that could not be opened). The
  // video buffer copies exactly this rectangle, whatever the clip's shape.
  void VideoLeft(TData& v);
  void VideoTop(TData& v);
  void VideoWidth(TData& v);
  void VideoHeight(TData& v);

  int32_t OwnerWindow() const { return owner_; }

 private:
  bool OnWatchThread() const;
  void StopPlayback();

  bool loaded_ = false;  // a Play happened since the last Stop, even of a clip that shows nothing
  int32_t owner_ = 0;
  std::string file_;                      // the file of the latest Play
  std::optional<std::string> said_;       // the file whose trouble was said since the last Stop
  std::unique_ptr<TVideoPlayer> player_;  // null when the clip could not be played
  std::thread watch_;
  std::shared_ptr<std::atomic<bool>> watchDone_;  // set by the watch thread as it ends
};
