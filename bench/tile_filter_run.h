#pragma once
// One filter element run on a 320 x 180 tile of noise, the size of a tile
// of a 1920 x 1080 frame at the start settings.

#include <benchmark/benchmark.h>

#include "engine/data.h"
#include "platform/pixels/bitmap.h"
#include "tests/elements/imaging/test_pictures.h"

constexpr int kBenchTileWidth = 320;
constexpr int kBenchTileHeight = 180;

// Hands the tile to `filter`'s `Method` once per iteration and keeps its
// result.
template <auto Method, class TFilter>
void RunOnTile(benchmark::State& state, TFilter& filter) {
  TBitmap src = testpic::Noise(kBenchTileWidth, kBenchTileHeight, pfScreen);
  for (auto _ : state) {
    TData v;
    MakeBitmap(v, &src);
    (filter.*Method)(v);
    benchmark::DoNotOptimize(filter.Result());
  }
}
