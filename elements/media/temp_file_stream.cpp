#include "elements/media/temp_file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "engine/text_utils.h"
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

// Creates a new file of the shape described in the header and answers its
// descriptor (-1 when no name could be taken) and its path. The digits come
// from the system's random source, not from the program's shared generator,
// whose sequence the scheme relies on; eight of them leave nobody a way to
// plant every candidate in advance.
int CreateExclusive(const std::string& prefix, const std::string& ext, std::string& path) {
  const std::string start = ExpandFolderMacros("%tmpdir%") + NamePrefix(prefix);
  const std::string end = ext.empty() ? std::string(".tmp") : ext;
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
      path = candidate;
      return fd;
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
}  // namespace

TQVTempFileStream::TDigitSource TQVTempFileStream::DigitSource = nullptr;

TQVTempFileStream::~TQVTempFileStream() { RemoveFile(); }

void TQVTempFileStream::Save(TData& v) {
  TStream* stream = ReadStream(v, StreamPin, Stream);
  if (!stream || stream->Size() <= 0) return;
  RemoveFile();

  std::string path;
  const int fd = CreateExclusive(Prefix, Ext, path);
  if (fd < 0) return;
  RememberFile(path);
  bool written = CopyInto(*stream, fd);
  // close() is where a delayed write error (a full disk on some file
  // systems) shows up.
  if (close(fd) != 0) written = false;
  if (!written) {
    unlink(path.c_str());
    ForgetFile(path);
    return;
  }
  file_name_ = path;
  ForwardText(v, OnSaved, file_name_);
}

void TQVTempFileStream::Delete(TData&) { RemoveFile(); }

void TQVTempFileStream::FileName(TData& v) { MakeText(v, file_name_); }

void TQVTempFileStream::RemoveFile() {
  if (file_name_.empty()) return;
  unlink(file_name_.c_str());
  ForgetFile(file_name_);
  file_name_.clear();
}
