#include "elements/imaging/img_rotate.h"

#include <cmath>
#include <cstring>

#include "elements/imaging/reuse.h"
#include "elements/imaging/rotation.h"
#include "platform/raster.h"
#include "platform/system_colors.h"

namespace {
// What the kept rotations of one element may hold at most: the sixty turns
// of a 200 x 200 picture (about 12 MB) fit; larger pictures keep only
// their first turns, so the program's resident size stays bounded.
constexpr size_t kTurnedBytesLimit = size_t(16) << 20;

size_t PixelBytes(const TBitmap& b) { return size_t(b.Stride()) * size_t(b.Height()); }

bool SameBytes(const TBitmap& a, const TBitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         a.PixelFormat() == b.PixelFormat() && a.Stride() == b.Stride() &&
         std::memcmp(a.Bits(), b.Bits(), PixelBytes(a)) == 0;
}
}  // namespace

TQVImg_Rotate::TQVImg_Rotate() : result_(std::make_unique<TBitmap>(1, 1, pf24Bit)) {}
TQVImg_Rotate::~TQVImg_Rotate() = default;

// The source is compared byte for byte with the one the kept rotations were
// made from, so a picture changed in place is never answered from them.
const TBitmap* TQVImg_Rotate::FindTurned(const TBitmap& src, double angle, uint32_t background) {
  if (PixelBytes(src) > kTurnedBytesLimit / 4) return nullptr;  // not worth a copy
  if (!SameBytes(src, turnedFrom_)) {
    turned_.clear();
    turnedBytes_ = 0;
    turnedFrom_ = src;
    if (!SameBytes(src, turnedFrom_)) turnedFrom_.Clear();  // could not be held
    return nullptr;
  }
  for (const TTurned& t : turned_)
    if (t.Angle == angle && t.Background == background) return &t.Picture;
  return nullptr;
}

void TQVImg_Rotate::KeepTurned(double angle, uint32_t background, const TBitmap& picture) {
  if (turnedFrom_.Empty() || turnedBytes_ + PixelBytes(picture) > kTurnedBytesLimit) return;
  TTurned t{angle, background, picture};
  if (t.Picture.Width() != picture.Width() || t.Picture.Height() != picture.Height()) return;
  turnedBytes_ += PixelBytes(picture);
  turned_.push_back(std::move(t));
}

void TQVImg_Rotate::Result(TData& v) { MakeBitmap(v, result_.get()); }

void TQVImg_Rotate::Rotate(TData& v) {
  TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  // A source that cannot be held in 24 bits stays as it was; its rotation
  // could not be held either, so nothing is fired and the result is kept.
  if (!src->SetPixelFormat(pf24Bit)) return;
  double a = ReadReal(v, AnglePin, Angle);
  const uint32_t background =
      ResolveColor(uint32_t(ReadInteger(v, BackgroundPin, int32_t(Background))));

  // Subtracting (or adding) 360 until the angle lies in 0..360 is exact
  // step by step, so fmod gives the same angle; it also ends for angles so
  // large that the steps would never get anywhere.
  if (!std::isfinite(a)) a = 0;
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360;

  const bool reuse = ReuseEnabled();
  if (const TBitmap* kept = reuse ? FindTurned(*src, a, background) : nullptr) {
    auto copy = std::make_unique<TBitmap>(*kept);
    if (copy->Width() == kept->Width() && copy->Height() == kept->Height()) {
      result_ = std::move(copy);
      FireBitmap(OnResult, result_.get());
      return;
    }
  }

  auto fresh = std::make_unique<TBitmap>();
  const double e = RoundHalfEven(a);
  if (e == 0 || e == 90 || e == 180 || e == 270) {
    TurnQuarters(*src, *fresh, int(e) / 90);
  } else {
    const TRotationGeometry g = RotationGeometry(src->Width(), src->Height(), a);
    if (fresh->SetSize(g.Width, g.Height + 2, pf24Bit)) {
      fresh->SetBrushColor(background);
      fresh->FillRect(fresh->Bounds());
      RotateForward24(*src, *fresh, g);
    }
  }
  if (reuse) KeepTurned(a, background, *fresh);
  result_ = std::move(fresh);
  FireBitmap(OnResult, result_.get());
}
