#include "elements/imaging/img_copy.h"

#include "elements/imaging/result_value.h"
#include "platform/raster.h"
#include "platform/surface.h"

TQVImg_Copy::TQVImg_Copy() = default;
TQVImg_Copy::~TQVImg_Copy() = default;

void TQVImg_Copy::ReadRect(TData& v, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  x = ReadInteger(v, XPin, X);
  y = ReadInteger(v, YPin, Y);
  w = ReadInteger(v, WidthPin, Width);
  h = ReadInteger(v, HeightPin, Height);
}

void TQVImg_Copy::CopyBitmap(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  int32_t x, y, w, h;
  ReadRect(v, x, y, w, h);
  // The new result is made before the old one goes: the source may be it.
  auto fresh = std::make_unique<TBitmap>(w, h, pfScreen);
  if (!fresh->Empty()) BitBlt(*fresh, 0, 0, w, h, *src, x, y, ropCopy);
  result_ = std::move(fresh);
  if (result_->Empty()) return;
  FireBitmap(OnResult, result_.get());
}

void TQVImg_Copy::CopyWindow(TData& v) {
  const int32_t handle = ReadInteger(v, SourcePin, 0);
  int32_t x, y, w, h;
  ReadRect(v, x, y, w, h);
  auto fresh = std::make_unique<TBitmap>();
  if (w > 0 && h > 0) CopyFromWindow(handle, x, y, w, h, *fresh);
  result_ = std::move(fresh);
  if (result_->Empty()) return;
  FireBitmap(OnResult, result_.get());
}

void TQVImg_Copy::Result(TData& v) { AnswerResult(v, result_.get()); }
