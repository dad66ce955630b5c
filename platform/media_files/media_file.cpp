#include "platform/media_files/media_file.h"

#include <mutex>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

void QuietMediaLog() {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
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
// Opens `url` (null with a custom reader set on `format`) with `formats` as
// the only demuxers and the allocation cap in force.
int OpenWithin(AVFormatContext*& format, const char* url, const char* formats) {
  static std::once_flag capped;
  std::call_once(capped, [] { av_max_alloc(kMaxMediaAllocation); });
  QuietMediaLog();
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", formats, 0);
  const int opened = avformat_open_input(&format, url, nullptr, &options);
  av_dict_free(&options);
  return opened;
}
}  // namespace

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
