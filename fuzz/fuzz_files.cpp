/*
 * Keeps one temporary file per process and replaces its contents on each call, so the returned
 * path stays the same.
 */
#include "fuzz/fuzz_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct FuzzFile {
  std::string Path;
  int Fd = -1;

  FuzzFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fbfuzz.XXXXXX";
    Fd = mkstemp(pattern.data());
    if (Fd < 0) {
      std::perror("fuzz file");
      std::abort();
    }
    // Copied only now because mkstemp writes the final name over the X's in place.
    Path = pattern;
  }
  ~FuzzFile() {
    close(Fd);
    unlink(Path.c_str());
  }
};

}  // namespace

const std::string& WriteFuzzFile(const uint8_t* data, size_t size) {
  static FuzzFile file;
  // Without this, 4 bytes written after a 10-byte input would keep 6 old ones.
  if (ftruncate(file.Fd, 0) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    // A write may be partial, so the loop resumes at `done`.
    const ssize_t n = pwrite(file.Fd, data + done, size - done, off_t(done));
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  return file.Path;
}
