#include "elements/imaging/resize.h"

TQVResize::TQVResize() = default;
TQVResize::~TQVResize() = default;

void TQVResize::Resize(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  const int32_t h = ReadInteger(v, HeightPin, Height);
  const int32_t w = ReadInteger(v, WidthPin, Width);
  auto fresh = std::make_unique<TBitmap>(w, h, pfScreen);
  if (!fresh->Empty()) StretchDraw(*fresh, fresh->Bounds(), *src, stretchMode_);
  result_ = std::move(fresh);
  FireBitmap(OnResult, result_.get());
}

void TQVResize::Result(TData& v) {
  if (result_ && !result_->Empty())
    MakeBitmap(v, result_.get());
  else
    MakeEmpty(v);
}
