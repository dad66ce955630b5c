#include "elements/imaging/resize.h"

#include "elements/imaging/result_value.h"

TQVResize::TQVResize() = default;
TQVResize::~TQVResize() = default;

void TQVResize::Resize(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  const int32_t h = ReadInteger(v, HeightPin, Height);
  const int32_t w = ReadInteger(v, WidthPin, Width);
  // The stretch covers every pixel, so a previous result of the same size
  // (not the source itself) is reused instead of a freshly zeroed one: on
  // the per-frame path that saves touching a window-sized block of new
  // memory every frame.
  std::unique_ptr<TBitmap> fresh;
  if (result_ && result_.get() != src && w > 0 && h > 0 && result_->Width() == w &&
      result_->Height() == h && result_->PixelFormat() == pfScreen)
    fresh = std::move(result_);
  else
    fresh = std::make_unique<TBitmap>(w, h, pfScreen);
  if (!fresh->Empty()) StretchDraw(*fresh, fresh->Bounds(), *src, stretchMode_);
  result_ = std::move(fresh);
  FireBitmap(OnResult, result_.get());
}

void TQVResize::Result(TData& v) { AnswerResult(v, result_.get()); }
