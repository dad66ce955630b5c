#include "engine/text_utils.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return WithTrailingSlash(tmp && *tmp ? tmp : "/tmp");
}

std::string ExecutableFolder() {
  char path[4096];
  // readlink adds no terminator, so the text's length comes from n.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string full(path, static_cast<size_t>(n));
  // The +1 keeps the slash: "/opt/app/run" gives "/opt/app/".
  return WithTrailingSlash(full.substr(0, full.rfind('/') + 1));
}

std::mutex gProgramFolderLock;
std::string gProgramFolder;

void ReplaceMacro(std::string& text, const std::string& macro, const std::string& folder) {
  ReplaceAll(text, macro, folder);
}

bool HasFolderPart(const std::string& path) {
  if (path.find('/') != std::string::npos || path.find('\\') != std::string::npos) return true;
  const bool drivePrefix =
      path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drivePrefix;
}

unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
}  // namespace

std::string ExpandFolderMacros(const std::string& text) {
  std::string result = text;
  ReplaceMacro(result, "%windir%", "/etc/");
  ReplaceMacro(result, "%tmpdir%", TempFolder());
  ReplaceMacro(result, "%sysdir%", "/usr/lib/");
  return result;
}

std::string ExpandPath(const std::string& text) {
  std::string result = ExpandFolderMacros(text);
  // Tested after expansion, so "%tmpdir%a.txt" already has a folder and stays as it is, while
  // "a.txt" gets the program's.
  if (!HasFolderPart(result)) result = ProgramDirectory() + result;
  return result;
}

std::string ProgramDirectory() {
  std::lock_guard<std::mutex> lock(gProgramFolderLock);
  // Empty means not yet looked up; a folder that was set is never empty, since an empty one is
  // stored as "/".
  if (gProgramFolder.empty()) gProgramFolder = ExecutableFolder();
  return gProgramFolder;
}

void SetProgramDirectory(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gProgramFolderLock);
  gProgramFolder = WithTrailingSlash(folder);
}

void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement,
                TReplaceFilter filter, void* filterData) {
  if (pattern.empty()) return;
  size_t at = text.find(pattern);
  while (at != std::string::npos) {
    if (!filter || filter(filterData, static_cast<int>(at) + 1)) {
      text.replace(at, pattern.size(), replacement);
      // Skipping the inserted text keeps a replacement that contains the pattern from matching
      // itself forever: "a" by "aa" turns "aba" into "aabaa".
      at = text.find(pattern, at + replacement.size());
    } else {
      // One step only, so overlapping matches are still offered: "aa" in "aaa", refused at 1, is
      // tried at 2.
      at = text.find(pattern, at + 1);
    }
  }
}

int PosFrom(const std::string& pattern, const std::string& text, int start) {
  if (pattern.empty() || start < 1) return 0;
  // Start 3 searches from index 2, and a hit at index 4 answers 5; a start beyond the text finds
  // nothing.
  const size_t at = text.find(pattern, static_cast<size_t>(start - 1));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

int CompareTextAscii(const std::string& a, const std::string& b) {
  // Byte by byte up to and including b's terminator; a std::string reads as
  // NUL one past its end, like the zero-terminated texts this mirrors.
  for (size_t i = 0;; ++i) {
    unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (ca != cb) {
      ca = UpperAscii(ca);
      cb = UpperAscii(cb);
      // "a" against "B" gives 65 - 66 = -1, and "ab" against "abc" gives 0 - 67 = -67.
      if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    }
    if (i >= b.size()) return 0;
  }
}

namespace {
void PrintDebugMessage(const std::string& text) {
  std::fprintf(stderr, "String-Debug: %s\n", text.c_str());
}
std::atomic<TDebugMessagePresenter> gDebugPresenter{&PrintDebugMessage};
}  // namespace

void ShowDebugMessage(const std::string& text) { gDebugPresenter.load()(text); }

TDebugMessagePresenter SetDebugMessagePresenter(TDebugMessagePresenter presenter) {
  // Null brings back the standard error printer, so the stored pointer can be called without a
  // check.
  return gDebugPresenter.exchange(presenter ? presenter : &PrintDebugMessage);
}
