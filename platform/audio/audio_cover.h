#pragma once
// The picture a track carries as its cover: an ID3 v2 APIC frame (MP3), a
// FLAC picture block, an MP4 `covr` atom, as FFmpeg hands them on (a stream
// with the attached-picture disposition). The front cover is taken when
// the track marks one, else its first picture. The bytes are the picture's
// file as stored (JPEG, PNG, ...); nothing is decoded here.
//
// Opened as the tags are (track_format.h). Threads: any thread.

#include <cstddef>
#include <string>

struct TAudioCover {
  std::string Bytes;
  // "jpeg", "png", "bmp", "gif", "webp" or FFmpeg's own name of the codec.
  std::string Format;
};

enum class TAudioCoverResult {
  NotAFile,  // missing, unreadable or no regular file
  NoCover,   // a track without a picture (or a file that is no track)
  TooLarge,  // a picture longer than kMaxCoverBytes: left unread
  Found,
};

// A cover needs far less: a 3000 x 3000 JPEG is a few megabytes.
inline constexpr size_t kMaxCoverBytes = size_t(64) << 20;

// Reads the cover of the track at `path` into `cover` (cleared first).
TAudioCoverResult ReadAudioCover(const std::string& path, TAudioCover& cover);
