#include "platform/process/live_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/process/program_end.h"

namespace {

constexpr const char* kRuntimePrefix = "flickerbox-runtime-";

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` in the folder open as `dirFd` when it is ours and nobody
// holds its lock. The lock is taken on the entry itself, and kept while it
// is removed, so a run that made the file a moment ago and locks it now
// waits for the removal and then sees its name gone (HoldWhileAlive).
void RemoveIfStale(int dirFd, const std::string& folder, const std::string& name) {
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
      !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  // The name may have been given to another file since it was opened.
  struct stat now {};
  if (fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, now)) {
    if (S_ISDIR(st.st_mode)) {
      std::error_code ignored;
      std::filesystem::remove_all(folder + "/" + name, ignored);
    } else {
      unlinkat(dirFd, name.c_str(), 0);
    }
  }
  close(fd);
}

struct TRuntimeFolder {
  std::mutex lock;
  std::string path;  // under lock
  int fd = -1;
};

TRuntimeFolder& Runtime() {
  static TRuntimeFolder* folder = new TRuntimeFolder;  // still there at exit()
  return *folder;
}

void RemoveRuntimeFolder() {
  TRuntimeFolder& r = Runtime();
  std::lock_guard hold(r.lock);
  if (r.path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(r.path, ignored);
  r.path.clear();
}

// A new private folder in `parent`, locked; "" when none can be made.
std::string MakeLockedFolder(const std::string& parent, int& fd) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string name = parent + "/" + kRuntimePrefix + "XXXXXX";
    if (!mkdtemp(name.data())) return "";
    fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && HoldWhileAlive(fd, name)) return name;
    if (fd >= 0) close(fd);
    fd = -1;
    rmdir(name.c_str());
  }
  return "";
}

bool IsRuntimeFolderName(const std::string& name) {
  const std::string prefix = kRuntimePrefix;
  return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool HoldWhileAlive(int fd, const std::string& path) {
  int locked = -1;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return false;
  struct stat mine {};
  struct stat named {};
  return fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(mine, named);
}

void SweepStale(const std::string& folder, const std::function<bool(const std::string&)>& ours) {
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  std::vector<std::string> names;
  if (DIR* dir = fdopendir(dup(dirFd))) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && ours(name)) names.push_back(name);
    }
    closedir(dir);
  }
  for (const std::string& name : names) RemoveIfStale(dirFd, folder, name);
  close(dirFd);
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void UsePrivateRuntimeFolder() {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set && *set) return;
  TRuntimeFolder& r = Runtime();
  {
    std::lock_guard hold(r.lock);
    if (!r.path.empty()) return;
    int fd = -1;
    std::string path = MakeLockedFolder(TemporaryFolder(), fd);
    if (path.empty()) path = MakeLockedFolder("/tmp", fd);
    if (path.empty()) return;
    r.path = path;
    r.fd = fd;  // kept open: the lock lives as long as the process
  }
  std::atexit(&RemoveRuntimeFolder);
  AtHardEnd(&RemoveRuntimeFolder);
  setenv("XDG_RUNTIME_DIR", PrivateRuntimeFolder().c_str(), 1);
}

void SweepStaleRuntimeFolders() {
  SweepStale(TemporaryFolder(), &IsRuntimeFolderName);
  if (TemporaryFolder() != "/tmp") SweepStale("/tmp", &IsRuntimeFolderName);
}

std::string PrivateRuntimeFolder() {
  TRuntimeFolder& r = Runtime();
  std::lock_guard hold(r.lock);
  return r.path;
}
