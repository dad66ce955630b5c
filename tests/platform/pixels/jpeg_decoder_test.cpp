#include "platform/pixels/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/process/resource_store.h"
#include "tests/platform/pixels/jpeg_tools.h"

using namespace jpeg_tools;

namespace {

// Compares a decoded bitmap with djpeg's PNM, pixel for pixel; a grey PNM
// is compared with the palette colours of an 8-bit bitmap.
void ExpectSameAsDjpeg(const TBitmap& bmp, const TPnm& ref) {
  ASSERT_GT(ref.Width, 0) << "djpeg gave no picture";
  ASSERT_EQ(bmp.Width(), ref.Width);
  ASSERT_EQ(bmp.Height(), ref.Height);
  int mismatches = 0;
  for (int y = 0; y < ref.Height; ++y)
    for (int x = 0; x < ref.Width; ++x) {
      const uint32_t c = bmp.Pixel(x, y);
      const uint8_t* r = &ref.Pixels[(size_t(y) * ref.Width + x) * ref.Channels];
      const uint32_t want = ref.Channels == 1
                                ? uint32_t(r[0]) * 0x010101u
                                : uint32_t(r[0]) | (uint32_t(r[1]) << 8) | (uint32_t(r[2]) << 16);
      if (c != want && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << c << " want " << want;
    }
  EXPECT_EQ(mismatches, 0);
}

struct TJpegCase {
  const char* Name;
  int Channels;
  const char* CjpegOptions;
  const char* DjpegOptions;
  TPixelFormat Format;
  bool Greyscale;
  bool Progressive;
};

void PrintTo(const TJpegCase& c, std::ostream* os) { *os << c.Name; }

class JpegAgainstDjpeg : public testing::TestWithParam<TJpegCase> {};

// Odd sizes exercise row padding and partial MCUs.
TEST_P(JpegAgainstDjpeg, DecodesExactlyLikeTheLibrarysOwnTool) {
  const TJpegCase& c = GetParam();
  const std::string jpg = MakeJpeg(c.Name, 37, 29, c.Channels, c.CjpegOptions);
  ASSERT_FALSE(jpg.empty());
  const std::vector<uint8_t> data = ReadFile(jpg);

  TJpegHeader header;
  ASSERT_TRUE(ReadJpegHeader(data.data(), data.size(), header));
  EXPECT_EQ(header.Width, 37u);
  EXPECT_EQ(header.Height, 29u);
  EXPECT_EQ(header.Greyscale, c.Greyscale);
  EXPECT_EQ(header.Progressive, c.Progressive);

  TBitmap bmp;
  EXPECT_EQ(DecodeJpeg(data.data(), data.size(), bmp), TJpegResult::Complete);
  EXPECT_EQ(bmp.PixelFormat(), c.Format);
  if (c.Greyscale) {
    EXPECT_LE(bmp.Palette().size(), 236u);
  }
  ExpectSameAsDjpeg(bmp, Djpeg(jpg, c.DjpegOptions));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegAgainstDjpeg,
    testing::Values(
        TJpegCase{"baseline.jpg", 3, "-quality 85", "", pf24Bit, false, false},
        TJpegCase{"progressive.jpg", 3, "-progressive -quality 70", "", pf24Bit, false, true},
        TJpegCase{"grey.jpg", 1, "-grayscale", "-grayscale -colors 236", pf8Bit, true, false},
        TJpegCase{"grey_progressive.jpg", 1, "-grayscale -progressive", "-grayscale -colors 236",
                  pf8Bit, true, true}),
    [](const testing::TestParamInfo<TJpegCase>& i) {
      std::string n = i.param.Name;
      return n.substr(0, n.find('.'));
    });

// Writes `rgb` (a PNM) as a four-component JPEG through libjpeg, the
// components inverted as Adobe stores them: libjpeg marks the file with the
// Adobe marker, transform 0 (plain CMYK) or 2 (YCCK). Answers false on
// failure.
bool WriteCmykJpeg(const std::string& path, const TPnm& rgb, J_COLOR_SPACE stored) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = JDIMENSION(rgb.Width);
  info.image_height = JDIMENSION(rgb.Height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, stored);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(rgb.Width) * 4);
  while (info.next_scanline < info.image_height) {
    const uint8_t* px = &rgb.Pixels[size_t(info.next_scanline) * rgb.Width * 3];
    for (int x = 0; x < rgb.Width; ++x, px += 3) {
      const int k = std::min({255 - px[0], 255 - px[1], 255 - px[2]});
      for (int c = 0; c < 3; ++c) {
        const int ink = k == 255 ? 0 : (255 - px[c] - k) * 255 / (255 - k);
        row[size_t(x) * 4 + c] = uint8_t(255 - ink);  // inverted, as Adobe
      }
      row[size_t(x) * 4 + 3] = uint8_t(255 - k);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(f) == 0;
}

// Six bars 16 pixels wide: red, green, yellow, blue, magenta, cyan.
TPnm ColourBars() {
  static const uint8_t kBars[6][3] = {{255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                      {0, 0, 255}, {255, 0, 255}, {0, 255, 255}};
  TPnm p;
  p.Width = 96;
  p.Height = 16;
  p.Channels = 3;
  p.Pixels.resize(size_t(p.Width) * p.Height * 3);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      for (int c = 0; c < 3; ++c) p.Pixels[(size_t(y) * p.Width + x) * 3 + c] = kBars[x / 16][c];
  return p;
}

// CMYK and YCCK pictures come out in the colours ImageMagick shows for them
// (its own conversion, no colour profile): photo tools write both with the
// components inverted. The YCCK bars are ImageMagick's own file
// (`convert bars.png -colorspace CMYK`); the plain CMYK bars are written by
// libjpeg in the test, as ImageMagick cannot write that transform.
TEST(JpegDecoder, CmykAndYcckComeOutInTheToolsColours) {
  const std::string plain = TempDir() + "plain_cmyk.jpg";
  ASSERT_TRUE(WriteCmykJpeg(plain, ColourBars(), JCS_CMYK));
  const std::string madeYcck = TempDir() + "libjpeg_ycck.jpg";
  ASSERT_TRUE(WriteCmykJpeg(madeYcck, ColourBars(), JCS_YCCK));
  const std::string fixtures = SourceDir() + "/tests/fixtures/jpeg/";
  for (const std::string& jpg :
       {fixtures + "ycck_bars.jpg", fixtures + "cmyk.jpg", plain, madeYcck}) {
    SCOPED_TRACE(jpg);
    const std::vector<uint8_t> data = ReadFile(jpg);
    ASSERT_FALSE(data.empty());
    TBitmap bmp;
    ASSERT_EQ(DecodeJpeg(data.data(), data.size(), bmp), TJpegResult::Complete);
    ASSERT_EQ(bmp.PixelFormat(), pf32Bit);
    const std::string refPath = TempDir() + "cmyk_ref.ppm";
    std::remove(refPath.c_str());
    const std::string convert = "convert '" + jpg + "' -colorspace sRGB -depth 8 '" + refPath + "'";
    ASSERT_EQ(jpeg_tools::Run(convert), 0);
    const TPnm ref = ReadPnm(refPath);
    ASSERT_EQ(ref.Width, bmp.Width());
    ASSERT_EQ(ref.Height, bmp.Height());
    int worst = 0;
    for (int y = 0; y < ref.Height; ++y)
      for (int x = 0; x < ref.Width; ++x) {
        const uint32_t c = bmp.Pixel(x, y);  // 0x00BBGGRR
        const uint8_t* r = &ref.Pixels[(size_t(y) * ref.Width + x) * ref.Channels];
        for (int ch = 0; ch < 3; ++ch)
          worst = std::max(worst, std::abs(int((c >> (8 * ch)) & 0xFF) - int(r[ch])));
      }
    EXPECT_LE(worst, 2) << "largest difference from ImageMagick's colours";
  }

  // The bars themselves: red stays red, yellow yellow, ...
  const std::vector<uint8_t> data = ReadFile(fixtures + "ycck_bars.jpg");
  TBitmap bmp;
  ASSERT_EQ(DecodeJpeg(data.data(), data.size(), bmp), TJpegResult::Complete);
  const uint32_t want[6] = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
  for (int bar = 0; bar < 6; ++bar) {
    const uint32_t c = bmp.Pixel(bar * 60 + 30, 10);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(int((c >> (8 * ch)) & 0xFF), int((want[bar] >> (8 * ch)) & 0xFF), 8)
          << "bar " << bar << " channel " << ch;
  }
}

// The picture stored in the program.
TEST(JpegDecoder, StoredPictureDecodesLikeDjpeg) {
  const auto data = ReadStoredResource("STREAM2");
  ASSERT_TRUE(data.has_value());
  TJpegHeader header;
  ASSERT_TRUE(ReadJpegHeader(data->data(), data->size(), header));
  EXPECT_FALSE(header.Progressive);
  TBitmap bmp;
  ASSERT_EQ(DecodeJpeg(data->data(), data->size(), bmp), TJpegResult::Complete);
  EXPECT_EQ(bmp.PixelFormat(), pf24Bit);
  EXPECT_EQ(bmp.Width(), 282);
  EXPECT_EQ(bmp.Height(), 425);
  const std::string jpg = TempDir() + "stream2.jpg";
  WriteFile(jpg, *data);
  ExpectSameAsDjpeg(bmp, Djpeg(jpg, ""));
}

// A picture cut short is handed out at full size, exactly as far as the
// library decodes it (djpeg does the same with the same warnings).
TEST(JpegDecoder, TruncatedPicturesDecodeAsFarAsTheDataGoes) {
  for (const char* options : {"-quality 90", "-progressive"}) {
    const std::string jpg = MakeJpeg("cut_source.jpg", 64, 48, 3, options);
    ASSERT_FALSE(jpg.empty());
    std::vector<uint8_t> data = ReadFile(jpg);
    data.resize(data.size() * 6 / 10);
    const std::string cut = TempDir() + "cut.jpg";
    WriteFile(cut, data);

    TBitmap bmp;
    EXPECT_EQ(DecodeJpeg(data.data(), data.size(), bmp), TJpegResult::Partial) << options;
    EXPECT_EQ(bmp.Width(), 64);
    EXPECT_EQ(bmp.Height(), 48);
    ExpectSameAsDjpeg(bmp, Djpeg(cut, ""));
  }
}

// Damage inside the compressed data: whatever the library makes of it is
// handed out at full size; nothing crashes (see the sanitizer build).
TEST(JpegDecoder, CorruptedDataStillGivesAFullSizePicture) {
  const std::string jpg = MakeJpeg("corrupt_source.jpg", 40, 40, 3, "-progressive");
  ASSERT_FALSE(jpg.empty());
  const std::vector<uint8_t> good = ReadFile(jpg);
  for (size_t at = good.size() / 3; at + 8 < good.size(); at += good.size() / 7) {
    std::vector<uint8_t> data = good;
    for (size_t i = 0; i < 6; ++i) data[at + i] ^= 0x5A;
    TBitmap bmp;
    const TJpegResult r = DecodeJpeg(data.data(), data.size(), bmp);
    if (r == TJpegResult::None) {
      EXPECT_TRUE(bmp.Empty());
    } else {
      EXPECT_EQ(bmp.Width(), 40);
      EXPECT_EQ(bmp.Height(), 40);
    }
  }
}

TEST(JpegDecoder, NoReadableHeaderGivesNoPicture) {
  const std::string jpg = MakeJpeg("header_source.jpg", 16, 16, 3, "");
  ASSERT_FALSE(jpg.empty());
  const std::vector<uint8_t> good = ReadFile(jpg);
  std::vector<uint8_t> garbage(500);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7919 >> 3);
  const std::vector<std::vector<uint8_t>> inputs = {
      {},
      garbage,
      {0xFF, 0xD8},                                           // start of image, then nothing
      std::vector<uint8_t>(good.begin(), good.begin() + 40),  // cut inside the tables
  };
  for (const auto& data : inputs) {
    TJpegHeader header;
    EXPECT_FALSE(ReadJpegHeader(data.data(), data.size(), header));
    EXPECT_EQ(header.Width, 0u);
    TBitmap bmp(3, 3);
    EXPECT_EQ(DecodeJpeg(data.data(), data.size(), bmp), TJpegResult::None);
    EXPECT_TRUE(bmp.Empty());
  }
}

// Sets the size fields of the frame header (baseline or progressive).
void PatchFrameSize(std::vector<uint8_t>& data, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 9 < data.size(); ++i)
    if (data[i] == 0xFF && (data[i + 1] == 0xC0 || data[i + 1] == 0xC2)) {
      data[i + 5] = uint8_t(height >> 8);
      data[i + 6] = uint8_t(height);
      data[i + 7] = uint8_t(width >> 8);
      data[i + 8] = uint8_t(width);
      return;
    }
  ADD_FAILURE() << "no frame header";
}

// A few hundred bytes whose header announces a picture over the pixel limit
// (or too large to hold at all) give no picture, refused before the library
// or the bitmap allocates anything for it.
TEST(JpegDecoder, HugeAnnouncedSizeGivesNoPicture) {
  const struct {
    const char* Name;
    int Channels;
    const char* Options;
    uint16_t Width, Height;
  } cases[] = {
      {"baseline.jpg", 3, "", 18000, 18000}, {"progressive.jpg", 3, "-progressive", 20000, 17000},
      {"grey.jpg", 1, "", 32768, 32768},     {"just_over.jpg", 3, "", 8001, 8000},
      {"largest.jpg", 3, "", 65000, 65000},
  };
  for (const auto& c : cases) {
    const std::string jpg = MakeJpeg(c.Name, 16, 16, c.Channels, c.Options);
    ASSERT_FALSE(jpg.empty());
    std::vector<uint8_t> data = ReadFile(jpg);
    PatchFrameSize(data, c.Width, c.Height);
    TJpegHeader header;
    ASSERT_TRUE(ReadJpegHeader(data.data(), data.size(), header)) << c.Name;
    EXPECT_EQ(header.Width, c.Width);
    EXPECT_EQ(header.Height, c.Height);
    TBitmap bmp(3, 3);
    EXPECT_EQ(DecodeJpeg(data.data(), data.size(), bmp), TJpegResult::None) << c.Name;
    EXPECT_TRUE(bmp.Empty());
  }
}

// A 16 x 8 picture with two components, made with the library.
std::vector<uint8_t> TwoComponentJpeg() {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 16;
  info.image_height = 8;
  info.input_components = 2;
  info.in_color_space = JCS_UNKNOWN;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(32);
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 8);
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// Two components have no colour space to convert from: no picture, rather
// than a black one marked partial.
TEST(JpegDecoder, UnsupportedColourSpaceGivesNoPicture) {
  const std::vector<uint8_t> data = TwoComponentJpeg();
  TJpegHeader header;
  ASSERT_TRUE(ReadJpegHeader(data.data(), data.size(), header));
  EXPECT_EQ(header.Width, 16u);
  TBitmap bmp(3, 3);
  EXPECT_EQ(DecodeJpeg(data.data(), data.size(), bmp), TJpegResult::None);
  EXPECT_TRUE(bmp.Empty());
}

}  // namespace
