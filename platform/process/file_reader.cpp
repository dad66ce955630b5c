#include "platform/process/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

TFileRead ReadFileBounded(const std::string& path, int64_t maxBytes, std::string* bytes,
                          std::string* reason) {
  bytes->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int code = errno;
    *reason = std::strerror(code);
    return code == ENOENT ? TFileRead::Missing : TFileRead::CannotOpen;
  }
  TFileRead outcome = TFileRead::Ok;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    outcome = TFileRead::NotRegular;
  } else if (info.st_size > maxBytes) {
    outcome = TFileRead::TooLarge;
  } else {
    // Room for what the file holds now and one byte more, which tells a
    // file that grew meanwhile; it grows with the file up to the limit.
    const size_t ceiling = size_t(maxBytes) + 1;
    size_t got = 0;
    try {
      bytes->resize(size_t(info.st_size) + 1);
    } catch (const std::bad_alloc&) {
      *reason = "out of memory";
      outcome = TFileRead::ReadFailed;
    }
    while (outcome == TFileRead::Ok) {
      if (got == bytes->size()) {
        if (got >= ceiling) break;
        try {
          bytes->resize(std::min(ceiling, got * 2 + 4096));
        } catch (const std::bad_alloc&) {
          *reason = "out of memory";
          outcome = TFileRead::ReadFailed;
          break;
        }
      }
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *reason = std::strerror(errno);
        outcome = TFileRead::ReadFailed;
      }
      if (n <= 0) break;
      got += size_t(n);
    }
    if (outcome == TFileRead::Ok) bytes->resize(got);
    if (outcome == TFileRead::Ok && got > size_t(maxBytes)) outcome = TFileRead::TooLarge;
  }
  ::close(fd);
  if (outcome != TFileRead::Ok) bytes->clear();
  return outcome;
}
