#pragma once
// Reading the video frames of a clip file, in presentation order, with no
// pacing: the clip player paces them, the benchmarks take them as fast as
// they come.
//
// What is opened
// - Only a regular local file (never a device, a pipe or a folder), only
//   through FFmpeg's `file` protocol, and only as one of the video
//   container formats below. Playlists and script formats (HLS, concat,
//   ...) are refused, so a file named .avi can never make the reader open
//   another file or a network address.
// - The clip must have a video stream that a decoder is available for, of
//   a size VideoSizeAllowed accepts. That is checked before any decoder,
//   scaler or frame buffer is made; the decoder itself refuses larger
//   pictures that a damaged stream might bring later.
//
// Threads: one thread at a time. `abort` (may be null) is polled by FFmpeg
// while it reads, so another thread can make a blocked read give up.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// The container formats a clip may have: ASF, AVI, QuickTime/MP4,
// Matroska/WebM and MPEG program streams (FFmpeg's demuxer names).
extern const char* const kClipFormats;

// Whether `path` opens as a clip (TClipReader::Open), asked on a thread of
// its own and waited for at most `waitMs`: a file that has not answered by
// then (a network share that stopped) is NoAnswer, and its thread is left
// to end by itself when the read returns. `why` says why it is not Clip.
// Any thread.
enum class TClipProbe { Clip, NotAClip, NoAnswer };
TClipProbe ProbeClip(const std::string& path, int waitMs, std::string* why = nullptr);

class TClipReader {
 public:
  // Opens `path`; nullptr when it cannot be read as a clip (missing, not a
  // regular file, another format, no video, no decoder, video of no size or
  // too large, damaged header, `abort` set); then `why`, when given, says
  // why in a few words.
  static std::unique_ptr<TClipReader> Open(const std::string& path,
                                           const std::atomic<bool>* abort = nullptr,
                                           std::string* why = nullptr);
  ~TClipReader();
  TClipReader(const TClipReader&) = delete;
  TClipReader& operator=(const TClipReader&) = delete;

  // The video's own size as its header gives it.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Seconds between frames from the stream's frame rate (1/25 when the
  // stream gives none).
  double FrameInterval() const { return interval_; }
  // The container format's name as FFmpeg gives it (e.g. "asf").
  const char* FormatName() const;

  enum class TRead {
    Frame,   // `frame` holds the next frame
    End,     // the clip has ended: every frame, the decoder's last ones
             // included, has been given
    Failed,  // a read error, a frame of a refused size, or `abort`: the
             // frames given so far stay valid, there are no more
  };
  // Decodes the next frame in presentation order. `frame` stays owned by
  // the reader and valid until the next call; `seconds` is its presentation
  // time (NaN when the stream gives none). Damaged packets are skipped.
  TRead Next(AVFrame*& frame, double& seconds);

 private:
  TClipReader() = default;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double interval_ = 0.04;
  double timeBase_ = 0.0;
  bool draining_ = false;
  bool readFailed_ = false;
};
