#pragma once
// Helpers for the audio tests: files made in the test, FFmpeg's own decode
// as the reference, the disk driver's output read back, and waiting.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace audio_tools {

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// In one read: output files hold megabytes, and byte-wise reading is slow
// in a debug build.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Writes `seconds` of a 440 Hz tone into `path` as a 16-bit stereo WAV file.
inline void WriteToneWav(const std::string& path, double seconds) {
  const int rate = 44100;
  const uint32_t frames = static_cast<uint32_t>(seconds * rate);
  std::vector<uint8_t> wav(44 + size_t(frames) * 4);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    wav[at] = static_cast<uint8_t>(v);
    wav[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  std::memcpy(wav.data(), "RIFF", 4);
  put32(4, static_cast<uint32_t>(wav.size() - 8));
  std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, rate);
  put32(28, rate * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(wav.data() + 36, "data", 4);
  put32(40, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * i / rate));
    put16(44 + size_t(i) * 4, static_cast<uint16_t>(s));
    put16(46 + size_t(i) * 4, static_cast<uint16_t>(s));
  }
  WriteFile(path, wav);
}

// Polls `done` every millisecond for at most `limit`.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// FFmpeg's plain decode of a file to interleaved stereo float at `rate`,
// with no restriction of formats and none of the engine's code.
inline std::vector<float> ReferenceDecode(const std::string& path, int rate = 44100) {
  std::vector<float> out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(format, nullptr);
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  SwrContext* swr = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      if (!swr) {
        swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, rate, &frame->ch_layout,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        swr_init(swr);
      }
      const int room = swr_get_out_samples(swr, frame->nb_samples);
      const size_t at = out.size();
      out.resize(at + size_t(room) * 2);
      uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
      const int made =
          swr_convert(swr, &dst, room, (const uint8_t**)frame->extended_data, frame->nb_samples);
      out.resize(at + size_t(made) * 2);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    drain();
  }
  avcodec_send_packet(codec, nullptr);
  drain();
  if (swr) {
    const int room = swr_get_out_samples(swr, 0);
    const size_t at = out.size();
    out.resize(at + size_t(std::max(room, 0)) * 2);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    const int made = room > 0 ? swr_convert(swr, &dst, room, nullptr, 0) : 0;
    out.resize(at + size_t(std::max(made, 0)) * 2);
  }
  swr_free(&swr);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return out;
}

// The frames of `samples` (interleaved stereo) that are not silent in both
// channels. Stretches where a stream fell behind its device are silence, so
// this is what a listener hears, in order.
inline std::vector<float> SoundingFrames(const std::vector<float>& samples) {
  std::vector<float> kept(samples.size() & ~size_t{1});
  const float* in = samples.data();
  float* out = kept.data();
  for (const float* end = in + kept.size(); in != end; in += 2)
    if (in[0] != 0.0f || in[1] != 0.0f) {
      out[0] = in[0];
      out[1] = in[1];
      out += 2;
    }
  kept.resize(size_t(out - kept.data()));
  return kept;
}

inline std::vector<float> ReadFloats(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

}  // namespace audio_tools
