#pragma once
// The tracks named on the command line (`--play FILE|FOLDER|LIST.m3u`,
// repeatable, and plain file names as a file manager passes them), made
// into one list in the order given.
//
// - A file is a track, whatever its name (a track that cannot be played is
//   found when it is reached, and skipped there).
// - A folder gives its audio files (.mp3 .wav .ogg .oga .flac .m4a .mp4
//   .aac), its subfolders included, in the order of their paths; other
//   files (a cover.jpg) are passed over.
// - A file ending in .m3u or .m3u8 is a list: one path a line, relative to
//   the list's own folder, `file://` addresses decoded, `#` lines skipped;
//   other addresses (http://...) are passed over with one line. It is read
//   bounded (kMaxListBytes), never followed into a FIFO or a device.
//
// What cannot be followed at all (a name that is not there, a folder or a
// list without a track) is refused in one line, before anything starts.
//
// Threads: any thread; no state is shared.

#include <cstddef>
#include <string>
#include <vector>

inline constexpr size_t kMaxListBytes = size_t(4) << 20;
// More tracks than any person's collection holds; a link loop in a folder
// cannot go past it.
inline constexpr size_t kMaxPlaylistTracks = 100000;

// Appends the tracks `source` names to `tracks`: "" or the refusal
// ("no such file or folder: x"). Lines about entries passed over go to
// stderr.
std::string AddToPlaylist(const std::string& source, std::vector<std::string>& tracks);

// Whether `path`'s name is one of an audio file a folder gives.
bool HasAudioFileName(const std::string& path);
