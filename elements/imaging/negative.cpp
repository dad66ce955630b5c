/*
 * Inverts a picture by a raster transfer into a fresh bitmap and fires it.
 */
#include "elements/imaging/negative.h"

#include "platform/pixels/raster.h"

TQVNegative::TQVNegative() = default;
TQVNegative::~TQVNegative() = default;

void TQVNegative::Invert(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  auto fresh = std::make_unique<TBitmap>(src->Width(), src->Height(), pfScreen);
  BitBlt(*fresh, 0, 0, src->Width(), src->Height(), *src, 0, 0, ropInvertedCopy);
  // The old result goes only after the transfer, since src may point to it.
  result_ = std::move(fresh);
  FireBitmap(OnResult, result_.get());
}
