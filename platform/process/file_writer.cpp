#include "platform/process/file_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::string SystemReason(int code) { return std::strerror(code); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first `bytes` bytes of `text`, never ending inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// Six letters or digits from the system's random source, so that no other
// process can know the name in advance (the exclusive create still decides).
std::string RandomLetters() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<unsigned> counter{0};
  unsigned char noise[6] = {};
  if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != ssize_t(sizeof noise)) {
    // No entropy yet (early boot): the clock and a count still make the
    // names differ; the exclusive create keeps them safe.
    const uint64_t mix = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (uint64_t(counter.fetch_add(1)) << 40) ^ uint64_t(::getpid());
    for (size_t i = 0; i < sizeof noise; ++i) noise[i] = static_cast<unsigned char>(mix >> (i * 7));
  }
  std::string letters;
  for (unsigned char n : noise) letters += kLetters[n % (sizeof kLetters - 1)];
  return letters;
}

// Creates ".NAME.TAG-XXXXXX.EXT" beside `target`, exclusively, with the
// permissions a new file gets (the umask applies in the kernel). Answers
// the descriptor (-1 with `error`) and the name in `made`.
int CreateTempBeside(const std::string& target, const std::string& tag, bool keepExtension,
                     std::string* made, std::string* error) {
  const std::string folder = FolderOf(target);
  std::string stem = BaseOf(target);
  std::string ext;
  const size_t dot = stem.find_last_of('.');
  if (keepExtension && dot != std::string::npos && dot > 0) {
    ext = stem.substr(dot);
    stem.resize(dot);
  }
  // NAME_MAX counts bytes: a very long target name gives up the end of its
  // stem so the hidden name still fits (an extension that cannot fit even
  // so is dropped).
  std::string tail = "." + tag + "-XXXXXX" + ext;
  if (1 + tail.size() >= NAME_MAX) tail = "." + tag + "-XXXXXX";
  stem = CutUtf8(stem, NAME_MAX - 1 - tail.size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + stem + tail;
    name.replace(1 + stem.size() + 2 + tag.size(), 6, RandomLetters());
    const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      *made = path;
      return fd;
    }
    if (errno != EEXIST) {
      *error = SystemReason(errno);
      return -1;
    }
  }
  *error = SystemReason(EEXIST);
  return -1;
}

bool WriteAll(int fd, std::string_view bytes, std::string* error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without an error is a full disk too.
      *error = SystemReason(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// Flushes the folder's entry for the rename. A file system that cannot
// flush a folder (EINVAL) has nothing more to keep; the file is in place
// either way, so this only makes it survive a power cut.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The temporary file takes the place of `target`: the old file's
// permissions and owner, the disk flush, the target checked once more, the
// rename. `fd` is closed; `temp` is removed on failure.
bool PutInPlace(int fd, const std::string& temp, const std::string& target, std::string* error) {
  std::string why;
  struct stat old;
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);
    // Only root can give a file away; a plain user's file stays its own.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) ::fchmod(fd, old.st_mode & 0777);
  }
  bool ok = ::fsync(fd) == 0;
  if (!ok) why = SystemReason(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = SystemReason(errno);
  }
  if (ok) {
    // The target could have become a device or a folder meanwhile.
    const std::string now = ResolveWriteTarget(target, &why);
    if (now.empty()) ok = false;
    else if (now != target) {
      ok = false;
      why = "the file changed while it was written";
    }
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    why = SystemReason(errno);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    *error = why;
    return false;
  }
  SyncFolder(target);
  return true;
}
}  // namespace

std::string ResolveWriteTarget(const std::string& path, std::string* error) {
  if (path.empty()) {
    *error = "no file name";
    return "";
  }
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return path;  // a new file; its folder decides later
    *error = SystemReason(errno);
    return "";
  }
  if (S_ISREG(link.st_mode)) return path;
  if (!S_ISLNK(link.st_mode)) {
    *error = S_ISDIR(link.st_mode) ? "a folder, not a file" : "not a regular file";
    return "";
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    *error = errno == ENOENT ? "a link to nothing" : SystemReason(errno);
    return "";
  }
  const std::string end = resolved;
  std::free(resolved);
  struct stat info;
  if (::stat(end.c_str(), &info) != 0) {
    *error = SystemReason(errno);
    return "";
  }
  if (!S_ISREG(info.st_mode)) {
    *error = "a link to something that is not a regular file";
    return "";
  }
  return end;
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string* error) {
  const std::string target = ResolveWriteTarget(path, error);
  if (target.empty()) return false;
  std::string temp;
  const int fd = CreateTempBeside(target, "part", false, &temp, error);
  if (fd < 0) return false;
  if (!WriteAll(fd, bytes, error)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  return PutInPlace(fd, temp, target, error);
}

std::string MakeTempFileBeside(const std::string& target, const std::string& tag,
                               std::string* error, int* fd) {
  std::string temp;
  const int made = CreateTempBeside(target, tag, true, &temp, error);
  if (made < 0) return "";
  if (fd) *fd = made;
  else ::close(made);
  return temp;
}

bool CommitTempFile(const std::string& temp, const std::string& path, std::string* error) {
  const std::string target = ResolveWriteTarget(path, error);
  if (target.empty()) {
    ::unlink(temp.c_str());
    return false;
  }
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = fd < 0 ? SystemReason(errno) : "the temporary file is not a regular file";
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  return PutInPlace(fd, temp, target, error);
}
