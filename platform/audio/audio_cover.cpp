#include "platform/audio/audio_cover.h"

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstring>

#include "platform/audio/track_format.h"

namespace {
std::string FormatName(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_MJPEG: return "jpeg";
    case AV_CODEC_ID_PNG: return "png";
    case AV_CODEC_ID_BMP: return "bmp";
    case AV_CODEC_ID_GIF: return "gif";
    case AV_CODEC_ID_WEBP: return "webp";
    default: break;
  }
  const char* name = avcodec_get_name(codec);
  return name ? name : "unknown";
}

// ID3 and FLAC name the picture type in the stream's "comment".
bool IsFrontCover(const AVStream* stream) {
  const AVDictionaryEntry* e = av_dict_get(stream->metadata, "comment", nullptr, 0);
  return e && e->value && std::strcmp(e->value, "Cover (front)") == 0;
}
}  // namespace

TAudioCoverResult ReadAudioCover(const std::string& path, TAudioCover& cover) {
  cover = TAudioCover{};
  TAudioCoverResult result = TAudioCoverResult::NoCover;
  const TTrackOpen open = OpenTrackFormat(path, [&](AVFormatContext* format) {
    const AVStream* chosen = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVStream* s = format->streams[i];
      if (!(s->disposition & AV_DISPOSITION_ATTACHED_PIC) || s->attached_pic.size <= 0) continue;
      if (!chosen || (IsFrontCover(s) && !IsFrontCover(chosen))) chosen = s;
    }
    if (!chosen) return;
    if (size_t(chosen->attached_pic.size) > kMaxCoverBytes) {
      result = TAudioCoverResult::TooLarge;
      return;
    }
    cover.Bytes.assign(reinterpret_cast<const char*>(chosen->attached_pic.data),
                       size_t(chosen->attached_pic.size));
    cover.Format = FormatName(chosen->codecpar->codec_id);
    result = TAudioCoverResult::Found;
  });
  if (open == TTrackOpen::NotAFile) return TAudioCoverResult::NotAFile;
  return result;
}
