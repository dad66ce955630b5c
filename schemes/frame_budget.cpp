#include "schemes/frame_budget.h"

#include <algorithm>

#include "elements/imaging/blur_kernel.h"
#include "engine/convert.h"
#include "schemes/control_window_scheme.h"

namespace {
// The weights, in tenths of a nanosecond of the release build on the
// machines this project is measured on: what matters is how they compare.
// `scripts/bench --budget` prints each beside what bench/frame_budget_bench
// measures of the same work; a new filter's weight comes from a line there.
// Per pixel of a tile: copied and drawn.
constexpr int64_t kTilePixel = 7;
// Per pixel and kernel tap of the blur (a row and a column pass).
constexpr int64_t kBlurTap = 5;
constexpr int64_t kGlowPixel = 10;
constexpr int64_t kNegativePixel = 3;
// Per pixel of each moving picture: stretched (mostly kept from the last
// tile), made transparent and drawn.
constexpr int64_t kPicturePixel = 15;
// The same, turned: a picture small enough that the rotation keeps all of
// its turns, or one it must turn anew for every tile.
constexpr int64_t kKeptTurnPixel = 35;
constexpr int64_t kNewTurnPixel = 160;
constexpr int64_t kKeptTurnsUpTo = 50000;  // pixels of a picture
// What every tile costs whatever its size: the draws, the sums, the tags.
constexpr int64_t kTileCall = 50000;

int32_t Rounded(double r) { return RoundHalfEven(r); }
}  // namespace

int64_t TileWork(const TFrameLoad& load) {
  int64_t work = kTileCall;
  if (load.Division == 0) return work;
  const int64_t w = std::max(0, Rounded(double(load.Width) / load.Division));
  const int64_t h = std::max(0, Rounded(double(load.Height) / load.Division));
  const int64_t area = w * h;
  // An empty tile is neither drawn nor followed by the pictures.
  if (area == 0) return work;
  work += area * kTilePixel;
  if (load.Filters) {
    const TBlurKernel kernel = MakeBlurKernel(double(load.BlurRadius));
    if (kernel.Radius > 0) work += area * (2 * kernel.Radius + 1) * kBlurTap;
    if (load.Glow) work += area * kGlowPixel;
    if (load.Negative) work += area * kNegativePixel;
  }
  if (load.Pictures) {
    const int64_t pictureArea =
        int64_t(std::max(0, load.PictureWidth)) * std::max(0, load.PictureHeight);
    const int64_t turned = pictureArea <= kKeptTurnsUpTo ? kKeptTurnPixel : kNewTurnPixel;
    work += 2 * pictureArea * (load.Rotation ? turned : kPicturePixel);
  }
  return work;
}

int64_t MostTilesPerFrame(const TFrameLoad& load) {
  static const int64_t budget = (int64_t(kMaxIntensity) + 1) * TileWork(TFrameLoad{});
  return std::max<int64_t>(1, budget / TileWork(load));
}

void TFrameBudget::Intensity(TData& v) {
  PullData(IntensityPin, v);
  if (v.Kind != dtInteger) return;
  TFrameLoad load;
  load.Width = PullInteger(WidthPin);
  load.Height = PullInteger(HeightPin);
  load.Division = PullInteger(DivisionPin);
  load.Filters = PullInteger(FiltersPin) != 0;
  load.BlurRadius = PullInteger(BlurPin);
  load.Glow = PullInteger(GlowPin) != 0;
  load.Negative = PullInteger(NegativePin) != 0;
  load.Pictures = PullInteger(PicturesPin) != 0;
  load.PictureWidth = PullInteger(PictureWidthPin);
  load.PictureHeight = PullInteger(PictureHeightPin);
  load.Rotation = PullInteger(RotationPin) != 0;
  const int64_t most = MostTilesPerFrame(load);
  if (int64_t(v.IntValue) + 1 > most) v.IntValue = int32_t(most - 1);
}
