#include "app/playlist.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/process/file_reader.h"

namespace fs = std::filesystem;

namespace {
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsListName(const std::string& path) {
  const std::string ext = Lower(fs::path(path).extension().string());
  return ext == ".m3u" || ext == ".m3u8";
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///music/a%20b.mp3" -> "/music/a b.mp3"; "" when it is no local
// file's address.
std::string FileUriPath(const std::string& uri) {
  std::string rest = uri.substr(7);  // after "file://"
  if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/') return "";
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && Hex(rest[i + 1]) >= 0 && Hex(rest[i + 2]) >= 0) {
      path += static_cast<char>(Hex(rest[i + 1]) * 16 + Hex(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

bool Full(const std::vector<std::string>& tracks) { return tracks.size() >= kMaxPlaylistTracks; }

std::string AddFolder(const std::string& folder, std::vector<std::string>& tracks) {
  std::vector<std::string> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind) && HasAudioFileName(it->path().string()))
      found.push_back(it->path().string());
    if (found.size() + tracks.size() >= kMaxPlaylistTracks) break;
  }
  if (found.empty()) return "no track in the folder " + folder;
  std::sort(found.begin(), found.end());
  tracks.insert(tracks.end(), found.begin(), found.end());
  return "";
}

std::string AddList(const std::string& list, std::vector<std::string>& tracks) {
  std::string text, reason;
  switch (ReadFileBounded(list, int64_t(kMaxListBytes), &text, &reason)) {
    case TFileRead::Ok: break;
    case TFileRead::Missing: return "no such file or folder: " + list;
    case TFileRead::NotRegular: return "the playlist is not a regular file: " + list;
    case TFileRead::TooLarge: return "the playlist is too large: " + list;
    case TFileRead::CannotOpen:
    case TFileRead::ReadFailed: return "cannot read the playlist " + list + ": " + reason;
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  const fs::path base = fs::path(list).parent_path();
  const size_t before = tracks.size();
  size_t start = 0;
  while (start < text.size() && !Full(tracks)) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    line.erase(0, first);
    std::string path = line;
    if (Lower(line.substr(0, 7)) == "file://") {
      path = FileUriPath(line);
    } else if (line.find("://") != std::string::npos) {
      path.clear();
    }
    if (path.empty()) {
      std::fprintf(stderr, "flickerbox: playlist %s: not a local file, passed over: %s\n",
                   list.c_str(), line.c_str());
      continue;
    }
    if (fs::path(path).is_relative()) path = (base / path).lexically_normal().string();
    tracks.push_back(path);
  }
  if (tracks.size() == before) return "no track in the playlist " + list;
  return "";
}
}  // namespace

bool HasAudioFileName(const std::string& path) {
  static const char* const kExtensions[] = {".mp3",  ".wav", ".ogg", ".oga",
                                            ".flac", ".m4a", ".mp4", ".aac"};
  const std::string ext = Lower(fs::path(path).extension().string());
  for (const char* e : kExtensions)
    if (ext == e) return true;
  return false;
}

std::string AddToPlaylist(const std::string& source, std::vector<std::string>& tracks) {
  if (Full(tracks)) return "";
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) return "no such file or folder: " + source;
  // Whole paths: the desktop's media panel is told each track's address.
  const std::string path = fs::absolute(source).lexically_normal().string();
  if (S_ISDIR(info.st_mode)) return AddFolder(path, tracks);
  if (IsListName(path)) return AddList(path, tracks);
  tracks.push_back(path);
  return "";
}
