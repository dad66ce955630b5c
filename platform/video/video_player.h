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
//   thread. The decoding thread never waits for the GUI thread, and the
//   GUI thread never waits for it without a bound:
//   - Play waits at most kOpenWaitMs for the file's header, which the
//     decoding thread reads: a file that does not answer by then (a
//     network share that stopped) is refused, and its thread is left to
//     end by itself when the read returns;
//   - the destructor stops the thread (a read that waits is interrupted
//     where FFmpeg can) and waits at most kStopWaitMs for it; a thread
//     still held in a read then is left behind the same way. It owns all
//     it touches, looks the owner's surface up by handle for each frame,
//     never draws again once the destructor has begun, and ends when its
//     read returns. The owner's surface is left as it is.
// - Clock: a player made while the render clock runs (render_clock.h)
//   follows it: its frames are due at the render clock's times, and the
//   render waits for each to be drawn before it looks at the owner (a
//   player stopped or left behind no longer holds the render up).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/process/render_clock.h"
#include "platform/video/video_frames.h"

class TVideoPlayer {
 public:
  // How long Play waits for the clip's header, and the destructor for the
  // decoding thread to end.
  static constexpr int kOpenWaitMs = 5000;
  static constexpr int kStopWaitMs = 1000;

  // Opens `path` and starts playing it into window `owner`. nullptr, with
  // nothing drawn, when the file cannot be read as a clip (also one whose
  // header does not come within kOpenWaitMs), when `owner` has no surface,
  // or when no thread can be started; then `why`, when given, says why in
  // a few words. A clip that turns out to have no picture, or to be
  // damaged, says so on stderr once it stops, unless `quiet` (it was said
  // already of this file).
  static std::unique_ptr<TVideoPlayer> Play(const std::string& path, int32_t owner,
                                            std::string* why = nullptr, bool quiet = false);
  ~TVideoPlayer();
  TVideoPlayer(const TVideoPlayer&) = delete;
  TVideoPlayer& operator=(const TVideoPlayer&) = delete;

  int32_t VideoWidth() const;
  int32_t VideoHeight() const;
  int32_t Owner() const;

  void SetRect(const TVideoRect& rect);
  TVideoRect Rect() const;

  // True once the clip has played to its end.
  bool Ended() const;
  // True once a line about the clip's trouble has been said (or would have
  // been, when quiet); final after Stop.
  bool Complained() const;
  // Stops the playback and ends its thread, waiting at most kStopWaitMs
  // (a thread held in a read is left to end by itself); the last frame
  // stays drawn. Not from the player's own thread. The destructor does it
  // too.
  void Stop();
  // Blocks until the clip has played to its end (true) or CancelWaits has
  // been called (false, at once for every later call too).
  bool WaitForEnd();
  void CancelWaits();

  // What the decoding thread and the player share: it lives as long as
  // either of them.
  struct TPlayback;

 private:
  explicit TVideoPlayer(std::shared_ptr<TPlayback> playback);

  std::shared_ptr<TPlayback> playback_;
  std::thread thread_;
};
