#include "platform/audio/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "platform/media_files/media_file.h"

std::string AcceptedAudioFormatList() {
  std::string list;
  for (const char* name : kAcceptedAudioFormats) {
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

namespace {

bool IsAcceptedFormat(const AVInputFormat* format) {
  if (!format) return false;
  for (const char* names : kAcceptedAudioFormats) {
    // av_find_input_format matches a single name; the first of a demuxer's
    // names finds it.
    std::string first(names);
    first = first.substr(0, first.find(','));
    if (av_find_input_format(first.c_str()) == format) return true;
  }
  return false;
}

// The sample rates a file may have. A header can claim any rate. Making a
// resampler from hundreds of megahertz takes seconds and hundreds of
// megabytes; real files stop at 768 kHz. From the other end every input
// sample becomes output rate / input rate frames: a 441 KB file claiming
// 1 Hz asked for 788 MB. Nothing real is recorded below telephone speech's
// 8 kHz, and from there one input sample is at most a few dozen frames, so
// what a frame converts into stays a small multiple of what the file held.
constexpr int kMinInputRate = 8000;
constexpr int kMaxInputRate = 768000;

bool IsAcceptedRate(int rate) { return rate >= kMinInputRate && rate <= kMaxInputRate; }

AudioError FromAvError(int err) {
  if (err == AVERROR(ENOENT) || err == AVERROR(EACCES) || err == AVERROR(EISDIR) ||
      err == AVERROR(EPERM))
    return AudioError::FileOpen;
  if (err == AVERROR(ENOMEM)) return AudioError::Memory;
  return AudioError::Format;
}
}  // namespace

struct AudioFileDecoder::Impl {
  int outRate = 44100;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int streamIndex = -1;
  // The input the resampler was made for; a change mid-file remakes it.
  AVChannelLayout inLayout{};
  int inFormat = -1;
  int inRate = 0;
  bool inputDone = false;  // the decoder has been sent its flush
  bool ended = false;
  std::vector<float> pending;  // frames decoded by Open, handed out first

  ~Impl() {
    swr_free(&resampler);
    av_channel_layout_uninit(&inLayout);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  AudioError OpenFile(const std::string& path, const std::atomic<bool>* abort);
  bool Convert(std::vector<float>& out);
  bool Step(std::vector<float>& out);
  bool FlushResampler(std::vector<float>& out);
};

AudioError AudioFileDecoder::Impl::OpenFile(const std::string& path,
                                            const std::atomic<bool>* abort) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return AudioError::FileOpen;

  format = avformat_alloc_context();
  packet = av_packet_alloc();
  frame = av_frame_alloc();
  if (!format || !packet || !frame) return AudioError::Memory;
  InterruptWhen(format, abort);

  int err = OpenLocalMediaFile(format, path, AcceptedAudioFormatList().c_str());
  if (err < 0) return FromAvError(err);  // format is freed by the failed open
  if (!IsAcceptedFormat(format->iformat)) return AudioError::Format;

  err = avformat_find_stream_info(format, nullptr);
  if (err < 0) return FromAvError(err);
  const AVCodec* decoder = nullptr;
  streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (streamIndex == AVERROR_STREAM_NOT_FOUND) return AudioError::NoAudio;
  if (streamIndex < 0 || !decoder) return AudioError::Format;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
  // A rate the container states is checked before anything is decoded; a
  // stream that states none is judged frame by frame.
  const int statedRate = format->streams[streamIndex]->codecpar->sample_rate;
  if (statedRate != 0 && !IsAcceptedRate(statedRate)) return AudioError::Format;

  codec = avcodec_alloc_context3(decoder);
  if (!codec) return AudioError::Memory;
  err = avcodec_parameters_to_context(codec, format->streams[streamIndex]->codecpar);
  if (err < 0) return FromAvError(err);
  err = avcodec_open2(codec, decoder, nullptr);
  if (err < 0) return FromAvError(err);
  return AudioError::Ok;
}

// Converts the decoded frame in `frame` and appends it to `out`. False when
// the frame cannot be converted (then it is dropped).
bool AudioFileDecoder::Impl::Convert(std::vector<float>& out) {
  if (frame->nb_samples <= 0 || !IsAcceptedRate(frame->sample_rate)) return false;
  if (!resampler || frame->format != inFormat || frame->sample_rate != inRate ||
      av_channel_layout_compare(&frame->ch_layout, &inLayout) != 0) {
    swr_free(&resampler);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{};
    if (frame->ch_layout.nb_channels > 0 && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_copy(&in, &frame->ch_layout);
    else
      av_channel_layout_default(&in, frame->ch_layout.nb_channels > 0
                                         ? frame->ch_layout.nb_channels
                                         : codec->ch_layout.nb_channels);
    int err = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, outRate, &in,
                                  static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                  nullptr);
    if (err >= 0) err = swr_init(resampler);
    av_channel_layout_uninit(&in);
    if (err < 0) {
      swr_free(&resampler);
      return false;
    }
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_copy(&inLayout, &frame->ch_layout);
    inFormat = frame->format;
    inRate = frame->sample_rate;
  }
  const int room = swr_get_out_samples(resampler, frame->nb_samples);
  if (room <= 0) return false;
  const size_t start = out.size();
  try {
    out.resize(start + size_t(room) * 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + start);
  const int made = swr_convert(
      resampler, &dst, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  out.resize(start + size_t(made > 0 ? made : 0) * 2);
  return made > 0;
}

bool AudioFileDecoder::Impl::FlushResampler(std::vector<float>& out) {
  if (!resampler) return false;
  const int room = swr_get_out_samples(resampler, 0);
  if (room <= 0) return false;
  const size_t start = out.size();
  out.resize(start + size_t(room) * 2);
  uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + start);
  const int made = swr_convert(resampler, &dst, room, nullptr, 0);
  out.resize(start + size_t(made > 0 ? made : 0) * 2);
  return made > 0;
}

// One step of the decode loop: answers true when frames were appended.
// Sets `ended` when the file is done.
bool AudioFileDecoder::Impl::Step(std::vector<float>& out) {
  for (;;) {
    const int got = avcodec_receive_frame(codec, frame);
    if (got == 0) {
      const bool made = Convert(out);
      av_frame_unref(frame);
      if (made) return true;
      continue;
    }
    if (got == AVERROR_EOF || (got != AVERROR(EAGAIN) && inputDone)) {
      ended = true;
      return FlushResampler(out);
    }
    if (got != AVERROR(EAGAIN)) {
      // A decoder error: start again from the next packet.
      avcodec_flush_buffers(codec);
    }
    const int read = av_read_frame(format, packet);
    if (read < 0) {
      // End of file, or a read error that ends it: drain the decoder.
      avcodec_send_packet(codec, nullptr);
      inputDone = true;
      continue;
    }
    if (packet->stream_index == streamIndex) {
      // A damaged packet is skipped; the next one may decode.
      avcodec_send_packet(codec, packet);
    }
    av_packet_unref(packet);
  }
}

AudioFileDecoder::AudioFileDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioFileDecoder::~AudioFileDecoder() = default;

std::unique_ptr<AudioFileDecoder> AudioFileDecoder::Open(const std::string& path, int outRate,
                                                         AudioError& error,
                                                         const std::atomic<bool>* abort) {
  std::unique_ptr<Impl> impl;
  try {
    impl = std::make_unique<Impl>();
  } catch (const std::bad_alloc&) {
    error = AudioError::Memory;
    return nullptr;
  }
  impl->outRate = outRate;
  error = impl->OpenFile(path, abort);
  if (error != AudioError::Ok) return nullptr;

  // A file is audio only if something decodes: the first frame is made here
  // and kept for the first DecodeMore. Every step reads on through the file,
  // so a file of undecodable packets ends at its end.
  while (impl->pending.empty() && !impl->ended) impl->Step(impl->pending);
  if (impl->pending.empty()) {
    error = AudioError::Format;
    return nullptr;
  }
  return std::unique_ptr<AudioFileDecoder>(new AudioFileDecoder(std::move(impl)));
}

bool AudioFileDecoder::DecodeMore(std::vector<float>& out) {
  Impl& d = *impl_;
  if (!d.pending.empty()) {
    out.insert(out.end(), d.pending.begin(), d.pending.end());
    d.pending.clear();
    return true;
  }
  while (!d.ended)
    if (d.Step(out)) return true;
  return false;
}

double AudioFileDecoder::DurationSeconds() const {
  const AVFormatContext* format = impl_->format;
  if (!format) return 0.0;
  const AVStream* stream = format->streams[impl_->streamIndex];
  if (stream->duration > 0 && stream->time_base.den > 0)
    return double(stream->duration) * av_q2d(stream->time_base);
  return format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0.0;
}

bool AudioFileDecoder::Rewind() {
  Impl& d = *impl_;
  d.pending.clear();
  const int err = avformat_seek_file(d.format, -1, INT64_MIN, 0, 0, 0);
  avcodec_flush_buffers(d.codec);
  // A fresh resampler: no tail of the old position leaks into the new one.
  swr_free(&d.resampler);
  d.inFormat = -1;
  d.inputDone = false;
  d.ended = false;
  if (err >= 0) return true;
  // A file that cannot seek ends at once; playing it again needs a new
  // stream.
  d.ended = true;
  return false;
}
