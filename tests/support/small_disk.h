#pragma once
// Real targets that are not plain files, for the tests of what the program
// writes: a small tmpfs that can be filled to the last byte (a full disk),
// a device node, a FIFO. Mounting and making device nodes need root; a
// helper that cannot answers false and the test skips.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// A tmpfs of `bytes` mounted at `dir` for the test's lifetime; a read-only
// one refuses every write, also root's.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, long bytes, bool readOnly = false) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    const std::string options = "size=" + std::to_string(bytes);
    const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", flags, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Fills what is left with one file of zeros, to the last block.
  void Fill() const {
    const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::vector<char> block(4096, 0);
    for (size_t size = block.size(); size > 0;) {
      if (::write(fd, block.data(), size) <= 0) size /= 2;
    }
    ::close(fd);
  }
  // What the folder holds, but the filler.
  std::vector<std::string> Names() const { return NamesIn(dir_, {"filler"}); }

  static std::vector<std::string> NamesIn(const std::string& dir,
                                          const std::vector<std::string>& except = {}) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      bool skip = false;
      for (const std::string& e : except) skip = skip || name == e;
      if (!skip) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// A character device with the numbers of /dev/null at `path`; false when
// the process may not make one.
inline bool MakeNullDevice(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

inline std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

inline void PutText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Swaps the name `path` between a regular file holding `content` and a FIFO
// without a writer, as fast as the system allows, while it lives. A reader
// that checks the name and then opens it again will now and then open the
// FIFO and wait there for a writer: one that shows no progress for five
// seconds while somebody holds the FIFO open for reading is let go (the
// FIFO opened for writing, so its read ends at once) and counted in
// Stuck(). A reader that opens without blocking and checks what it opened
// is never counted.
class NameSwapper {
 public:
  NameSwapper(const std::string& path, const std::string& content)
      : path_(path), fifo_(path + ".fifo"), file_(path + ".file"), fresh_(path + ".fresh") {
    ::mkfifo(fifo_.c_str(), 0600);
    PutText(file_, content);
    ::link(file_.c_str(), path_.c_str());
    // Both turns the same two calls, so the name is each about half the time.
    swapper_ = std::thread([this] {
      for (int i = 1; !done_.load(); ++i) {
        ::link((i % 2 ? fifo_ : file_).c_str(), fresh_.c_str());
        ::rename(fresh_.c_str(), path_.c_str());
      }
    });
    watcher_ = std::thread([this] {
      int still = 0;
      for (int seen = -1; !done_.load();
           std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
        const int now = progress_.load();
        still = now == seen ? still + 1 : 0;
        seen = now;
        // Five seconds, not one: on a loaded machine one honest open can take
        // a second, and the checked open of the FIFO (a few microseconds)
        // could then be taken for a reader waiting there.
        if (still < 50) continue;
        const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) continue;  // nobody is in the FIFO: the reader is only slow
        ::close(fd);
        ++stuck_;
        still = 0;
      }
    });
  }
  ~NameSwapper() {
    done_ = true;
    swapper_.join();
    watcher_.join();
  }
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;

  // The reader calls this after each read.
  void Progress() { ++progress_; }
  int Stuck() const { return stuck_.load(); }

 private:
  std::string path_, fifo_, file_, fresh_;
  std::atomic<bool> done_{false};
  std::atomic<int> progress_{0};
  std::atomic<int> stuck_{0};
  std::thread swapper_, watcher_;
};
