// The stored media hold what the program relies on: a baseline colour JPEG
// of 282 x 425 worth cutting into tiles, an MP3 track with an ID3 v2.3 tag
// and no v1 tag, an ASF clip with a decodable video stream that never shows
// white where the video buffer scans (column 10), two 32-bit bitmaps whose
// top-left colour is their see-through key, and the icon in every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

extern "C" {
#include <jpeglib.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/process/resource_store.h"

namespace {

std::vector<uint8_t> Stored(const char* name) {
  auto bytes = ReadStoredResource(name);
  return bytes ? std::move(*bytes) : std::vector<uint8_t>();
}

// --- JPEG -----------------------------------------------------------------

struct JpegFacts {
  unsigned Width = 0, Height = 0;
  int Components = 0;
  J_COLOR_SPACE ColorSpace = JCS_UNKNOWN;
  bool Progressive = true;
};

struct JpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->Jump, 1);
}

// Reads the header and decodes the whole picture to RGB rows. Only plain
// data lives in this frame, so the error jump skips no destructor.
bool DecodeJpeg(std::vector<uint8_t>& data, JpegFacts& facts, std::vector<uint8_t>& rgb) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = OnJpegError;
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  facts.Width = info.image_width;
  facts.Height = info.image_height;
  facts.Components = info.num_components;
  facts.ColorSpace = info.jpeg_color_space;
  facts.Progressive = info.progressive_mode;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  rgb.resize(size_t(info.output_width) * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb.data() + size_t(info.output_scanline) * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

TEST(StoredMedia, PictureIsBaselineColourJpegWorthCuttingIntoTiles) {
  std::vector<uint8_t> data = Stored("STREAM2");
  ASSERT_FALSE(data.empty());
  JpegFacts facts;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodeJpeg(data, facts, rgb));
  EXPECT_EQ(facts.Width, 282u);
  EXPECT_EQ(facts.Height, 425u);
  EXPECT_EQ(facts.Components, 3);
  EXPECT_EQ(facts.ColorSpace, JCS_YCbCr);
  EXPECT_FALSE(facts.Progressive);

  // Colourful: many distinct colours at 4 bits a channel.
  std::set<int> colours;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    colours.insert((rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4));
  EXPECT_GT(colours.size(), 500u);

  // Detailed: no tile of an 8 x 8 division (the mosaic's finest common
  // setting) is flat, so every tile drawn shows something.
  const int w = 282, h = 425, d = 8;
  for (int ty = 0; ty < d; ++ty) {
    for (int tx = 0; tx < d; ++tx) {
      int lo = 255 * 3, hi = 0;
      for (int y = ty * h / d; y < (ty + 1) * h / d; ++y) {
        for (int x = tx * w / d; x < (tx + 1) * w / d; ++x) {
          const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
          const int sum = p[0] + p[1] + p[2];
          lo = std::min(lo, sum);
          hi = std::max(hi, sum);
        }
      }
      EXPECT_GT(hi - lo, 90) << "tile " << tx << "," << ty;
    }
  }
}

// --- FFmpeg from memory ---------------------------------------------------

// A container opened straight from stored bytes through an AVIOContext.
class MemoryMedia {
 public:
  explicit MemoryMedia(const std::vector<uint8_t>& data) : Data(data) {
    constexpr int kBufferSize = 32 * 1024;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    Io = avio_alloc_context(buffer, kBufferSize, 0, this, &Read, nullptr, &Seek);
    Format = avformat_alloc_context();
    Format->pb = Io;
    if (avformat_open_input(&Format, nullptr, nullptr, nullptr) < 0) {
      Format = nullptr;  // freed by the failed open
      return;
    }
    if (avformat_find_stream_info(Format, nullptr) < 0) avformat_close_input(&Format);
  }
  ~MemoryMedia() {
    avformat_close_input(&Format);
    if (Io) av_freep(&Io->buffer);
    avio_context_free(&Io);
  }
  MemoryMedia(const MemoryMedia&) = delete;
  MemoryMedia& operator=(const MemoryMedia&) = delete;

  AVFormatContext* Format = nullptr;

  // Decodes every frame of stream `index`, handing each to `onFrame`;
  // answers the number of frames, or -1 when the codec fails.
  template <typename OnFrame>
  int DecodeAll(int index, OnFrame onFrame) {
    const AVCodecParameters* par = Format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return -1;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    bool failed =
        avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0;
    auto drain = [&] {
      int rc;
      while ((rc = avcodec_receive_frame(ctx, frame)) >= 0) {
        onFrame(frame);
        ++frames;
        av_frame_unref(frame);
      }
      if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) failed = true;
    };
    while (!failed && av_read_frame(Format, packet) >= 0) {
      if (packet->stream_index == index) {
        if (avcodec_send_packet(ctx, packet) < 0) failed = true;
        drain();
      }
      av_packet_unref(packet);
    }
    if (!failed) {
      avcodec_send_packet(ctx, nullptr);
      drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return failed ? -1 : frames;
  }

 private:
  static int Read(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<MemoryMedia*>(opaque);
    const int64_t left = int64_t(self->Data.size()) - self->Pos;
    if (left <= 0) return AVERROR_EOF;
    const int n = int(std::min<int64_t>(left, size));
    std::memcpy(buf, self->Data.data() + self->Pos, size_t(n));
    self->Pos += n;
    return n;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MemoryMedia*>(opaque);
    const int64_t size = int64_t(self->Data.size());
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return size;
      case SEEK_SET: break;
      case SEEK_CUR: offset += self->Pos; break;
      case SEEK_END: offset += size; break;
      default: return -1;
    }
    if (offset < 0 || offset > size) return -1;
    self->Pos = offset;
    return offset;
  }

  const std::vector<uint8_t>& Data;
  int64_t Pos = 0;
  AVIOContext* Io = nullptr;
};

int CountStreams(const AVFormatContext* format, AVMediaType type) {
  int n = 0;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i]->codecpar->codec_type == type) ++n;
  return n;
}

// --- the track --------------------------------------------------------------

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The text of an ID3 v2.3 text frame (ISO-8859-1 encoding), or "".
std::string Id3v23Text(const std::vector<uint8_t>& data, const char* id) {
  // The tag's size is syncsafe: 7 bits a byte.
  const size_t tagEnd = 10 + (size_t(data[6] & 0x7f) << 21 | size_t(data[7] & 0x7f) << 14 |
                              size_t(data[8] & 0x7f) << 7 | size_t(data[9] & 0x7f));
  size_t pos = 10;
  while (pos + 10 <= tagEnd && pos + 10 <= data.size() && data[pos] != 0) {
    const size_t size = BigEndian32(&data[pos + 4]);
    if (pos + 10 + size > data.size()) break;
    if (std::memcmp(&data[pos], id, 4) == 0 && size > 1 && data[pos + 10] == 0) {
      std::string text(reinterpret_cast<const char*>(&data[pos + 11]), size - 1);
      return text.substr(0, text.find('\0'));
    }
    pos += 10 + size;
  }
  return "";
}

TEST(StoredMedia, TrackHasId3v23TagAtStartAndNoV1TagAtEnd) {
  const std::vector<uint8_t> data = Stored("STREAM0");
  ASSERT_GT(data.size(), 128u);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 3), "ID3");
  EXPECT_EQ(data[3], 3) << "ID3 major version";
  EXPECT_FALSE(Id3v23Text(data, "TIT2").empty()) << "title";
  EXPECT_FALSE(Id3v23Text(data, "TPE1").empty()) << "artist";
  const std::string tail(data.end() - 128, data.end());
  EXPECT_EQ(tail.find("TAG"), std::string::npos);
}

TEST(StoredMedia, TrackIsAudibleStereoMp3At44100HzOfHalfAMinute) {
  const std::vector<uint8_t> data = Stored("STREAM0");
  MemoryMedia media(data);
  ASSERT_NE(media.Format, nullptr);
  EXPECT_STREQ(media.Format->iformat->name, "mp3");
  ASSERT_EQ(media.Format->nb_streams, 1u);
  const AVCodecParameters* par = media.Format->streams[0]->codecpar;
  EXPECT_EQ(par->codec_id, AV_CODEC_ID_MP3);
  EXPECT_EQ(par->sample_rate, 44100);
  EXPECT_EQ(par->ch_layout.nb_channels, 2);
  const double seconds = double(media.Format->duration) / AV_TIME_BASE;
  EXPECT_GE(seconds, 30.0);
  EXPECT_LE(seconds, 60.0);

  int64_t samples = 0;
  float peak = 0;
  const int frames = media.DecodeAll(0, [&](const AVFrame* frame) {
    samples += frame->nb_samples;
    if (frame->format != AV_SAMPLE_FMT_FLTP) return;
    for (int c = 0; c < frame->ch_layout.nb_channels; ++c) {
      const auto* s = reinterpret_cast<const float*>(frame->extended_data[c]);
      for (int i = 0; i < frame->nb_samples; ++i) peak = std::max(peak, std::abs(s[i]));
    }
  });
  ASSERT_GT(frames, 0) << "the track does not decode";
  EXPECT_NEAR(double(samples) / 44100, seconds, 0.5);
  EXPECT_GT(peak, 0.5f) << "the track is (nearly) silent";
}

// --- the clip ---------------------------------------------------------------

TEST(StoredMedia, ClipIsSilentAsfVideoWiderThanTallAndNeverWhiteAtColumn10) {
  const std::vector<uint8_t> data = Stored("STREAM1");
  MemoryMedia media(data);
  ASSERT_NE(media.Format, nullptr);
  EXPECT_STREQ(media.Format->iformat->name, "asf");
  EXPECT_EQ(CountStreams(media.Format, AVMEDIA_TYPE_AUDIO), 0);
  const int video = av_find_best_stream(media.Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  ASSERT_GE(video, 0);
  const AVCodecParameters* par = media.Format->streams[video]->codecpar;
  EXPECT_GT(par->width, par->height);
  ASSERT_GT(par->width, 10);
  const double seconds = double(media.Format->duration) / AV_TIME_BASE;
  EXPECT_GE(seconds, 10.0);
  EXPECT_LE(seconds, 20.0);

  // The video buffer letterboxes the clip in a white window and takes the
  // first non-white pixel of column 10 as the picture's top; a whitish
  // pixel there would cut the picture short. Checks every frame.
  SwsContext* sws = nullptr;
  std::vector<uint8_t> rgb(size_t(par->width) * par->height * 3);
  int whitish = 0;
  const int frames = media.DecodeAll(video, [&](const AVFrame* frame) {
    sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                               frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                               nullptr, nullptr);
    rgb.resize(size_t(frame->width) * frame->height * 3);
    uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {frame->width * 3};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    for (int y = 0; y < frame->height; ++y) {
      const uint8_t* p = &rgb[(size_t(y) * frame->width + 10) * 3];
      if (p[0] >= 240 && p[1] >= 240 && p[2] >= 240) ++whitish;
    }
  });
  sws_freeContext(sws);
  EXPECT_GE(frames, int(seconds * 10)) << "the clip does not decode (or barely moves)";
  EXPECT_EQ(whitish, 0);
}

// --- the bitmaps ------------------------------------------------------------

uint32_t LittleEndian32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Bmp {
  const std::vector<uint8_t>* Data = nullptr;
  int Width = 0, Height = 0, BitCount = 0;
  uint32_t Compression = ~0u, Offset = 0;
  bool TopDown = false;

  // (red, green, blue) of the pixel at (x, y), y counted from the top.
  uint32_t Rgb(int x, int y) const {
    const int row = TopDown ? y : Height - 1 - y;
    const uint8_t* p = Data->data() + Offset + (size_t(row) * Width + x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
};

// Parses a 32-bit BMP file image; false when it is anything else or short.
bool ParseBmp32(const std::vector<uint8_t>& data, Bmp& bmp) {
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
  bmp.Data = &data;
  bmp.Offset = LittleEndian32(&data[10]);
  const uint32_t headerSize = LittleEndian32(&data[14]);
  bmp.Width = int32_t(LittleEndian32(&data[18]));
  const int32_t height = int32_t(LittleEndian32(&data[22]));
  bmp.TopDown = height < 0;
  bmp.Height = bmp.TopDown ? -height : height;
  bmp.BitCount = data[28] | data[29] << 8;
  bmp.Compression = LittleEndian32(&data[30]);
  return headerSize >= 40 && LittleEndian32(&data[2]) == data.size() && bmp.BitCount == 32 &&
         bmp.Width > 0 && bmp.Height > 0 &&
         bmp.Offset + size_t(bmp.Width) * bmp.Height * 4 <= data.size();
}

struct BitmapCase {
  const char* Name;
  int Width, Height;
  uint32_t Background;  // 0xRRGGBB; also the top-left pixel, the see-through key
};

void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.Name; }

class StoredBitmap : public testing::TestWithParam<BitmapCase> {};

TEST_P(StoredBitmap, Is32BitWithEmblemOnPlainKeyColouredBackground) {
  const BitmapCase& c = GetParam();
  const std::vector<uint8_t> data = Stored(c.Name);
  Bmp bmp;
  ASSERT_TRUE(ParseBmp32(data, bmp)) << "not a whole 32-bit BMP";
  EXPECT_EQ(bmp.Compression, 0u) << "expected uncompressed (BI_RGB) rows";
  ASSERT_EQ(bmp.Width, c.Width);
  ASSERT_EQ(bmp.Height, c.Height);
  EXPECT_EQ(bmp.Rgb(0, 0), c.Background) << "top-left pixel";

  // The whole border is background, so the key hides the picture's frame.
  int borderOff = 0;
  for (int x = 0; x < bmp.Width; ++x)
    borderOff += (bmp.Rgb(x, 0) != c.Background) + (bmp.Rgb(x, bmp.Height - 1) != c.Background);
  for (int y = 0; y < bmp.Height; ++y)
    borderOff += (bmp.Rgb(0, y) != c.Background) + (bmp.Rgb(bmp.Width - 1, y) != c.Background);
  EXPECT_EQ(borderOff, 0);

  // And there is an emblem to see: a good share of the pixels is not key.
  int64_t emblem = 0;
  for (int y = 0; y < bmp.Height; ++y)
    for (int x = 0; x < bmp.Width; ++x) emblem += bmp.Rgb(x, y) != c.Background;
  EXPECT_GT(emblem, int64_t(bmp.Width) * bmp.Height / 10);
}

INSTANTIATE_TEST_SUITE_P(, StoredBitmap,
                         testing::Values(BitmapCase{"BITMAP0", 1024, 798, 0x0B090A},
                                         BitmapCase{"BITMAP1", 640, 469, 0x000000}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- the icon ---------------------------------------------------------------

TEST(StoredMedia, IconComesInEveryDesktopSize) {
  const std::vector<uint8_t> data = Stored("ICON0");
  QImage largest;
  ASSERT_TRUE(largest.loadFromData(data.data(), int(data.size())));
  EXPECT_EQ(largest.size(), QSize(256, 256));
  EXPECT_TRUE(largest.hasAlphaChannel());
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QImage icon(QStringLiteral(":/media/icons/ICON0-%1.png").arg(size));
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
  }
}

}  // namespace
