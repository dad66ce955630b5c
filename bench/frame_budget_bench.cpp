// What each piece of a tile's work costs per pixel, to hold the frame
// budget's weights (schemes/frame_budget.cpp) against: the tile copied out of
// the frame and drawn back, the blur per pixel and kernel tap, the glow, the
// negative, and one moving picture made transparent and drawn, as it stands
// or turned (by the few dozen angles the moving pictures use, so that a small
// picture's turns are kept, or a large one turned anew every time). Each run
// reports "pixels" (and, for the blur, "taps"): its time over them is the
// cost scripts/bench prints beside the weight. The settings are the start
// settings: a 320 x 180 tile of a 1920 x 1080 frame, 200 x 200 pictures.

#include <benchmark/benchmark.h>

#include "bench/tile_filter_run.h"
#include "elements/imaging/alpha_shadow.h"
#include "elements/imaging/blur_kernel.h"
#include "elements/imaging/gaussian_blur.h"
#include "elements/imaging/glow.h"
#include "elements/imaging/img_rotate.h"
#include "elements/imaging/negative.h"
#include "platform/pixels/raster.h"
#include "tests/elements/imaging/test_pictures.h"

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kTileWidth = kBenchTileWidth;
constexpr int kTileHeight = kBenchTileHeight;
constexpr double kTilePixels = double(kTileWidth) * kTileHeight;

void PerPixel(benchmark::State& state, double pixels) { state.counters["pixels"] = pixels; }

void BM_BudgetTileCopy(benchmark::State& state) {
  const TBitmap frame = testpic::Noise(kFrameWidth, kFrameHeight, pfScreen);
  TBitmap target = testpic::Noise(kFrameWidth, kFrameHeight, pfScreen);
  TBitmap tile(kTileWidth, kTileHeight, pfScreen);
  for (auto _ : state) {
    BitBlt(tile, 0, 0, kTileWidth, kTileHeight, frame, 640, 360);
    BitBlt(target, 960, 540, kTileWidth, kTileHeight, tile, 0, 0);
    benchmark::DoNotOptimize(target.Bits());
  }
  PerPixel(state, kTilePixels);
}
BENCHMARK(BM_BudgetTileCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BudgetBlur(benchmark::State& state) {
  const TBitmap src = testpic::Noise(kTileWidth, kTileHeight, pfScreen);
  TBitmap dst;
  const double radius = double(state.range(0));
  for (auto _ : state) {
    GaussianBlur(src, dst, radius);
    benchmark::DoNotOptimize(dst.Bits());
  }
  PerPixel(state, kTilePixels);
  state.counters["taps"] = double(2 * MakeBlurKernel(radius).Radius + 1);
}
BENCHMARK(BM_BudgetBlur)
    ->ArgName("radius")
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_BudgetGlow(benchmark::State& state) {
  TQVGlow glow;
  glow.Divisor = 1;
  glow.KeyColor = 0xFFFFFF;
  RunOnTile<&TQVGlow::Glow>(state, glow);
  PerPixel(state, kTilePixels);
}
BENCHMARK(BM_BudgetGlow)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BudgetNegative(benchmark::State& state) {
  TQVNegative negative;
  RunOnTile<&TQVNegative::Invert>(state, negative);
  PerPixel(state, kTilePixels);
}
BENCHMARK(BM_BudgetNegative)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One moving picture: turned (when asked) by the next of the moving pictures'
// 60 angles, made transparent and drawn onto the frame.
void RunPicture(benchmark::State& state, int side, bool turned) {
  TBitmap picture = testpic::Noise(side, side, pf24Bit);
  TBitmap target = testpic::Noise(kFrameWidth, kFrameHeight, pfScreen);
  TQVImg_Rotate rotate;
  TQVAlphaShadow shadow;
  shadow.Opacity = 255;
  int step = 0;
  for (auto _ : state) {
    TData v;
    MakeBitmap(v, &picture);
    if (turned) {
      rotate.Angle = double(6 * (step++ % 60) + 3);
      rotate.Rotate(v);
      MakeBitmap(v, const_cast<TBitmap*>(&rotate.ResultBitmap()));
    }
    shadow.Make(v);
    const TBitmap* made = shadow.ResultBitmap();
    if (made && !made->Empty())
      AlphaBlend(target, 700, 400, made->Width(), made->Height(), *made, 0, 0, made->Width(),
                 made->Height(), 255, true);
    benchmark::DoNotOptimize(target.Bits());
  }
  PerPixel(state, double(side) * side);
}

void BM_BudgetPicture(benchmark::State& state) { RunPicture(state, 200, false); }
BENCHMARK(BM_BudgetPicture)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 200 x 200 keeps its turns; 300 x 300 (over the 50 000 pixels up to which
// the budget counts turns as kept) is turned anew.
void BM_BudgetPictureTurned(benchmark::State& state) {
  RunPicture(state, int(state.range(0)), true);
}
BENCHMARK(BM_BudgetPictureTurned)
    ->ArgName("side")
    ->Arg(200)
    ->Arg(300)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
