#pragma once
// TQVNegative: the colour negative of a picture (every channel v becomes
// 255 - v), in the screen format.

#include <memory>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"

class TQVNegative : public TElement {
 public:
  TQVNegative();
  ~TQVNegative() override;

  TLink SourcePin;
  TLink OnResult;

  // Reads the source (missing or empty: nothing happens), inverts it into a
  // new result with the inverted-copy transfer, frees the old result and
  // fires the new one. The source may be this element's own result.
  void Invert(TData& v);

  const TBitmap* Result() const { return result_.get(); }

 private:
  std::unique_ptr<TBitmap> result_;
};
