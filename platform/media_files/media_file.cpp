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
int Interrupted(void* abort) {
  const auto* flag = static_cast<const std::atomic<bool>*>(abort);
  return flag && flag->load(std::memory_order_relaxed) ? 1 : 0;
}
}  // namespace

void InterruptWhen(AVFormatContext* format, const std::atomic<bool>* abort) {
  if (!format) return;
  format->interrupt_callback.callback = &Interrupted;
  format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
}

int OpenLocalMediaFile(AVFormatContext*& format, const std::string& path, const char* formats) {
  static std::once_flag capped;
  std::call_once(capped, [] { av_max_alloc(kMaxMediaAllocation); });
  QuietMediaLog();
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", formats, 0);
  // "file:" makes the whole name a path: a colon in it can never select
  // another protocol.
  const std::string url = "file:" + path;
  const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  return opened;
}
