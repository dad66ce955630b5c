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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
