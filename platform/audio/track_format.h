#pragma once
// A track's container opened for what its header holds (tags, attached
// pictures), the one way the tag and cover readers open it: a regular local
// file only, never followed into a FIFO or a device, only the audio
// containers of kAcceptedAudioFormats, and an ID3 version 1 block at the
// end kept out of FFmpeg's sight.
//
// Threads: any thread; no state is shared.

#include <functional>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

enum class TTrackOpen {
  NotAFile,   // missing, unreadable or no regular file
  NotOpened,  // a regular file FFmpeg does not open as an accepted container
  Opened,     // `visit` ran
};

// Opens the file at `path` and, when FFmpeg opens it, calls `visit` with the
// container (valid only during the call; no stream info has been read).
TTrackOpen OpenTrackFormat(const std::string& path,
                           const std::function<void(AVFormatContext*)>& visit);
