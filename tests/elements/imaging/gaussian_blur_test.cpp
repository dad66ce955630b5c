#include "elements/imaging/gaussian_blur.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "elements/imaging/blur_kernel.h"
#include "elements/imaging/blur_workers.h"
#include "platform/pixels/cpu_features.h"
#include "tests/elements/imaging/plain_filters.h"
#include "tests/elements/imaging/test_pictures.h"

namespace {

using blur_detail::TPassSet;

// Every build this processor can run.
std::vector<TPassSet> RunnablePasses() {
  std::vector<TPassSet> sets{blur_detail::GenericPasses()};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    sets.push_back(blur_detail::Avx2Passes());
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
    sets.push_back(blur_detail::Avx512Passes());
  return sets;
}

// FLICKERBOX_NO_AVX512 turns every AVX-512 path off (the blur's build and
// the pixel rows'); "0" or empty leaves them as the processor allows. The
// choice is made once per process, so each setting runs in a child of its
// own: this test run again with the variable set.
TEST(CpuFeatures, TheSwitchKeepsTheAvx512PathsOff) {
  if (const char* want = std::getenv("FB_TEST_EXPECT_AVX512")) {
    const bool on = std::strcmp(want, "1") == 0;
    EXPECT_EQ(CpuHasAvx512Bw(), on);
    EXPECT_EQ(std::string(blur_detail::BestPasses().Name) == "avx512", on);
    return;
  }
  __builtin_cpu_init();
  const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
  const std::string self = "'/proc/" + std::to_string(getpid()) + "/exe'";
  const std::string filter =
      " --gtest_filter=CpuFeatures.TheSwitchKeepsTheAvx512PathsOff >/dev/null";
  for (const char* value : {"1", "yes", "0", ""}) {
    SCOPED_TRACE(testing::Message() << "FLICKERBOX_NO_AVX512='" << value << "'");
    const bool off = *value && std::strcmp(value, "0") != 0;
    const std::string command = std::string("FLICKERBOX_NO_AVX512='") + value +
                                "' FB_TEST_EXPECT_AVX512=" + (has && !off ? "1" : "0") + " " +
                                self + filter;
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
}

TEST(BlurKernel, RadiusAndWeightsFollowTheTruncationRule) {
  struct Case {
    double sigma;
    int radius;
  };
  for (const Case c : {Case{10, 30}, Case{5, 14}, Case{0.85, 1}, Case{-5, 14}, Case{0.1, 1}}) {
    SCOPED_TRACE(c.sigma);
    const TBlurKernel k = MakeBlurKernel(c.sigma);
    EXPECT_EQ(k.Radius, c.radius);
    const plain::Kernel p = plain::MakeKernel(c.sigma);
    EXPECT_EQ(std::memcmp(k.Weights, p.w, sizeof p.w), 0);
  }
  EXPECT_LE(MakeBlurKernel(1e9).Radius, 99);
  EXPECT_EQ(MakeBlurKernel(0).Radius, 0);
  EXPECT_EQ(MakeBlurKernel(std::numeric_limits<double>::quiet_NaN()).Radius, 0);
}

TEST(BlurKernel, PairedSumsOnlyWhereTheyAreExact) {
  EXPECT_TRUE(KernelSumsExactInAnyOrder(MakeBlurKernel(5)));
  EXPECT_TRUE(KernelSumsExactInAnyOrder(MakeBlurKernel(10)));
  // A tiny sigma leaves weights far below the last bit of the centre one.
  EXPECT_FALSE(KernelSumsExactInAnyOrder(MakeBlurKernel(0.1)));
}

// The integer sums are exact only within their bounds: the program's radii
// take them, a kernel whose largest weight needs more than 30 bits keeps the
// 64-bit reals, and an inexact kernel never gets them. Every split must give
// back the weights.
TEST(BlurKernel, IntegerSumsOnlyWithinTheirBounds) {
  struct Case {
    double sigma;
    bool integer;
  };
  for (const Case c : {Case{5, true}, Case{10, true}, Case{0.85, true}, Case{2, true},
                       Case{12, false}, Case{20, false}, Case{0.1, false}}) {
    SCOPED_TRACE(c.sigma);
    const TBlurKernel k = MakeBlurKernel(c.sigma);
    const blur_detail::TPassKernel p = blur_detail::MakePassKernel(k);
    ASSERT_EQ(p.IntSums, c.integer);
    if (!p.IntSums) continue;
    for (int d = 0; d <= k.Radius + 1; ++d) {
      const int32_t word = d % 2 == 0 ? 0 : 16;
      const auto half = [&](int32_t pair) { return int64_t(uint32_t(pair) >> word & 0xFFFF); };
      const int64_t whole = (half(p.HighPairs[d / 2]) << p.LowShift) + half(p.LowPairs[d / 2]);
      const double want = d <= k.Radius ? double(k.Weight(d)) : 0.0;
      EXPECT_EQ(std::ldexp(double(whole), -(p.LowShift + p.OutShift)), want) << d;
    }
  }
}

TEST(GaussianBlur, WorkerCountFollowsThePictureSize) {
  // Small tiles stay on one thread; the program's 320x180 tiles share.
  EXPECT_EQ(BlurWorkerCount(160, 45), 1);
  EXPECT_EQ(BlurWorkerCount(19999, 1), 1);
  EXPECT_EQ(BlurWorkerCount(320, 180), ProcessorCount());
  EXPECT_EQ(BlurWorkerCount(20000, 1), ProcessorCount());
  // No overflow for the largest sides.
  EXPECT_EQ(BlurWorkerCount(65535, 65535), ProcessorCount());
}

TEST(GaussianBlur, WorkersFollowTheProcessorsThisProcessMayUse) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int pinned = ProcessorCount();
  const int shared = BlurWorkerCount(1920, 1080);
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(shared, 1);
  EXPECT_EQ(ProcessorCount(), CPU_COUNT(&before));
}

// Every build and worker count gives the plain blur's bytes, on awkward
// sizes (a height not divisible by the worker count, strips that do not
// fill a vector), radii on both the paired and the ordered path, and
// sources of every format.
TEST(GaussianBlur, MatchesThePlainBlurByteForByte) {
  struct Size {
    int w, h;
  };
  // 700 and 1283 wide: rows read and written in whole chunks per segment
  // as well as their ends; heights that leave groups of rows incomplete.
  const Size sizes[] = {{1, 1},   {2, 3},     {17, 40},  {257, 5},
                        {5, 257}, {301, 259}, {700, 13}, {1283, 6}};
  const double sigmas[] = {0.85, 5, 10, 0.1, 12, -3};
  const std::vector<TPassSet> builds = RunnablePasses();
  for (const Size s : sizes) {
    // 8-bit sources take another road in (converted first); small ones do.
    for (const TPixelFormat f : {pf24Bit, pf32Bit, pf8Bit}) {
      if (f == pf8Bit && s.w * s.h > 1000) continue;
      const TBitmap src = testpic::Noise(s.w, s.h, f, uint32_t(s.w * 31 + s.h));
      for (const double sigma : sigmas) {
        TBitmap want;
        plain::GaussianBlur(src, want, sigma);
        for (const TPassSet& passes : builds) {
          for (const int workers : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message()
                         << passes.Name << " " << s.w << "x" << s.h << " format " << int(f)
                         << " sigma " << sigma << " workers " << workers);
            TBitmap got(3, 3);
            GaussianBlurWith(src, got, sigma, passes, workers);
            ASSERT_TRUE(testpic::SamePixels(got, want));
          }
        }
      }
    }
  }
}

// Extreme channels: sums at their largest (all 255) and edges from 0 to
// 255 next to each other, in every build.
TEST(GaussianBlur, HardEdgesMatchThePlainBlur) {
  TBitmap src(333, 97, pf24Bit);
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width() * 3; ++x)
      src.Row(y)[x] = ((x / 3 / 7 + y / 5) % 3 == 0 || x % 3 == 1) ? 255 : 0;
  for (const double sigma : {5.0, 10.0, 2.0}) {
    TBitmap want;
    plain::GaussianBlur(src, want, sigma);
    for (const TPassSet& passes : RunnablePasses()) {
      SCOPED_TRACE(testing::Message() << passes.Name << " sigma " << sigma);
      TBitmap got;
      GaussianBlurWith(src, got, sigma, passes, 2);
      ASSERT_TRUE(testpic::SamePixels(got, want));
    }
  }
}

TEST(GaussianBlur, DefaultChoiceMatchesAndWorksInPlace) {
  const TBitmap src = testpic::Noise(320, 300, pf32Bit, 7);
  TBitmap want;
  plain::GaussianBlur(src, want, 10);
  TBitmap got;
  GaussianBlur(src, got, 10);
  EXPECT_TRUE(testpic::SamePixels(got, want));
  TBitmap same = src;
  GaussianBlur(same, same, 10);
  EXPECT_TRUE(testpic::SamePixels(same, want));
}

TEST(GaussianBlur, UniformPictureStaysUniformWithinOne) {
  // 0x00BBGGRR: bytes blue 0xC8, green 0x7D, red 0x10.
  const TBitmap src = testpic::Uniform(300, 280, 0x00C87D10);
  const int want[3] = {0xC8, 0x7D, 0x10};
  TBitmap got;
  GaussianBlur(src, got, 10);
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width() * 3; ++x) {
      const int lost = want[x % 3] - got.Row(y)[x];
      ASSERT_TRUE(lost == 0 || lost == 1) << x / 3 << "," << y;
    }
}

TEST(GaussianBlur, ZeroOrNaNRadiusHandsOutAnUnblurredCopy) {
  const TBitmap src = testpic::Noise(40, 30, pf32Bit, 3);
  TBitmap want = src;
  want.SetPixelFormat(pf24Bit);
  for (const double sigma : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
    TBitmap got;
    GaussianBlur(src, got, sigma);
    EXPECT_TRUE(testpic::SamePixels(got, want));
  }
}

TEST(GaussianBlur, EmptySourceGivesEmptyResult) {
  TBitmap got(4, 4);
  GaussianBlur(TBitmap(), got, 5);
  EXPECT_TRUE(got.Empty());
}

}  // namespace
