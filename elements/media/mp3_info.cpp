#include "elements/media/mp3_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/audio/audio_tags.h"

namespace {
constexpr int kTagSize = 128;

struct Field {
  int Offset;
  int Length;
};
// The fields adjoin: the first starts after the three marker bytes, and the last ends at 97 + 30 =
// 127, the offset of the genre byte.
constexpr Field kTextFields[] = {{3, 30}, {33, 30}, {63, 30}, {93, 4}, {97, 30}};

// Windows-1251, bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Three bytes are enough because every caller passes a code point below 0x10000. U+0410 becomes D0
// 90: 0xC0 | 0x10, then 0x80 | 0x10.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const uint8_t b = *p;
    int more;
    uint32_t cp;
    if (b < 0x80) {
      ++p;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      more = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    // The lead byte and `more` continuation bytes must all fit, so a character cut off at the end
    // of a field makes the whole text invalid.
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Checks the decoded value, since a lead byte alone does not rule out every bad form: E0 80 80
    // has a valid shape but decodes to 0.
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    p += more + 1;
  }
  return true;
}

std::string TagTextToUtf8(const std::string& bytes) {
  // The choice is made for the whole text, never byte by byte. Plain ASCII passes here unchanged;
  // otherwise byte 0xCF, for example, becomes 0x0410 + 0x0F = U+041F.
  if (IsValidUtf8(bytes)) return bytes;
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x80) out += c;
    else if (b < 0xC0) AppendUtf8(out, kCp1251High[b - 0x80]);
    else AppendUtf8(out, 0x0410 + (b - 0xC0));
  }
  return out;
}

// A text a track's tags gave, fit for one line of a label: in UTF-8, line
// breaks and other control characters as spaces, and at most
// kMaxTagCharacters characters (a tag may hold megabytes, and a label is a
// picture as wide as its text).
constexpr size_t kMaxTagCharacters = 512;

std::string OneLine(const std::string& text) {
  const std::string utf8 = TagTextToUtf8(text);
  std::string out;
  size_t characters = 0;
  for (const char c : utf8) {
    const auto b = static_cast<uint8_t>(c);
    const bool starts = (b & 0xC0) != 0x80;
    if (starts && ++characters > kMaxTagCharacters) break;
    out += b < 0x20 || b == 0x7F ? ' ' : c;
  }
  return out;
}

// What a track without a title is called: its file name without the
// folder and the extension.
std::string TitleFromName(const std::string& path) {
  const std::filesystem::path name(path);
  std::string stem = name.stem().string();
  if (stem.empty()) stem = name.filename().string();
  return OneLine(stem);
}

// The last 128 bytes of the file at `path`; false when there are none. The
// file is opened without blocking (a FIFO named .mp3 must not hang the
// caller) and read only when it is a regular file.
bool ReadTagBlock(const std::string& path, uint8_t (&block)[kTagSize]) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kTagSize;
  if (ok) {
    const off_t at = info.st_size - kTagSize;
    ssize_t got = 0;
    // pread may return fewer bytes than asked, so the loop goes on from `got`. A result of 0 means
    // the file has shrunk since fstat, and the short block is then refused.
    while (got < kTagSize) {
      const ssize_t n = pread(fd, block + got, kTagSize - got, at + got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    ok = got == kTagSize;
  }
  close(fd);
  return ok;
}
}  // namespace

TQVMP3_Info::TQVMP3_Info()
    : access_(MakeArrayAccess(nullptr, nullptr, &Get, this, &Count, this, nullptr, nullptr)) {}

void TQVMP3_Info::Read(TData& v) {
  const std::string path = ReadText(v, FileNamePin, std::string());
  tags_.clear();
  TAudioTags found;
  const TAudioTagsResult result = ReadAudioTags(path, found);
  if (result == TAudioTagsResult::NotAFile) return;
  if (result == TAudioTagsResult::Found) {
    tags_ = {found.Title.empty() ? TitleFromName(path) : OneLine(found.Title),
             OneLine(found.Artist),
             OneLine(found.Album),
             OneLine(found.Date),
             OneLine(found.Comment),
             OneLine(found.Genre)};
    return;
  }
  uint8_t block[kTagSize];
  if (ReadTagBlock(path, block) && std::memcmp(block, "TAG", 3) == 0) {
    for (const Field& field : kTextFields) {
      const char* start = reinterpret_cast<const char*>(block + field.Offset);
      const void* zero = std::memchr(start, 0, static_cast<size_t>(field.Length));
      const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - start)
                                 : static_cast<size_t>(field.Length);
      tags_.push_back(TagTextToUtf8(std::string(start, length)));
    }
    tags_.push_back(std::to_string(block[kTagSize - 1]));
    if (tags_[0].empty()) tags_[0] = TitleFromName(path);
    return;
  }
  tags_ = {TitleFromName(path), "", "", "", "", ""};
}

void TQVMP3_Info::Tags(TData& v) { MakeArray(v, &access_); }

bool TQVMP3_Info::Get(void* self, const TData& index, TData& out) {
  const auto& tags = static_cast<TQVMP3_Info*>(self)->tags_;
  const int32_t i = ToIntegerOrMinusOne(index);
  // The sign is tested first, as -1 cast to size_t would be a huge number.
  if (i < 0 || static_cast<size_t>(i) >= tags.size()) return false;
  MakeText(out, tags[static_cast<size_t>(i)]);
  return true;
}

int32_t TQVMP3_Info::Count(void* self) {
  return static_cast<int32_t>(static_cast<TQVMP3_Info*>(self)->tags_.size());
}
