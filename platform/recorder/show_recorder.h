#pragma once
// Records a window's surface and the mixed music into a video file (.mp4:
// H.264 + AAC; .mkv: the same streams in Matroska) through FFmpeg. An MP4
// is fragmented, a fragment a second: it plays up to its last fragment if
// the process is killed, and the muxer keeps no index that grows.
//
// A sampler thread copies the surface at a fixed rate into one of a few
// frame buffers, with the child windows shown over it (the tag labels,
// window_overlays.h), and queues it; an encoder thread encodes and writes. When
// the encoder falls behind and no buffer is free, the frame is dropped and
// counted: nobody ever waits for the encoder, least of all the GUI thread
// (the copy takes the surface's own lock for as long as one memcpy).
// The music comes from the audio engine's output tap through a lock-free
// ring. Its clock is the frames' clock: when the output device delivers
// faster than real time (SDL's disk driver) the excess is dropped, when it
// delivers nothing (no device, nothing playing) silence is written, so
// both streams always end together.
//
// Contract
// - Open, Start and Finish from one thread at a time (the GUI thread in the
//   program); Finish may also come from a program-end step. Finish is
//   idempotent, stops both threads, drains the queue and writes the file's
//   end, so the file plays; the destructor finishes.
// - The picture size is the primary screen's (the recorded window is the
//   maximised output window), made even and at most 3840 x 2160; the
//   surface is scaled to it whatever its size. Start opens the encoders
//   (a fraction of a second, once) and takes the first frame.
// - The recording's pictures end when the window is destroyed; Finish
//   still has to be called.
// - The path is always a file, whatever it looks like: "take:1.mkv" is
//   not an FFmpeg protocol.
// - Failure: Open answers false with a one-line reason; it creates
//   nothing, and a recorder never started, or finished before its first
//   frame, leaves no file.
//   An error while recording (the disk is full, the encoder refuses) stops
//   the recording at once: the sampler stops, the file is finished so that
//   what was recorded plays, or when its end cannot be written an MP4 is
//   cut back to its last whole fragment (about a second a fragment) and
//   anything else removed (a file that is no regular file, /dev/full say,
//   is never removed; an MP4 without a whole fragment is). Then
//   the failure callback runs, once, on the recorder's encoder thread;
//   Error() says what happened from then on. Finish still has to be called.
// - Offline (rendering): StartOffline in place of Start. Nothing samples on
//   a clock and nothing listens to the output: every frame is handed in
//   with the music that plays while it shows, and none is dropped
//   (AddFrame waits while the encoder is behind). The picture size is the
//   one given, up to 7680 x 4320. Open, StartOffline, AddFrame and Finish
//   from one thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TShowRecorder {
 public:
  TShowRecorder();
  ~TShowRecorder();
  TShowRecorder(const TShowRecorder&) = delete;
  TShowRecorder& operator=(const TShowRecorder&) = delete;

  // Checks the container, the encoders and that `path` can be created.
  bool Open(const std::string& path, int fps, std::string* error);
  // Runs once when the recording stops on an error, with Error()'s text and
  // whether the unfinished file was removed; set before Start. Must not
  // call back into the recorder's Finish.
  void SetFailureCallback(std::function<void(const std::string& error, bool removed)> callback);
  // Creates the file and records window `surfaceHandle` from now on.
  void Start(int32_t surfaceHandle);
  // Creates the file for frames of `width` x `height` (even) and music of
  // interleaved stereo floats at `audioRate` Hz. False, with Error() set,
  // when the encoders or the file would not open.
  bool StartOffline(int width, int height, int audioRate);
  // Records what window `surfaceHandle` shows now, with the child windows
  // over it, as the next frame, and `musicFrames` stereo frames of music
  // with it. False once the recording has failed (Error() says why) or the
  // window is gone.
  bool AddFrame(int32_t surfaceHandle, const float* music, int64_t musicFrames);
  void Finish();

  int64_t FramesWritten() const;
  int64_t FramesDropped() const;
  // The frames the recorder's clock has asked for so far (written, dropped
  // or still queued): the recording lasts FramesAsked() / fps seconds,
  // however late the machine let the clock's thread run.
  int64_t FramesAsked() const;
  // The name of the video encoder in use ("libx264", or a fallback).
  std::string VideoEncoderName() const;
  std::string Error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
