#pragma once
// The one way the program writes a file: whole or not at all.
//
// The bytes go into a temporary file made exclusively beside the target
// (in the same folder, so the rename never crosses file systems), every
// write is checked, the file is flushed to the disk (fsync) and renamed
// over the target, and the folder is flushed after the rename. On any
// failure the temporary file is removed and the target is as it was.
// Buffered writers (stdio, QSaveFile in Qt 6.4) can lose the error of their
// last flush and report a truncated file as written, so nothing here
// buffers.
//
// What may be written:
// - a name that does not exist yet: a new regular file, with the
//   permissions any new file of this user gets;
// - an existing regular file: replaced, keeping its permission bits (and
//   its owner where the process may keep it);
// - a symbolic link to a regular file: the file it ends at is replaced, as
//   editors do; the link stays a link;
// - anything else that exists (a folder, a device, a FIFO, a socket, a link
//   to one of those or to nothing) is refused and left untouched.
//
// Contract
// - Any thread; POSIX calls only (no Qt). Texts are UTF-8 paths.
// - Failure: false, and `error` gets a short reason without the path (the
//   system's own words, "No space left on device", or "not a regular
//   file"); the caller names the file in its one line.

#include <string>
#include <string_view>

// The file that writing to `path` replaces: `path` itself, or the regular
// file a symbolic link at `path` ends at. "" with the reason when `path`
// may not be written (see above).
std::string ResolveWriteTarget(const std::string& path, std::string* error);

// Writes `bytes` as the whole content of `path`.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string* error);

// --- For a writer that makes the file itself (an FFmpeg muxer)

// Makes an empty temporary file beside `target` (already resolved, see
// ResolveWriteTarget), named ".NAME.TAG-XXXXXX.EXT" with NAME and EXT the
// target's stem and extension (the extension kept, as it can choose the
// file's format). NAME is shortened when the whole would not fit a file
// name, so any target that fits gets one. Answers its path, "" with the
// reason. With `fd`, the file stays open there (write only) for the
// caller to keep or close; else it is closed.
std::string MakeTempFileBeside(const std::string& target, const std::string& tag,
                               std::string* error, int* fd = nullptr);

// Puts the finished temporary file `temp` in place as `target`: flushed to
// the disk, the target checked again (ResolveWriteTarget), renamed over it,
// the folder flushed. On failure `temp` is removed and the target is as it
// was.
bool CommitTempFile(const std::string& temp, const std::string& target, std::string* error);
