#pragma once
// What every loader table checks besides its outcome: no file is left in
// the temporary folder, no descriptor stays open, and a file the input
// merely names is never opened.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace robustness {

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The first `count` bytes of `bytes`.
inline std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t count) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(std::min(count, bytes.size())));
}

// Everything in the temporary folder, its subfolders included.
inline std::set<std::string> TempEntries() {
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(TempDir(), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.insert(it->path().string());
  }
  return names;
}

inline int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

// Takes the state before a row and checks after it that the row left no
// file and no open descriptor behind.
class Leftovers {
 public:
  Leftovers() : entries_(TempEntries()), descriptors_(OpenDescriptors()) {}
  void Check() const {
    EXPECT_EQ(TempEntries(), entries_) << "a file was left in the temporary folder";
    EXPECT_EQ(OpenDescriptors(), descriptors_) << "a descriptor was left open";
  }

 private:
  std::set<std::string> entries_;
  int descriptors_;
};

// Notes every open of one file, by whoever opens it (inotify).
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd_, 0);
    if (fd_ >= 0) {
      EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS), 0);
    }
  }
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // True when the file was opened or read since the watch began.
  bool Touched() const {
    alignas(inotify_event) char buffer[4096];
    bool touched = false;
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & (IN_OPEN | IN_ACCESS)) touched = true;
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return touched;
  }

 private:
  int fd_ = -1;
};

}  // namespace robustness
