#pragma once
// Catches what the process writes to stderr (file descriptor 2, so also
// what other threads and C libraries write) into a file of the test's own
// temporary folder, readable while the capture lasts; the destructor puts
// stderr back.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

class StderrCapture {
 public:
  StderrCapture() : path_(TempDir() + "stderr-" + std::to_string(++Count()) + ".txt") {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Everything written so far.
  std::string Text() const {
    std::fflush(stderr);
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The lines that start with `prefix` ("" for all of them).
  int Lines(const std::string& prefix = "") const {
    std::istringstream in(Text());
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  static int& Count() {
    static int n = 0;
    return n;
  }
  std::string path_;
  int saved_ = -1;
};
