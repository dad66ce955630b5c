#include "elements/imaging/img_rotate.h"

#include <cmath>

#include "elements/imaging/rotation.h"
#include "platform/raster.h"
#include "platform/system_colors.h"

TQVImg_Rotate::TQVImg_Rotate() : result_(std::make_unique<TBitmap>(1, 1, pf24Bit)) {}
TQVImg_Rotate::~TQVImg_Rotate() = default;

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
  result_ = std::move(fresh);
  FireBitmap(OnResult, result_.get());
}
