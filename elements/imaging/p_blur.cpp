#include "elements/imaging/p_blur.h"

#include "elements/imaging/gaussian_blur.h"
#include "elements/imaging/reuse.h"

namespace {
void OwnBlur(void*, const TBitmap& src, TBitmap& dst, double radius) {
  GaussianBlur(src, dst, radius);
}
}  // namespace

TQVPBlur::TQVPBlur() : routine_(&OwnBlur), routineSelf_(this) {}

TQVPBlur::~TQVPBlur() = default;

void TQVPBlur::SetBlurRoutine(TBlurRoutine routine, void* self) {
  routine_ = routine ? routine : &OwnBlur;
  routineSelf_ = routine ? self : this;
}

void TQVPBlur::Blur(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  // The new result is made before the old one goes: the source may be it.
  // The own blur writes every pixel of a picture of the right size, so the
  // old result's block serves again (21 tiles a frame would otherwise make
  // and free one each); another routine gets an empty one and sizes it.
  std::unique_ptr<TBitmap> fresh =
      routine_ == &OwnBlur ? ResultToOverwrite(result_, src) : std::make_unique<TBitmap>();
  const int32_t radius = ReadInteger(v, RadiusPin, Radius);
  routine_(routineSelf_, *src, *fresh, double(radius));
  result_ = std::move(fresh);
  FireBitmap(OnResult, result_.get());
}
