#pragma once
// Decoding one audio file into interleaved stereo 32-bit float frames at a
// chosen sample rate, with FFmpeg.
//
// What is opened
// - Only a regular local file, through FFmpeg's `file` protocol alone, so a
//   name can never reach a network address, a device, a pipe that would
//   block, or another file through a nested protocol.
// - Only the audio containers listed in kAcceptedAudioFormats (MP3, WAV,
//   Ogg, FLAC, raw AAC and MP4/M4A). Playlists, concatenation lists and
//   every other demuxer are refused before they read anything beyond the
//   probe, so a list named .mp3 cannot make FFmpeg open the files it names.
// - A file must give at least one decoded frame to open. Sample rates from
//   8 kHz to 768 kHz are taken; a file stating another is refused before it
//   is decoded, and frames at another rate are not converted, so a header
//   claiming 1 Hz costs no more memory than a real file; the probe and the
//   stream analysis stop at FFmpeg's default limits, so a file that claims
//   huge sizes (an ID3v2 header of 256 MB) is refused, not read for ever.
//
// Threads: one object is used by one thread at a time (the engine makes and
// uses it on the stream's decoder thread).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_errors.h"

// FFmpeg names of the demuxers that may open a stream file.
inline constexpr const char* kAcceptedAudioFormats[] = {"mp3",  "wav", "ogg",
                                                        "flac", "aac", "mov,mp4,m4a,3gp,3g2,mj2"};
// The same names as one comma-separated list, as FFmpeg's format_whitelist
// takes them.
std::string AcceptedAudioFormatList();

class AudioFileDecoder {
 public:
  ~AudioFileDecoder();
  AudioFileDecoder(const AudioFileDecoder&) = delete;
  AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

  // Opens `path` for output at `outRate` Hz. On failure answers null and
  // sets `error`; nothing stays open. Once `*abort` (may be null; must
  // outlive the decoder) is true, a read that waits on the file gives up
  // as far as FFmpeg can, and the file ends there.
  static std::unique_ptr<AudioFileDecoder> Open(const std::string& path, int outRate,
                                                AudioError& error,
                                                const std::atomic<bool>* abort = nullptr);

  // Appends the next decoded frames (interleaved L, R floats) to `out`.
  // Answers false once the file has ended; a damaged packet ends nothing,
  // damage the decoder cannot get past ends the file there.
  bool DecodeMore(std::vector<float>& out);

  // How long the file says it plays, in seconds; 0 when it does not say.
  // An estimate (a variable-rate MP3 without an index is guessed from its
  // size): the decoded frames are the truth.
  double DurationSeconds() const;

  // Back to the first frame (the resampler and decoder are flushed).
  // False when the file cannot seek; it then stays at its end.
  bool Rewind();

 private:
  struct Impl;
  explicit AudioFileDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
