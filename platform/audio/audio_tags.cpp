#include "platform/audio/audio_tags.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/audio/audio_decoder.h"
#include "platform/audio/track_format.h"
#include "platform/media_files/media_file.h"

namespace {

constexpr int kId3v1Size = 128;
constexpr int kReaderBufferSize = 64 * 1024;

// The bytes FFmpeg may see: the file up to `Size`, which ends before an ID3
// version 1 block.
struct TruncatedFile {
  int Fd = -1;
  int64_t Size = 0;
  int64_t At = 0;
};

int ReadPart(void* opaque, uint8_t* buf, int size) {
  auto* f = static_cast<TruncatedFile*>(opaque);
  const int64_t left = f->Size - f->At;
  if (left <= 0) return AVERROR_EOF;
  const size_t want = static_cast<size_t>(std::min<int64_t>(size, left));
  ssize_t n;
  do n = pread(f->Fd, buf, want, f->At);
  while (n < 0 && errno == EINTR);
  if (n < 0) return AVERROR(errno);
  if (n == 0) return AVERROR_EOF;
  f->At += n;
  return static_cast<int>(n);
}

int64_t SeekPart(void* opaque, int64_t offset, int whence) {
  auto* f = static_cast<TruncatedFile*>(opaque);
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return f->Size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += f->At; break;
    case SEEK_END: offset += f->Size; break;
    default: return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  f->At = offset;
  return offset;
}

// True when the last 128 bytes of the file are an ID3 version 1 block.
bool EndsWithId3v1(int fd, int64_t size) {
  if (size < kId3v1Size) return false;
  char marker[3];
  ssize_t n;
  do n = pread(fd, marker, sizeof marker, size - kId3v1Size);
  while (n < 0 && errno == EINTR);
  return n == 3 && std::memcmp(marker, "TAG", 3) == 0;
}

std::string Entry(const AVDictionary* dict, const char* key) {
  // Keys match without regard to case: Vorbis comments say TITLE, APE Title.
  const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
  return e && e->value ? std::string(e->value) : std::string();
}

// Fills the empty fields of `tags` from `dict`.
void Take(const AVDictionary* dict, TAudioTags& tags) {
  if (!dict) return;
  auto fill = [dict](std::string& field, const char* key) {
    if (field.empty()) field = Entry(dict, key);
  };
  fill(tags.Title, "title");
  fill(tags.Artist, "artist");
  fill(tags.Album, "album");
  fill(tags.Date, "date");
  fill(tags.Comment, "comment");
  fill(tags.Genre, "genre");
}

}  // namespace

TTrackOpen OpenTrackFormat(const std::string& path,
                           const std::function<void(AVFormatContext*)>& visit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return TTrackOpen::NotAFile;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return TTrackOpen::NotAFile;
  }
  TruncatedFile file{fd, info.st_size, 0};
  if (EndsWithId3v1(fd, file.Size)) file.Size -= kId3v1Size;

  AVFormatContext* format = avformat_alloc_context();
  auto* buffer = static_cast<uint8_t*>(av_malloc(kReaderBufferSize));
  AVIOContext* reader = buffer ? avio_alloc_context(buffer, kReaderBufferSize, 0, &file, &ReadPart,
                                                    nullptr, &SeekPart)
                               : nullptr;
  if (!reader) av_free(buffer);
  bool opened = false;
  if (format && reader) {
    opened = OpenMediaFromReader(format, reader, AcceptedAudioFormatList().c_str()) >= 0;
    if (opened) {
      visit(format);
      avformat_close_input(&format);
    }
  }
  avformat_free_context(format);  // only when the open did not take it
  if (reader) {
    av_freep(&reader->buffer);
    avio_context_free(&reader);
  }
  close(fd);
  return opened ? TTrackOpen::Opened : TTrackOpen::NotOpened;
}

TAudioTagsResult ReadAudioTags(const std::string& path, TAudioTags& tags) {
  tags = TAudioTags{};
  const TTrackOpen open = OpenTrackFormat(path, [&tags](AVFormatContext* format) {
    // The container's own tags first; Ogg keeps its comments on the
    // stream they belong to.
    Take(format->metadata, tags);
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        Take(format->streams[i]->metadata, tags);
  });
  if (open == TTrackOpen::NotAFile) return TAudioTagsResult::NotAFile;
  if (open != TTrackOpen::Opened || (tags.Title.empty() && tags.Artist.empty())) {
    tags = TAudioTags{};
    return TAudioTagsResult::NoTags;
  }
  return TAudioTagsResult::Found;
}
