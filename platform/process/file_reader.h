#pragma once
// Reading a small file the user named (a preset, a picture) whole, with a
// bound: the name is opened first, without blocking (a FIFO put there
// cannot stall the caller), then what was opened is checked (a regular
// file, at most the limit), then at most the limit is read. A name checked
// before it is opened could be swapped meanwhile for a link to /dev/zero
// or a FIFO; a file that grows after the check is still cut at the limit.
//
// Threads: any thread; POSIX calls only.

#include <cstdint>
#include <string>

enum class TFileRead {
  Ok,
  Missing,     // no such file (or a link to nothing)
  CannotOpen,  // `reason` says why, in the system's words
  NotRegular,  // a folder, a device, a FIFO, a socket, a link to one
  TooLarge,    // more than the limit, now or while it was read
  ReadFailed,  // `reason` says why (also "out of memory")
};

// Reads the whole of `path`, at most `maxBytes`, into `bytes`.
TFileRead ReadFileBounded(const std::string& path, int64_t maxBytes, std::string* bytes,
                          std::string* reason);
