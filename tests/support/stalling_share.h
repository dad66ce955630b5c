#pragma once
// The stalling file system (tests/support/stalling_fs.cpp, FUSE) serving one
// file for as long as the object lives; its mount goes with it. Needs root
// and /dev/fuse: Mounted() answers false without them.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

// The stalling file system serving one file, for as long as it lives.
class StallingShare {
 public:
  explicit StallingShare(const std::string& file) : mount_(TempDir() + "share") {
    std::filesystem::create_directories(mount_);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      execl(FB_STALLING_FS, FB_STALLING_FS, mount_.c_str(), file.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    output_ = out[0];
    mounted_ = NextLine(60000) == "ready";
    path_ = mount_ + "/" + file.substr(file.find_last_of('/') + 1);
  }
  ~StallingShare() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);  // unmounts; what it holds fails
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) close(output_);
  }

  bool Mounted() const { return mounted_; }
  const std::string& Path() const { return path_; }
  // From now on every look at the file and every read of it is held.
  void Stall() { kill(pid_, SIGUSR1); }
  // What was held is answered, and nothing more is held.
  void Answer() { kill(pid_, SIGUSR2); }
  // Waits for the file system to say it holds a request.
  bool Holds(int ms) {
    for (;;) {
      const std::string line = NextLine(ms);
      if (line == "held") return true;
      if (line.empty()) return false;
    }
  }

 private:
  // The helper's next line, "" when none comes within `ms`.
  std::string NextLine(int ms) {
    std::string line;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      pollfd fd{output_, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      char c = 0;
      if (read(output_, &c, 1) != 1) return "";
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

  std::string mount_;
  std::string path_;
  pid_t pid_ = -1;
  int output_ = -1;
  bool mounted_ = false;
};

// Answers what `share` holds once `patience` has passed, unless disarmed
// first (by going out of scope). For a call that must return by itself
// while the share holds its reads: one that hangs instead then returns
// late and fails its test, where a process held in a read of the share
// could not even end.
class AnswerIfHung {
 public:
  AnswerIfHung(StallingShare& share, std::chrono::milliseconds patience)
      : thread_([this, &share, patience] {
          std::unique_lock lock(lock_);
          if (!changed_.wait_for(lock, patience, [&] { return disarmed_; })) share.Answer();
        }) {}
  ~AnswerIfHung() {
    {
      std::lock_guard lock(lock_);
      disarmed_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool disarmed_ = false;
  std::thread thread_;
};
