#pragma once
// The title, artist and the other texts a track's own tags give, as FFmpeg
// reads them: ID3 version 2.2, 2.3 and 2.4, Vorbis comments (FLAC, Ogg),
// MP4 atoms (M4A), RIFF INFO (WAV) and APE tags, at full length, in UTF-8
// as FFmpeg hands them on.
//
// An ID3 version 1 block (the last 128 bytes starting with "TAG") is kept
// out of the reading: its texts are cut to 30 bytes in an unknown code
// page, and the caller reads that block itself when it is all a file has.
//
// Opened like a stream file (audio_decoder.h): a regular local file only,
// never followed into a FIFO or a device, and only the audio containers of
// kAcceptedAudioFormats.
//
// Threads: any thread; no state is shared.

#include <string>

struct TAudioTags {
  std::string Title;
  std::string Artist;
  std::string Album;
  std::string Date;
  std::string Comment;
  std::string Genre;
};

enum class TAudioTagsResult {
  NotAFile,  // missing, unreadable or no regular file
  NoTags,    // a regular file without a title or an artist FFmpeg can read
  Found,     // `tags` holds the texts (a title, an artist or both)
};

// Reads the tags of the file at `path` into `tags` (cleared first).
TAudioTagsResult ReadAudioTags(const std::string& path, TAudioTags& tags);
