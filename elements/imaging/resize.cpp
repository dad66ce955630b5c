#include "elements/imaging/resize.h"

#include "elements/imaging/result_value.h"
#include "elements/imaging/reuse.h"

TQVResize::TQVResize() = default;
TQVResize::~TQVResize() = default;

namespace {
// Stretched pictures up to this size are kept as a copy: the moving
// pictures' 200 x 200 stretches are, a window-sized frame is not.
constexpr size_t kKeptBytesLimit = size_t(1) << 20;
}  // namespace

bool TQVResize::SameStretchAsLast(const TBitmap& src, int32_t w, int32_t h) const {
  return ReuseEnabled() && result_ && result_.get() != &src && src.Version() == stretchedFrom_ &&
         stretchedMode_ == stretchMode_ && result_->Width() == w && result_->Height() == h &&
         !result_->Empty();
}

void TQVResize::Resize(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  const int32_t h = ReadInteger(v, HeightPin, Height);
  const int32_t w = ReadInteger(v, WidthPin, Width);
  if (SameStretchAsLast(*src, w, h)) {
    if (result_->Version() == madeVersion_) {
      FireBitmap(OnResult, result_.get());
      return;
    }
    if (kept_.Width() == w && kept_.Height() == h) {
      *result_ = kept_;
      madeVersion_ = result_->Version();
      FireBitmap(OnResult, result_.get());
      return;
    }
  }
  // The stretch covers every pixel, so the previous result (not the source
  // itself) is used again without clearing it: on the per-frame path that
  // saves touching a window-sized block of new memory every frame.
  std::unique_ptr<TBitmap> fresh = ResultToOverwrite(result_, src);
  fresh->SetSizeForOverwrite(w, h, pfScreen);
  if (!fresh->Empty()) StretchDraw(*fresh, fresh->Bounds(), *src, stretchMode_);
  result_ = std::move(fresh);
  stretchedFrom_ = src->Version();
  stretchedMode_ = stretchMode_;
  madeVersion_ = result_->Version();
  const size_t bytes = size_t(result_->Stride()) * size_t(result_->Height());
  if (ReuseEnabled() && bytes <= kKeptBytesLimit) kept_ = *result_;
  else kept_.Clear();
  FireBitmap(OnResult, result_.get());
}

void TQVResize::Result(TData& v) { AnswerResult(v, result_.get()); }
