#include "elements/media/temp_file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "platform/process/live_files.h"
#include "platform/process/program_end.h"

namespace {
// At most three characters, never cutting a UTF-8 sequence in two.
std::string NamePrefix(const std::string& prefix) {
  size_t end = 0;
  for (int chars = 0; chars < 3 && end < prefix.size(); ++chars) {
    ++end;
    while (end < prefix.size() && (static_cast<uint8_t>(prefix[end]) & 0xC0) == 0x80) ++end;
  }
  return prefix.substr(0, end);
}

// The end of the names this element makes: Ext, or ".tmp" without one.
std::string NameEnd(const std::string& ext) { return ext.empty() ? std::string(".tmp") : ext; }

// Creates a new file of the shape described in the header and answers its
// descriptor (-1 when no name could be taken) and its path. The digits come
// from the system's random source, not from the program's shared generator,
// whose sequence the scheme relies on; eight of them leave nobody a way to
// plant every candidate in advance.
int CreateExclusive(const std::string& prefix, const std::string& ext, std::string& path) {
  // The folder the sweep and the refusal line name too.
  std::string start = TemporaryFolder();
  if (start.back() != '/') start += '/';
  start += NamePrefix(prefix);
  const std::string end = NameEnd(ext);
  std::random_device random;
  for (int attempt = 0; attempt < TQVTempFileStream::kNameAttempts; ++attempt) {
    char digits[9];
    const uint32_t drawn = TQVTempFileStream::DigitSource ? TQVTempFileStream::DigitSource()
                                                          : static_cast<uint32_t>(random());
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(drawn));
    const std::string candidate = start + digits + end;
    const int fd =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (HoldWhileAlive(fd, candidate)) {
        path = candidate;
        return fd;
      }
      // Another run's sweep took it before the lock: the name is free again.
      close(fd);
      continue;
    }
    // EEXIST covers planted files and links alike (O_EXCL never follows).
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

// Every element's current file, so that exit() removes them as well: when
// the X server goes away, Qt ends the process with exit(1) from inside the
// event loop (or Xlib does, from its I/O error handler), and the scheme whose
// destructors would remove the files is never destroyed then. Never freed,
// so that it is still there whenever the exit handler runs.
struct TLiveFiles {
  std::mutex lock;
  std::set<std::string> paths;
};

// The same holds for an end that cannot wait for a hung GUI thread.
void RemoveLiveFiles();

TLiveFiles& LiveFiles() {
  static TLiveFiles* files = [] {
    auto* made = new TLiveFiles;
    std::atexit(&RemoveLiveFiles);
    AtHardEnd(&RemoveLiveFiles);
    return made;
  }();
  return *files;
}

void RemoveLiveFiles() {
  TLiveFiles& live = LiveFiles();
  std::lock_guard<std::mutex> hold(live.lock);
  for (const std::string& path : live.paths) unlink(path.c_str());
  live.paths.clear();
}

void RememberFile(const std::string& path) {
  TLiveFiles& live = LiveFiles();
  std::lock_guard<std::mutex> hold(live.lock);
  live.paths.insert(path);
}

void ForgetFile(const std::string& path) {
  TLiveFiles& live = LiveFiles();
  std::lock_guard<std::mutex> hold(live.lock);
  live.paths.erase(path);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies `stream` from position 0 to its size; false on any write error.
bool CopyInto(TStream& stream, int fd) {
  stream.Seek(0);
  std::vector<uint8_t> buffer(size_t(1) << 16);
  for (int64_t left = stream.Size(); left > 0;) {
    const int64_t want = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
    const int64_t got = stream.Read(buffer.data(), want);
    if (got <= 0) break;  // a stream shorter than its size: keep what it had
    if (!WriteAll(fd, buffer.data(), static_cast<size_t>(got))) return false;
    left -= got;
  }
  return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Whether `name` has the shape CreateExclusive gives: prefix, eight
// hexadecimal digits, end.
bool IsNameOf(const std::string& name, const std::string& prefix, const std::string& end) {
  if (name.size() != prefix.size() + 8 + end.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(prefix.size() + 8, end.size(), end) != 0) return false;
  for (size_t i = prefix.size(); i < prefix.size() + 8; ++i)
    if (!IsHexDigit(name[i])) return false;
  return true;
}

// The files of this shape that runs which were killed left behind go, once
// a process for each shape: the first Save of the run finds them.
void SweepOnce(const std::string& prefixText, const std::string& ext) {
  static std::mutex lock;
  static std::set<std::string> swept;
  const std::string prefix = NamePrefix(prefixText);
  const std::string end = NameEnd(ext);
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!swept.insert(prefix + '/' + end).second) return;
  }
  SweepStale(TemporaryFolder(),
             [&](const std::string& name) { return IsNameOf(name, prefix, end); });
}

// The one line a failed save gives, naming the folder: a stored track or
// clip that cannot be written does not play, and nothing else would say so.
void SayNotWritten(const std::string& ext, int error) {
  std::string kind = ext;
  while (!kind.empty() && kind.front() == '.') kind.erase(kind.begin());
  std::fprintf(stderr, "flickerbox: cannot write a temporary %s%sfile in %s: %s\n", kind.c_str(),
               kind.empty() ? "" : " ", TemporaryFolder().c_str(),
               std::strerror(error ? error : EIO));
}
}  // namespace

TQVTempFileStream::TDigitSource TQVTempFileStream::DigitSource = nullptr;

TQVTempFileStream::~TQVTempFileStream() { RemoveFile(); }

void TQVTempFileStream::Save(TData& v) {
  TStream* stream = ReadStream(v, StreamPin, Stream);
  if (!stream || stream->Size() <= 0) return;
  RemoveFile();
  SweepOnce(Prefix, Ext);

  std::string path;
  const int fd = CreateExclusive(Prefix, Ext, path);
  if (fd < 0) {
    SayNotWritten(Ext, errno);
    return;
  }
  RememberFile(path);
  bool written = CopyInto(*stream, fd);
  int error = written ? 0 : errno;
  // The lock stays with a second descriptor of the same open file while
  // close() of the first reports a delayed write error (a full disk on some
  // file systems).
  const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock < 0 && written) {
    written = false;
    error = errno;
  }
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    if (lock >= 0) close(lock);
    unlink(path.c_str());
    ForgetFile(path);
    SayNotWritten(Ext, error);
    return;
  }
  file_name_ = path;
  lock_ = lock;
  ForwardText(v, OnSaved, file_name_);
}

void TQVTempFileStream::Delete(TData&) { RemoveFile(); }

void TQVTempFileStream::FileName(TData& v) { MakeText(v, file_name_); }

void TQVTempFileStream::RemoveFile() {
  if (file_name_.empty()) return;
  unlink(file_name_.c_str());
  ForgetFile(file_name_);
  file_name_.clear();
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}
