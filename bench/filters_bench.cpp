// Speed of the filters and transforms against their plain versions (kept
// with the tests, built here with the same flags), at the sizes the program
// uses: a 320x180 tile, a 1920x1080 frame, 200x200 moving pictures drawn
// onto a 1920x1080 window surface. Both versions give the same bytes; the
// tests check that.

#include <benchmark/benchmark.h>

#include "bench/tile_filter_run.h"
#include "elements/imaging/alpha_shadow.h"
#include "elements/imaging/gaussian_blur.h"
#include "elements/imaging/glow.h"
#include "elements/imaging/img_rotate.h"
#include "elements/imaging/negative.h"
#include "platform/pixels/raster.h"
#include "tests/elements/imaging/plain_filters.h"
#include "tests/elements/imaging/test_pictures.h"

namespace {

// --- Blur ---------------------------------------------------------------------

void BlurSizes(benchmark::internal::Benchmark* b) {
  // The third argument is shown as "radius" but goes to the blur as its sigma: 5 gives a 29-tap
  // kernel, 10 gives 61.
  b->ArgNames({"w", "h", "radius"});
  b->Args({320, 180, 5})->Args({320, 180, 10})->Args({1920, 1080, 5})->Args({1920, 1080, 10});
  // Wall time is the measure because a blur may share its rows among workers, whose CPU time the
  // benchmark's own thread would not show.
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_BlurPlain(benchmark::State& state) {
  // The noise picture is made before the loop, so only the blur is timed.
  const TBitmap src = testpic::Noise(int(state.range(0)), int(state.range(1)), pfScreen);
  TBitmap dst;
  for (auto _ : state) {
    plain::GaussianBlur(src, dst, double(state.range(2)));
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_BlurPlain)->Apply(BlurSizes);

void BM_Blur(benchmark::State& state) {
  const TBitmap src = testpic::Noise(int(state.range(0)), int(state.range(1)), pfScreen);
  TBitmap dst;
  for (auto _ : state) {
    GaussianBlur(src, dst, double(state.range(2)));
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_Blur)->Apply(BlurSizes);

// The same passes on a given number of workers, to show what the second
// core adds and from which size on it pays (BlurWorkerCount's rule).
void BM_BlurWorkers(benchmark::State& state) {
  const TBitmap src = testpic::Noise(int(state.range(0)), int(state.range(1)), pfScreen);
  TBitmap dst;
  for (auto _ : state) {
    GaussianBlurWith(src, dst, double(state.range(2)), blur_detail::BestPasses(),
                     int(state.range(3)));
    benchmark::DoNotOptimize(dst.Bits());
  }
}
// The last two products form one ladder at sigma 5 in which the pixel count doubles at each step,
// from 40x45 (1800 pixels) through 320x45 (14400) to 320x180 (57600), each with one and two
// workers. The size where two workers start to win is read off it.
BENCHMARK(BM_BlurWorkers)
    ->ArgNames({"w", "h", "sigma", "workers"})
    ->ArgsProduct({{1920}, {1080}, {10}, {1, 2}})
    ->ArgsProduct({{40, 80, 160, 320}, {45}, {5}, {1, 2}})
    ->ArgsProduct({{320}, {90, 180}, {5}, {1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Each build of the passes, one worker (0 plain x86-64, 1 AVX2, 2 AVX-512).
void BM_BlurBuild(benchmark::State& state) {
  // The order here must match the benchmark's argument, since `which` indexes this array and
  // DenseRange(0, 2) runs 0, 1 and 2.
  const blur_detail::TPassSet sets[] = {blur_detail::GenericPasses(), blur_detail::Avx2Passes(),
                                        blur_detail::Avx512Passes()};
  const int which = int(state.range(0));
  __builtin_cpu_init();
  // Must come before any pass runs: code built for an instruction set the processor lacks ends the
  // process with an illegal instruction. Build 0 needs no check.
  if ((which == 1 && !__builtin_cpu_supports("avx2")) ||
      (which == 2 && !__builtin_cpu_supports("avx512bw"))) {
    // SkipWithError only marks the run as failed; the return is what keeps the passes from being
    // called.
    state.SkipWithError("not supported here");
    return;
  }
  const TBitmap src = testpic::Noise(1920, 1080, pfScreen);
  TBitmap dst;
  for (auto _ : state) {
    GaussianBlurWith(src, dst, 10, sets[which], 1);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.SetLabel(sets[which].Name);
}
BENCHMARK(BM_BlurBuild)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Glow and negative on a tile ----------------------------------------------

void BM_GlowPlain(benchmark::State& state) {
  const TBitmap src = testpic::Noise(320, 180, pfScreen);
  // The temporary result lives to the end of the full expression, so Bits() is still valid when it
  // is read. The 1 and 0xFFFFFF are the same settings BM_Glow gives its element.
  for (auto _ : state) benchmark::DoNotOptimize(plain::Glow(src, 1, 0xFFFFFF).Bits());
}
BENCHMARK(BM_GlowPlain)->Unit(benchmark::kMicrosecond);

void BM_Glow(benchmark::State& state) {
  TQVGlow glow;
  glow.Divisor = 1;
  glow.KeyColor = 0xFFFFFF;
  RunOnTile<&TQVGlow::Glow>(state, glow);
}
BENCHMARK(BM_Glow)->Unit(benchmark::kMicrosecond);

void BM_NegativePlain(benchmark::State& state) {
  const TBitmap src = testpic::Noise(320, 180, pfScreen);
  for (auto _ : state) {
    // The result is allocated inside the loop, so its allocation and release count towards the
    // plain version's time.
    TBitmap r(320, 180, pfScreen);
    // Inverts all 320 * 4 = 1280 bytes of a row, the fourth byte of each pixel included.
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 320 * 4; ++x) r.Row(y)[x] = uint8_t(255 - src.Row(y)[x]);
    benchmark::DoNotOptimize(r.Bits());
  }
}
BENCHMARK(BM_NegativePlain)->Unit(benchmark::kMicrosecond);

void BM_Negative(benchmark::State& state) {
  TQVNegative negative;
  RunOnTile<&TQVNegative::Invert>(state, negative);
}
BENCHMARK(BM_Negative)->Unit(benchmark::kMicrosecond);

// --- The moving pictures: rotation, alpha shadow, blending ------------------------

void BM_RotatePlain(benchmark::State& state) {
  const TBitmap src = testpic::Noise(200, 200, pf24Bit);
  for (auto _ : state)
    benchmark::DoNotOptimize(plain::Rotate(src, double(state.range(0)), 0).Bits());
}
// Same angles as BM_Rotate, so the two results can be compared angle by angle.
BENCHMARK(BM_RotatePlain)->ArgName("angle")->Arg(33)->Arg(180)->Unit(benchmark::kMicrosecond);

void BM_Rotate(benchmark::State& state) {
  TBitmap src = testpic::Noise(200, 200, pf24Bit);
  TQVImg_Rotate rotate;
  rotate.Angle = double(state.range(0));
  for (auto _ : state) {
    TData v;
    MakeBitmap(v, &src);
    rotate.Rotate(v);
    benchmark::DoNotOptimize(rotate.ResultBitmap().Bits());
  }
}
BENCHMARK(BM_Rotate)->ArgName("angle")->Arg(33)->Arg(180)->Unit(benchmark::kMicrosecond);

// Noise inside a disc of radius 90 around (100, 100), zero outside it. The rim itself stays: (100,
// 10) gives 8100, not over 8100, while (100, 9) gives 8281 and is cleared. About 64% of the square
// keeps its noise.
TBitmap KeyedPicture() {
  TBitmap b = testpic::Noise(200, 200, pf24Bit);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if ((x - 100) * (x - 100) + (y - 100) * (y - 100) > 90 * 90) b.SetPixel(x, y, 0);
  return b;
}

void BM_AlphaShadowPlain(benchmark::State& state) {
  const TBitmap src = KeyedPicture();
  for (auto _ : state)
    benchmark::DoNotOptimize(plain::AlphaShadow(src, 5, 5, 0, double(state.range(0)), 255).Bits());
}
BENCHMARK(BM_AlphaShadowPlain)->ArgName("blur")->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_AlphaShadow(benchmark::State& state) {
  TBitmap src = KeyedPicture();
  TQVAlphaShadow shadow;
  // X, Y, Blur and Opacity must stay equal to the arguments of BM_AlphaShadowPlain, or the pair no
  // longer compares the same work.
  shadow.X = 5;
  shadow.Y = 5;
  shadow.Blur = double(state.range(0));
  shadow.Opacity = 255;
  for (auto _ : state) {
    TData v;
    MakeBitmap(v, &src);
    shadow.Make(v);
    benchmark::DoNotOptimize(shadow.ResultBitmap());
  }
}
BENCHMARK(BM_AlphaShadow)->ArgName("blur")->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

// The premultiplied 200x200 picture 1:1 onto a 1920x1080 32-bit surface.
void BM_AlphaBlend(benchmark::State& state) {
  const TBitmap pic = plain::AlphaShadow(KeyedPicture(), 0, 0, 0, 0, 255);
  // The target is not refilled between passes: each blend goes onto what the one before left.
  TBitmap target = testpic::Noise(1920, 1080, pfScreen);
  for (auto _ : state) {
    // Source and target are both 200x200, so nothing is scaled, and the area from (700, 400) to
    // (899, 599) lies wholly inside the surface, so nothing is clipped.
    AlphaBlend(target, 700, 400, 200, 200, pic, 0, 0, 200, 200, 255, true);
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_AlphaBlend)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies a main() that does no set-up beyond the benchmark library's own, so a benchmark added
// here cannot count on a QApplication.
BENCHMARK_MAIN();
