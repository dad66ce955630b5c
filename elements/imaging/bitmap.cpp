/*
 * Keeps one picture object for life; replaced contents die with the argument.
 */
#include "elements/imaging/bitmap.h"

TQVBitmap::TQVBitmap() : picture_(std::make_unique<TBitmap>()) {}
TQVBitmap::~TQVBitmap() = default;

void TQVBitmap::SetPicture(std::unique_ptr<TBitmap> native) {
  if (native) picture_->Swap(*native);
}
