#include "platform/video/clip_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "platform/media_files/media_file.h"
#include "platform/video/video_frames.h"

const char* const kClipFormats = "asf,avi,mov,mp4,matroska,webm,mpeg";

namespace {

// True when one of the comma-separated names of `demuxer` is in
// kClipFormats. FFmpeg's own whitelist check already ran; this one keeps the
// rule in our hands whatever the library version does with the option.
bool IsClipFormat(const char* demuxer) {
  if (!demuxer) return false;
  const std::string_view allowed = kClipFormats;
  std::string_view names = demuxer;
  while (!names.empty()) {
    const size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    size_t from = 0;
    while (from <= allowed.size()) {
      const size_t end = std::min(allowed.find(',', from), allowed.size());
      if (!name.empty() && allowed.substr(from, end - from) == name) return true;
      from = end + 1;
    }
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::unique_ptr<TClipReader> TClipReader::Open(const std::string& path,
                                               const std::atomic<bool>* abort, std::string* why) {
  const auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return nullptr;
  };
  QuietMediaLog();
  if (path.empty()) return refuse("no file name");
  // A pipe or a device could block the open for good, and a folder is no
  // clip: only regular files are read.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return refuse(std::filesystem::exists(path, error) ? "not a regular file" : "no such file");
  }

  std::unique_ptr<TClipReader> reader(new TClipReader);
  AVFormatContext* format = avformat_alloc_context();
  if (!format) return refuse("out of memory");
  InterruptWhen(format, abort);
  const int opened = OpenLocalMediaFile(format, path, kClipFormats);
  if (opened < 0) {  // FFmpeg freed the context
    return refuse("not a video clip (ASF, AVI, MP4, MKV, MPEG): " + MediaErrorText(opened));
  }
  reader->format_ = format;
  if (!IsClipFormat(format->iformat ? format->iformat->name : nullptr)) {
    return refuse("not a video clip (ASF, AVI, MP4, MKV, MPEG)");
  }
  // Finding the stream parameters may decode a few frames: the decoders it
  // uses refuse pictures over the limit too, and run on this thread only.
  std::vector<AVDictionary*> streamOptions(format->nb_streams, nullptr);
  const std::string maxPixels = std::to_string(kMaxVideoPixels);
  for (AVDictionary*& o : streamOptions) {
    av_dict_set(&o, "max_pixels", maxPixels.c_str(), 0);
    av_dict_set(&o, "threads", "1", 0);
  }
  const int found =
      avformat_find_stream_info(format, streamOptions.empty() ? nullptr : streamOptions.data());
  for (AVDictionary*& o : streamOptions) av_dict_free(&o);
  if (found < 0) return refuse("damaged: " + MediaErrorText(found));

  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return refuse("no video stream that can be decoded");
  const AVCodecParameters* params = format->streams[stream]->codecpar;
  if (!VideoSizeAllowed(params->width, params->height)) {
    return refuse("a picture size of " + std::to_string(params->width) + " x " +
                  std::to_string(params->height) + " (at most 3840 x 2160)");
  }
  reader->stream_ = stream;
  reader->width_ = params->width;
  reader->height_ = params->height;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (int(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
  }

  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  if (!decoder) return refuse("out of memory");
  reader->decoder_ = decoder;
  if (avcodec_parameters_to_context(decoder, params) < 0) return refuse("out of memory");
  decoder->max_pixels = kMaxVideoPixels;
  // One decoding thread: a clip for the background is small, and the
  // library's own thread pool would only add threads the player cannot
  // account for.
  decoder->thread_count = 1;
  if (const int ok = avcodec_open2(decoder, codec, nullptr); ok < 0) {
    return refuse("its video cannot be decoded: " + MediaErrorText(ok));
  }

  reader->packet_ = av_packet_alloc();
  reader->frame_ = av_frame_alloc();
  if (!reader->packet_ || !reader->frame_) return nullptr;

  const AVStream* st = format->streams[stream];
  reader->timeBase_ = av_q2d(st->time_base);
  AVRational rate = st->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = st->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    const double interval = av_q2d(av_inv_q(rate));
    if (interval > 0.0 && interval < 10.0) reader->interval_ = interval;
  }
  return reader;
}

TClipProbe ProbeClip(const std::string& path, int waitMs, std::string* why) {
  // Shared with the thread, which may outlive the wait.
  struct TAsk {
    std::atomic<bool> abort{false};
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;  // under lock
    bool clip = false;      // under lock
    std::string why;        // under lock
  };
  auto ask = std::make_shared<TAsk>();
  try {
    std::thread([ask, path] {
      std::string refused;
      const bool clip = TClipReader::Open(path, &ask->abort, &refused) != nullptr;
      {
        std::lock_guard guard(ask->lock);
        ask->answered = true;
        ask->clip = clip;
        ask->why = refused;
      }
      ask->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    if (why) *why = "no thread to read it on";
    return TClipProbe::NotAClip;
  }
  std::unique_lock guard(ask->lock);
  if (!ask->done.wait_for(guard, std::chrono::milliseconds(waitMs),
                          [&] { return ask->answered; })) {
    ask->abort.store(true);
    if (why)
      *why = "the file does not answer (nothing read in " + std::to_string(waitMs / 1000) + " s)";
    return TClipProbe::NoAnswer;
  }
  if (why) *why = ask->why;
  return ask->clip ? TClipProbe::Clip : TClipProbe::NotAClip;
}

TClipReader::~TClipReader() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&decoder_);
  avformat_close_input(&format_);
}

const char* TClipReader::FormatName() const {
  return format_ && format_->iformat ? format_->iformat->name : "";
}

TClipReader::TRead TClipReader::Next(AVFrame*& frame, double& seconds) {
  frame = nullptr;
  seconds = std::numeric_limits<double>::quiet_NaN();
  for (;;) {
    const int received = avcodec_receive_frame(decoder_, frame_);
    if (received == 0) {
      if (!VideoSizeAllowed(frame_->width, frame_->height)) return TRead::Failed;
      if (frame_->best_effort_timestamp != AV_NOPTS_VALUE && timeBase_ > 0.0) {
        seconds = double(frame_->best_effort_timestamp) * timeBase_;
      }
      frame = frame_;
      return TRead::Frame;
    }
    if (received == AVERROR_EOF) return readFailed_ ? TRead::Failed : TRead::End;
    if (received != AVERROR(EAGAIN)) return TRead::Failed;
    if (draining_) return readFailed_ ? TRead::Failed : TRead::End;

    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
      // The end of the file, or a read error: either way the decoder gives
      // up the frames it still holds before the reader says so.
      readFailed_ = read != AVERROR_EOF;
      draining_ = true;
      avcodec_send_packet(decoder_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) {
      // A damaged packet is refused and skipped; the stream recovers at its
      // next key frame.
      avcodec_send_packet(decoder_, packet_);
    }
    av_packet_unref(packet_);
  }
}
