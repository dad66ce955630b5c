#pragma once
// TQVBitmap: holds one picture (the schemes give it a bitmap resource) and
// answers every pull with it.

#include <memory>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"

class TQVBitmap : public TElement {
 public:
  TQVBitmap();
  ~TQVBitmap() override;

  // The picture adopts the contents of `native` (the picture object itself
  // stays the same, so values handed out earlier still refer to it); null
  // is ignored.
  void SetPicture(std::unique_ptr<TBitmap> native);
  // Data output: the picture as a bitmap value, also when it is empty.
  void Bitmap(TData& v) { MakeBitmap(v, picture_.get()); }

  TBitmap& Picture() { return *picture_; }

 private:
  std::unique_ptr<TBitmap> picture_;
};
