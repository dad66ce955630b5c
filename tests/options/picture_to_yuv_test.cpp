// The recorder's colour conversion held to the FFmpeg scaler it stands in
// for (BT.601, limited range, 4:2:0): the same colours within a step of
// rounding, the same on every run, and any size, odd ones included.
#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/recorder/picture_to_yuv.h"

namespace {

struct TPlanes {
  int Width = 0;
  int Height = 0;
  std::array<std::vector<uint8_t>, 3> Plane;
  std::array<int, 3> Stride{};

  TPlanes(int width, int height) : Width(width), Height(height) {
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    Stride = {width, cw, cw};
    Plane[0].assign(size_t(width) * height, 0);
    Plane[1].assign(size_t(cw) * ch, 0);
    Plane[2].assign(size_t(cw) * ch, 0);
  }
  uint8_t* const* Data() {
    data_ = {Plane[0].data(), Plane[1].data(), Plane[2].data()};
    return data_.data();
  }

 private:
  std::array<uint8_t*, 3> data_{};
};

TPlanes Ours(const std::vector<uint8_t>& bgra, int width, int height) {
  TPlanes out(width, height);
  EXPECT_TRUE(BgraToYuv420(bgra.data(), width * 4, width, height, out.Data(), out.Stride.data()));
  return out;
}

// What the recorder made before: the scaler at the same size.
TPlanes Scaler(const std::vector<uint8_t>& bgra, int width, int height) {
  TPlanes out(width, height);
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  const uint8_t* src[1] = {bgra.data()};
  const int stride[1] = {width * 4};
  sws_scale(sws, src, stride, 0, height, out.Data(), out.Stride.data());
  sws_freeContext(sws);
  return out;
}

std::vector<uint8_t> Flat(int width, int height, uint32_t rgb) {
  std::vector<uint8_t> p(size_t(width) * height * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    p[i] = rgb & 0xFF;
    p[i + 1] = rgb >> 8 & 0xFF;
    p[i + 2] = rgb >> 16 & 0xFF;
  }
  return p;
}

// Smooth gradients, with noise in the red channel when `noisy`.
std::vector<uint8_t> Busy(int width, int height, bool noisy) {
  std::vector<uint8_t> p(size_t(width) * height * 4);
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &p[(size_t(y) * width + x) * 4];
      px[0] = uint8_t(x * 255 / std::max(width - 1, 1));
      px[1] = uint8_t(y * 255 / std::max(height - 1, 1));
      px[2] = noisy ? uint8_t(random() & 0xFF)
                    : uint8_t((x + y) * 255 / std::max(width + height - 2, 1));
      px[3] = 0;
    }
  return p;
}

// BT.601 in the limited range, each colour sample the mean of its 2x2
// pixels (those inside the picture), in real numbers.
std::array<double, 3> Reference(const std::vector<uint8_t>& bgra, int width, int height, int plane,
                                int x, int y) {
  auto yuv = [&](int px, int py) {
    const uint8_t* p = &bgra[(size_t(py) * width + px) * 4];
    const double r = p[2] / 255.0, g = p[1] / 255.0, b = p[0] / 255.0;
    return std::array<double, 3>{16 + 65.481 * r + 128.553 * g + 24.966 * b,
                                 128 - 37.797 * r - 74.203 * g + 112 * b,
                                 128 + 112 * r - 93.786 * g - 18.214 * b};
  };
  if (plane == 0) return yuv(x, y);
  std::array<double, 3> sum{};
  int n = 0;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      if (2 * x + dx >= width || 2 * y + dy >= height) continue;
      const auto v = yuv(2 * x + dx, 2 * y + dy);
      for (int i = 0; i < 3; ++i) sum[i] += v[i];
      ++n;
    }
  for (double& v : sum) v /= n;
  return sum;
}

TEST(PictureToYuv, FlatColoursAreTheScalersWithinOneStep) {
  // White, black, the primaries, a grey and a skin tone: Y, U, V as BT.601
  // puts them in the limited range.
  struct TCase {
    uint32_t Rgb;
    std::array<int, 3> Yuv;
  };
  const TCase cases[] = {
      {0xFFFFFF, {235, 128, 128}}, {0x000000, {16, 128, 128}}, {0xFF0000, {82, 90, 240}},
      {0x00FF00, {145, 54, 34}},   {0x0000FF, {41, 240, 110}}, {0x808080, {126, 128, 128}},
      {0xE0AC69, {171, 91, 156}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Rgb);
    const auto picture = Flat(34, 18, c.Rgb);
    TPlanes ours = Ours(picture, 34, 18);
    TPlanes theirs = Scaler(picture, 34, 18);
    for (int plane = 0; plane < 3; ++plane) {
      auto [low, high] = std::minmax_element(ours.Plane[plane].begin(), ours.Plane[plane].end());
      EXPECT_EQ(*low, *high) << "a flat picture gives flat planes";
      EXPECT_NEAR(*low, c.Yuv[plane], 1) << "plane " << plane;
      EXPECT_NEAR(*low, theirs.Plane[plane][0], 1) << "plane " << plane;
    }
  }
}

// Smooth gradients: the scaler's planes within a step of rounding. Noise
// (a different red in every pixel): the exact mean of each 2x2 block
// within rounding, where the scaler, whose vertical filter reaches a row
// further, strays by more. The same planes on every run, at every size.
TEST(PictureToYuv, BusyPicturesAreBt601WithinRoundingAndTheSameOnEveryRun) {
  for (auto [width, height] : {std::pair{640, 360}, std::pair{63, 47}, std::pair{1, 1}}) {
    for (bool noisy : {false, true}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << (noisy ? " noisy" : ""));
      const auto picture = Busy(width, height, noisy);
      const TPlanes ours = Ours(picture, width, height);
      const TPlanes again = Ours(picture, width, height);
      const TPlanes theirs = Scaler(picture, width, height);
      for (int plane = 0; plane < 3; ++plane) {
        SCOPED_TRACE(testing::Message() << "plane " << plane);
        EXPECT_EQ(ours.Plane[plane], again.Plane[plane]);
        const int pw = plane == 0 ? width : (width + 1) / 2;
        const int ph = plane == 0 ? height : (height + 1) / 2;
        double worstExact = 0;
        int worstScaler = 0;
        for (int y = 0; y < ph; ++y)
          for (int x = 0; x < pw; ++x) {
            const int got = ours.Plane[plane][size_t(y) * pw + x];
            const double exact = Reference(picture, width, height, plane, x, y)[plane];
            worstExact = std::max(worstExact, std::abs(got - exact));
            // Even sizes only, as the recorder meets them: at an odd edge the
            // scaler weighs the last pixel as it likes.
            if (width % 2 == 0 && height % 2 == 0 && !noisy)
              worstScaler = std::max(worstScaler,
                                     std::abs(got - int(theirs.Plane[plane][size_t(y) * pw + x])));
          }
        EXPECT_LE(worstExact, 2.0);
        EXPECT_LE(worstScaler, 2);
      }
    }
  }
}

TEST(PictureToYuv, RefusesWhatItCannotTake) {
  TPlanes out(2, 2);
  const std::vector<uint8_t> pixel(16, 0);
  EXPECT_FALSE(BgraToYuv420(nullptr, 8, 2, 2, out.Data(), out.Stride.data()));
  EXPECT_FALSE(BgraToYuv420(pixel.data(), 8, 0, 2, out.Data(), out.Stride.data()));
  EXPECT_FALSE(BgraToYuv420(pixel.data(), 8, 2, -1, out.Data(), out.Stride.data()));
}

}  // namespace
