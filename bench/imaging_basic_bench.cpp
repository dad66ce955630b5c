// The basic raster work of one frame at 1920x1080: cutting a tile out of
// the scaled frame, stretching the 200x200 picture box to the window, and
// drawing a tile 1:1 into the window's 32-bit surface.

#include <benchmark/benchmark.h>

#include "elements/imaging/img_copy.h"
#include "elements/imaging/resize.h"
#include "platform/pixels/bitmap.h"
#include "platform/pixels/raster.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

TBitmap Noise(int w, int h, TPixelFormat f) {
  TBitmap b(w, h, f);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.Row(y);
    for (int i = 0; i < w * b.BytesPerPixel(); ++i) {
      s = s * 1664525u + 1013904223u;
      row[i] = uint8_t(s >> 24);
    }
  }
  return b;
}

// TQVImg_Copy.CopyBitmap of one tile of a 4 x 4 grid (a new result bitmap
// each time, as the element makes).
void BM_CopyTileElement(benchmark::State& state) {
  TBitmap frame = Noise(kW, kH, pfScreen);
  TQVImg_Copy copy;
  copy.X = kW / 4;
  copy.Y = kH / 4;
  copy.Width = kW / 4;
  copy.Height = kH / 4;
  EnableDispatch();
  for (auto _ : state) {
    TData v;
    MakeBitmap(v, &frame);
    copy.CopyBitmap(v);
    benchmark::DoNotOptimize(copy.ResultBitmap());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kW / 4) * (kH / 4) * 4);
}
BENCHMARK(BM_CopyTileElement)->Unit(benchmark::kMicrosecond);

// The picture box (200x200) stretched to the whole window, nearest pixel,
// into an existing 32-bit bitmap; the argument is the source format.
void BM_StretchNearestToWindow(benchmark::State& state) {
  const TBitmap src = Noise(200, 200, TPixelFormat(state.range(0)));
  TBitmap dst(kW, kH, pfScreen);
  for (auto _ : state) {
    StretchDraw(dst, dst.Bounds(), src, smColorOnColor);
    benchmark::DoNotOptimize(dst.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_StretchNearestToWindow)->Arg(32)->Arg(24)->Unit(benchmark::kMicrosecond);

// The same through TQVResize (which makes a new result bitmap per call).
void BM_ResizeElementToWindow(benchmark::State& state) {
  TBitmap src = Noise(200, 200, pfScreen);
  TQVResize resize;
  resize.Width = kW;
  resize.Height = kH;
  EnableDispatch();
  for (auto _ : state) {
    TData v;
    MakeBitmap(v, &src);
    resize.Resize(v);
    benchmark::DoNotOptimize(resize.ResultBitmap());
  }
}
BENCHMARK(BM_ResizeElementToWindow)->Unit(benchmark::kMicrosecond);

// Smoothed stretching of the picture box, for comparison.
void BM_StretchHalftoneToWindow(benchmark::State& state) {
  const TBitmap src = Noise(200, 200, pfScreen);
  TBitmap dst(kW, kH, pfScreen);
  for (auto _ : state) {
    StretchDraw(dst, dst.Bounds(), src, smHalftone);
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_StretchHalftoneToWindow)->Unit(benchmark::kMillisecond);

// A 480x270 tile drawn 1:1 into the 1920x1080 surface; the argument is the
// tile's format (32: the element chain's results, 24: a filtered tile).
void BM_DrawTile(benchmark::State& state) {
  const TBitmap tile = Noise(kW / 4, kH / 4, TPixelFormat(state.range(0)));
  TBitmap surface(kW, kH, pf32Bit);
  int i = 0;
  for (auto _ : state) {
    Draw(surface, (i % 4) * (kW / 4), ((i / 4) % 4) * (kH / 4), tile);
    ++i;
    benchmark::DoNotOptimize(surface.Bits());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kW / 4) * (kH / 4) * 4);
}
BENCHMARK(BM_DrawTile)->Arg(32)->Arg(24)->Unit(benchmark::kMicrosecond);

// The whole frame drawn 1:1 (sampling randomising off).
void BM_DrawFullFrame(benchmark::State& state) {
  const TBitmap frame = Noise(kW, kH, pfScreen);
  TBitmap surface(kW, kH, pf32Bit);
  for (auto _ : state) {
    Draw(surface, 0, 0, frame);
    benchmark::DoNotOptimize(surface.Bits());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}
BENCHMARK(BM_DrawFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
