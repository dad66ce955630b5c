#pragma once
// The clip player: plays a clip file (see clip_reader.h for what may be
// opened) into a rectangle of its owner window's surface, on a decoding
// thread of its own, at the clip's pace.
//
// Contract
// - Pace: each frame is drawn at its presentation time, counted from the
//   first frame shown. A frame late by more than one frame interval is
//   dropped, unless it turns out to be the clip's last; frames are never
//   drawn out of order. A jump of more than a few seconds in the time
//   stamps (a damaged clip) restarts the count instead of stalling.
// - Rectangle: starts as (0, 0, the video's own size). SetRect moves it;
//   the current frame is drawn again at the new place before SetRect
//   returns (as a moved child window repaints at once), and the part of the
//   old place that the new one does not cover gets the owner's background
//   colour back. Whoever reads the owner's surface right after a move sees
//   the picture where it now is, however long the next frame takes to
//   decode.
// - Owner: the first frame drawn fills the rest of the owner with its
//   background colour, so nothing of a clip played there before (another
//   shape, another place) stays beside this one; until then the owner keeps
//   what it shows.
// - End: after the last frame (the decoder's delayed ones included) the
//   last frame stays and the player is ended: WaitForEnd answers true. A
//   read error or a damaged frame size stops the clip where it is without
//   ending it that way; so does a clip that gave no frame at all. When the
//   owner window is destroyed the thread stops drawing and decoding.
// - Threads: Play and the destructor on the GUI thread (Play reads the
//   owner's background colour). SetRect, Ended and the waits from any
//   thread. The decoding thread never waits for the GUI thread, so the GUI
//   thread may destroy a player at any time; the destructor stops and joins
//   the thread promptly (a blocked read is interrupted) and leaves the
//   owner's surface as it is.
// - Clock: a player made while the render clock runs (render_clock.h)
//   follows it: its frames are due at the render clock's times, and the
//   render waits for each to be drawn before it looks at the owner.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/process/render_clock.h"
#include "platform/video/video_frames.h"

class TClipReader;

class TVideoPlayer {
 public:
  // Opens `path` and starts playing it into window `owner`. nullptr, with
  // nothing drawn and no thread left, when the file cannot be read as a
  // clip, when `owner` has no surface, or when no thread can be started;
  // then `why`, when given, says why in a few words. A clip that turns out
  // to have no picture, or to be damaged, says so on stderr once it stops,
  // unless `quiet` (it was said already of this file).
  static std::unique_ptr<TVideoPlayer> Play(const std::string& path, int32_t owner,
                                            std::string* why = nullptr, bool quiet = false);
  ~TVideoPlayer();
  TVideoPlayer(const TVideoPlayer&) = delete;
  TVideoPlayer& operator=(const TVideoPlayer&) = delete;

  int32_t VideoWidth() const { return videoWidth_; }
  int32_t VideoHeight() const { return videoHeight_; }
  int32_t Owner() const { return owner_; }

  void SetRect(const TVideoRect& rect);
  TVideoRect Rect() const;

  // True once the clip has played to its end.
  bool Ended() const;
  // True once a line about the clip's trouble has been said (or would have
  // been, when quiet); final after Stop.
  bool Complained() const { return complained_.load(); }
  // Stops the playback and ends its thread; the last frame stays drawn.
  // Not from the player's own thread. The destructor does it too.
  void Stop();
  // Blocks until the clip has played to its end (true) or CancelWaits has
  // been called (false, at once for every later call too).
  bool WaitForEnd();
  void CancelWaits();

 private:
  TVideoPlayer(std::unique_ptr<TClipReader> reader, std::string path, int32_t owner,
               uint32_t background);

  void Run();
  // Waits until `due` (steady clock seconds), drawing the shown frame again
  // when the rectangle moves meanwhile. False when asked to stop or when the
  // owner is gone.
  bool WaitUntil(double due);
  bool WaitOnRenderClock(double due);
  // Seconds on the clock the player follows.
  double Now() const;
  // Waits for the end, redrawing on rectangle moves.
  void Linger();
  bool Show(AVFrame* frame);
  // Caller holds drawLock_.
  bool ShowLocked(AVFrame* frame);
  bool RedrawIfMoved(std::unique_lock<std::mutex>& lock);

  std::unique_ptr<TClipReader> reader_;
  const std::string path_;  // for what stderr says about it
  TFramePainter painter_;
  const int32_t owner_;
  int32_t videoWidth_ = 0;
  int32_t videoHeight_ = 0;
  // Serialises drawing: the decoding thread shows frames, SetRect redraws
  // the shown one on its caller's thread. Taken before lock_, never after.
  std::mutex drawLock_;
  // The frame on screen: changed only by the decoding thread, under
  // drawLock_; other threads read it under drawLock_.
  AVFrame* shown_ = nullptr;
  std::atomic<bool> ownerGone_{false};
  bool quiet_ = false;  // set before the thread starts
  std::atomic<bool> complained_{false};

  std::atomic<bool> stop_{false};  // also read by FFmpeg's interrupt poll
  mutable std::mutex lock_;
  std::condition_variable changed_;
  TVideoRect rect_;            // under lock_
  bool rectMoved_ = false;     // under lock_
  bool ended_ = false;         // under lock_
  bool waitsCancelled_ = false;  // under lock_
  // Set when the player follows the render clock.
  std::unique_ptr<render_clock::TFollower> follower_;
  std::thread thread_;
};
