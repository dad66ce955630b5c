#include "elements/imaging/negative.h"

#include "elements/imaging/reuse.h"
#include "platform/pixels/raster.h"

TQVNegative::TQVNegative() = default;
TQVNegative::~TQVNegative() = default;

void TQVNegative::Invert(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  // The inverted copy writes every pixel whole, so the previous result's
  // block serves again and nothing is cleared first: a new tile-sized block
  // a call was a zeroing the size of the tile and a heap that kept growing.
  std::unique_ptr<TBitmap> fresh = ResultToOverwrite(result_, src);
  if (!fresh->SetSizeForOverwrite(src->Width(), src->Height(), pfScreen)) fresh->Clear();
  BitBlt(*fresh, 0, 0, src->Width(), src->Height(), *src, 0, 0, ropInvertedCopy);
  result_ = std::move(fresh);
  FireBitmap(OnResult, result_.get());
}
