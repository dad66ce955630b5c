#include "platform/media_files/media_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

void QuietMediaLog() {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    // Only ever lowers the level, so a process already silenced stays silent when a file is
    // opened.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  });
}

void SilenceMediaLog() {
  QuietMediaLog();
  av_log_set_level(AV_LOG_QUIET);
}

std::string MediaErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

namespace {
int Interrupted(void* abort) {
  const auto* flag = static_cast<const std::atomic<bool>*>(abort);
  return flag && flag->load(std::memory_order_relaxed) ? 1 : 0;
}

// Every file the demuxer opens (the input itself, and any it names) is
// opened here first, without blocking, and checked on what was opened: a
// name checked before FFmpeg opens it again could be swapped meanwhile for
// a FIFO (FFmpeg's open would wait for a writer for ever) or a device.
// FFmpeg then reads that very file through /proc/self/fd; the name it was
// given still serves its probing (the extension).
int OpenCheckedFile(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                    AVDictionary** options) {
  if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
  std::string path = url ? url : "";
  if (path.rfind("file:", 0) == 0) path.erase(0, 5);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return AVERROR(errno);
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return AVERROR(EINVAL);
  }
  const std::string same = "/proc/self/fd/" + std::to_string(fd);
  struct stat again;
  // Without /proc the name is all there is.
  const bool viaDescriptor = ::stat(same.c_str(), &again) == 0 && again.st_ino == info.st_ino &&
                             again.st_dev == info.st_dev;
  const std::string opened = "file:" + (viaDescriptor ? same : path);
  const int result = avio_open2(pb, opened.c_str(), flags, &s->interrupt_callback, options);
  ::close(fd);
  return result;
}

// Opens `url` (null with a custom reader set on `format`) with `formats` as
// the only demuxers and the allocation cap in force.
int OpenWithin(AVFormatContext*& format, const char* url, const char* formats) {
  static std::once_flag capped;
  std::call_once(capped, [] { av_max_alloc(kMaxMediaAllocation); });
  QuietMediaLog();
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", formats, 0);
  if (url) format->io_open = &OpenCheckedFile;
  const int opened = avformat_open_input(&format, url, nullptr, &options);
  av_dict_free(&options);
  return opened;
}
}  // namespace

void InterruptWhen(AVFormatContext* format, const std::atomic<bool>* abort) {
  if (!format) return;
  format->interrupt_callback.callback = &Interrupted;
  format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
}

int OpenLocalMediaFile(AVFormatContext*& format, const std::string& path, const char* formats) {
  // "file:" makes the whole name a path: a colon in it can never select
  // another protocol.
  const std::string url = "file:" + path;
  return OpenWithin(format, url.c_str(), formats);
}

int OpenMediaFromReader(AVFormatContext*& format, AVIOContext* reader, const char* formats) {
  format->pb = reader;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  return OpenWithin(format, nullptr, formats);
}
