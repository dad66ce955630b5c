#include "platform/video/capture_reader.h"

#include <sys/stat.h>

#include <cstdlib>
#include <limits>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

#include "platform/media_files/media_file.h"
#include "platform/video/video_frames.h"

namespace {

// The numbers of /dev/videoN tried when no camera is named.
constexpr int kVideoNodes = 64;

bool Aborted(const std::atomic<bool>* abort) { return abort && abort->load(); }

// libavdevice's video input format called `name`, or null: only capture
// devices, never a file format.
const AVInputFormat* VideoInputDevice(const std::string& name) {
  // Readers may be opened from several threads; call_once keeps the registration to a single run
  // that the others wait for.
  static std::once_flag registered;
  std::call_once(registered, [] { avdevice_register_all(); });
  for (const AVInputFormat* f = av_input_video_device_next(nullptr); f;
       f = av_input_video_device_next(f)) {
    if (f->name && name == f->name) return f;
  }
  return nullptr;
}

// stat follows symbolic links, so a link to a device counts; a missing node makes stat fail and
// gives false.
bool IsCharacterDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

std::string NamedCamera() {
  const char* named = std::getenv("FLICKERBOX_CAMERA");
  return named ? named : "";
}

std::unique_ptr<TCaptureReader> TCaptureReader::OpenCamera(const std::string& named,
                                                           const std::atomic<bool>* abort,
                                                           std::string* why) {
  if (!named.empty()) {
    // Only the first colon splits, since the device part may hold more:
    // "lavfi:testsrc=size=640x480:rate=30" gives "lavfi" and "testsrc=size=640x480:rate=30".
    const size_t colon = named.find(':');
    if (colon == std::string::npos || colon == 0) {
      if (why) *why = "FLICKERBOX_CAMERA is not format:device";
      return nullptr;
    }
    return Open(named.substr(0, colon), named.substr(colon + 1), abort, why);
  }
  // The first node's reason is kept, so later nodes that fail too don't hide it. Numbers can have
  // gaps, so a missing node doesn't end the search.
  std::string firstWhy;
  for (int n = 0; n < kVideoNodes && !Aborted(abort); ++n) {
    const std::string node = "/dev/video" + std::to_string(n);
    if (!IsCharacterDevice(node)) continue;
    std::string nodeWhy;
    if (auto reader = Open("v4l2", node, abort, &nodeWhy)) return reader;
    if (firstWhy.empty()) firstWhy = node + ": " + nodeWhy;
  }
  if (why) *why = firstWhy.empty() ? "no camera (no /dev/video* capture device)" : firstWhy;
  return nullptr;
}

std::unique_ptr<TCaptureReader> TCaptureReader::Open(const std::string& format,
                                                     const std::string& device,
                                                     const std::atomic<bool>* abort,
                                                     std::string* why) {
  const auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return nullptr;
  };
  QuietMediaLog();
  const AVInputFormat* input = VideoInputDevice(format);
  if (!input) return refuse("FFmpeg has no capture device format \"" + format + "\"");
  if (device.empty()) return refuse("no device named");
  if (Aborted(abort)) return nullptr;

  std::unique_ptr<TCaptureReader> reader(new TCaptureReader);
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return refuse("out of memory");
  InterruptWhen(context, abort);
  // A camera that stops sending must not hold the capture thread in a read.
  context->flags |= AVFMT_FLAG_NONBLOCK;
  if (const int opened = avformat_open_input(&context, device.c_str(), input, nullptr);
      opened < 0) {
    return refuse("cannot open " + device + ": " + MediaErrorText(opened));
  }
  reader->format_ = context;

  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return refuse(device + " gives no video that can be decoded");
  const AVCodecParameters* params = context->streams[stream]->codecpar;
  if (!VideoSizeAllowed(params->width, params->height)) {
    return refuse(device + " gives pictures of " + std::to_string(params->width) + " x " +
                  std::to_string(params->height) + " (at most 3840 x 2160)");
  }
  reader->stream_ = stream;
  reader->width_ = params->width;
  reader->height_ = params->height;
  reader->timeBase_ = av_q2d(context->streams[stream]->time_base);

  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  if (!decoder) return refuse("out of memory");
  reader->decoder_ = decoder;
  if (avcodec_parameters_to_context(decoder, params) < 0) return refuse("out of memory");
  decoder->max_pixels = kMaxVideoPixels;
  decoder->thread_count = 1;
  if (const int ok = avcodec_open2(decoder, codec, nullptr); ok < 0) {
    return refuse(device + " gives video that cannot be decoded: " + MediaErrorText(ok));
  }

  reader->packet_ = av_packet_alloc();
  reader->frame_ = av_frame_alloc();
  if (!reader->packet_ || !reader->frame_) return nullptr;
  return reader;
}

// Also runs for a half-built reader: these calls accept pointers that are still null.
TCaptureReader::~TCaptureReader() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&decoder_);
  avformat_close_input(&format_);
}

TCaptureReader::TRead TCaptureReader::Next(AVFrame*& frame, double& seconds) {
  frame = nullptr;
  seconds = std::numeric_limits<double>::quiet_NaN();
  for (;;) {
    // The decoder is asked before anything is read, since one packet can yield several frames.
    // EAGAIN means it needs another packet.
    const int received = avcodec_receive_frame(decoder_, frame_);
    if (received == 0) {
      if (!VideoSizeAllowed(frame_->width, frame_->height)) return TRead::End;
      if (frame_->best_effort_timestamp != AV_NOPTS_VALUE && timeBase_ > 0.0) {
        // Time stamps count in units of the stream's time base: 2500000 at 1/1000000 is 2.5
        // seconds.
        seconds = double(frame_->best_effort_timestamp) * timeBase_;
      }
      frame = frame_;
      return TRead::Frame;
    }
    if (received != AVERROR(EAGAIN)) return TRead::End;
    const int read = av_read_frame(format_, packet_);
    // Nothing is held at this point, so the next call simply resumes here after asking the decoder
    // again.
    if (read == AVERROR(EAGAIN)) return TRead::Again;
    if (read < 0) return TRead::End;
    // A damaged frame (a camera's broken JPEG) is skipped.
    if (packet_->stream_index == stream_) avcodec_send_packet(decoder_, packet_);
    // Packets of other streams are released here too; the packet must be empty before the next
    // read fills it.
    av_packet_unref(packet_);
  }
}
