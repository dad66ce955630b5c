// The area-average stretch (smHalftone) at the program's own ratio and at
// extreme ones, where the work must stay linear in the pixels read and
// written: a column laid down as a row and back, and a tall picture
// squeezed into one row. And the nearest-pixel stretch the frame makes.

#include <benchmark/benchmark.h>

#include "platform/pixels/bitmap.h"
#include "platform/pixels/raster.h"

namespace {

TBitmap Noise(int w, int h) {
  TBitmap b(w, h, pf32Bit);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.Row(y);
    for (int i = 0; i < w * 4; ++i) {
      s = s * 1664525u + 1013904223u;
      row[i] = uint8_t(s >> 24);
    }
  }
  return b;
}

// Arguments: source width, source height, target width, target height.
void BM_StretchHalftone(benchmark::State& state) {
  const TBitmap src = Noise(int(state.range(0)), int(state.range(1)));
  TBitmap dst(int(state.range(2)), int(state.range(3)), pf32Bit);
  for (auto _ : state) {
    StretchDraw(dst, dst.Bounds(), src, smHalftone);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.SetItemsProcessed(state.iterations() *
                          (state.range(0) * state.range(1) + state.range(2) * state.range(3)));
}
BENCHMARK(BM_StretchHalftone)
    ->Args({200, 200, 1920, 1080})  // the picture box to the output window
    ->Args({282, 425, 200, 200})    // the stored picture into the picture box
    ->Args({1, 20000, 20000, 1})
    ->Args({1, 40000, 40000, 1})
    ->Args({40000, 1, 1, 40000})
    ->Args({100, 100000, 100000, 1})
    ->Unit(benchmark::kMillisecond);

// The frame's nearest-pixel stretch of the picture box to the output window.
void BM_StretchNearest(benchmark::State& state) {
  const TBitmap src = Noise(int(state.range(0)), int(state.range(1)));
  TBitmap dst(int(state.range(2)), int(state.range(3)), pf32Bit);
  for (auto _ : state) {
    StretchDraw(dst, dst.Bounds(), src, smColorOnColor);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.SetItemsProcessed(state.iterations() * state.range(2) * state.range(3));
}
BENCHMARK(BM_StretchNearest)
    ->Args({200, 200, 1920, 1080})
    ->Args({200, 200, 3840, 2160})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
