#include "elements/imaging/img_copy.h"

#include <cstdint>

#include "elements/imaging/result_value.h"
#include "elements/imaging/reuse.h"
#include "platform/desktop/surface.h"
#include "platform/pixels/raster.h"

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
  // A tile is cut per call, so the old result (its block) serves again,
  // unless it is the source itself. A rectangle inside the source is copied
  // over every byte; one reaching outside keeps black there.
  std::unique_ptr<TBitmap> fresh = ResultToOverwrite(result_, src);
  const bool inside =
      x >= 0 && y >= 0 && int64_t(x) + w <= src->Width() && int64_t(y) + h <= src->Height();
  if (inside) fresh->SetSizeForOverwrite(w, h, pfScreen);
  else fresh->SetSize(w, h, pfScreen);
  if (!fresh->Empty()) BitBlt(*fresh, 0, 0, w, h, *src, x, y, ropCopy);
  result_ = std::move(fresh);
  if (result_->Empty()) return;
  FireBitmap(OnResult, result_.get());
}

void TQVImg_Copy::CopyWindow(TData& v) {
  const int32_t handle = ReadInteger(v, SourcePin, 0);
  int32_t x, y, w, h;
  ReadRect(v, x, y, w, h);
  // A window nothing was drawn into since the last copy of this rectangle
  // gives the same pixels again: the last result (untouched by its
  // receivers) is fired as it is, with its version, so that the stretch of
  // a still picture box to the output window is not made again each frame.
  // A clip or a camera draws into its box at its own rate; each of its
  // frames is copied.
  if (ReuseEnabled() && result_ && !result_->Empty() && copiedVersion_ != 0 &&
      result_->Version() == resultVersion_ && handle == copiedHandle_ && x == copiedRect_[0] &&
      y == copiedRect_[1] && w == copiedRect_[2] && h == copiedRect_[3] &&
      SurfaceVersion(handle) == copiedVersion_) {
    FireBitmap(OnResult, result_.get());
    return;
  }
  // The copy goes into the old result's block (the rectangle keeps its
  // size): a new block 100 times a second left holes between the frame's
  // other pictures that the allocator could not always fill again.
  std::unique_ptr<TBitmap> fresh = ResultToOverwrite(result_, nullptr);
  uint64_t surface = 0;
  if (w > 0 && h > 0) CopyFromWindow(handle, x, y, w, h, *fresh, &surface);
  else fresh->Clear();
  result_ = std::move(fresh);
  copiedVersion_ = surface;
  copiedHandle_ = handle;
  copiedRect_ = {x, y, w, h};
  resultVersion_ = result_->Version();
  if (result_->Empty()) return;
  FireBitmap(OnResult, result_.get());
}

void TQVImg_Copy::Result(TData& v) { AnswerResult(v, result_.get()); }
