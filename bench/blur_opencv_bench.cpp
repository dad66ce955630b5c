// The program's Gaussian blur against OpenCV's 8-bit 3-channel GaussianBlur
// with the same kernel size and sigma (29 taps for sigma 5, 61 for sigma
// 10, ends repeated), both on two threads, on a 1920x1080 picture and on a
// 320x180 tile. Built only where OpenCV is found; the program itself never
// uses OpenCV. The names pair up for the ratio:
//   BM_BlurOwn/w/h/sigma  and  BM_BlurOpenCV/w/h/sigma.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

#include "elements/imaging/blur_kernel.h"
#include "elements/imaging/gaussian_blur.h"
#include "tests/elements/imaging/test_pictures.h"

namespace {

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "sigma"});
  b->Args({1920, 1080, 5})->Args({1920, 1080, 10})->Args({320, 180, 5})->Args({320, 180, 10});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

// The blur's own picture, 24-bit like the passes work on, so neither side
// pays for a format change.
void BM_BlurOwn(benchmark::State& state) {
  const TBitmap src = testpic::Noise(int(state.range(0)), int(state.range(1)), pf24Bit);
  TBitmap dst;
  const double sigma = double(state.range(2));
  for (auto _ : state) {
    GaussianBlur(src, dst, sigma);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.counters["taps"] = 2 * MakeBlurKernel(sigma).Radius + 1;
  state.counters["workers"] = BlurWorkerCount(src.Width(), src.Height());
}
BENCHMARK(BM_BlurOwn)->Apply(Sizes);

void BM_BlurOpenCV(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const double sigma = double(state.range(2));
  const TBitmap noise = testpic::Noise(w, h, pf24Bit);
  cv::Mat src(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) std::memcpy(src.ptr(y), noise.Row(y), size_t(w) * 3);
  cv::Mat dst;
  const int taps = 2 * MakeBlurKernel(sigma).Radius + 1;
  cv::setNumThreads(2);
  for (auto _ : state) {
    cv::GaussianBlur(src, dst, cv::Size(taps, taps), sigma, sigma, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(dst.data);
  }
  state.counters["taps"] = taps;
  state.counters["workers"] = cv::getNumThreads();
}
BENCHMARK(BM_BlurOpenCV)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
