#pragma once
// TQVResize: stretches a bitmap to a given width and height into a new
// screen-format bitmap that it owns and fires.

#include <memory>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"
#include "platform/pixels/raster.h"

class TQVResize : public TElement {
 public:
  TQVResize();
  ~TQVResize() override;

  int32_t Width = 0;
  int32_t Height = 0;
  TLink HeightPin;
  TLink WidthPin;
  TLink SourcePin;
  TLink OnResult;

  // On: area-average stretching; off: nearest pixel.
  void SetSmooth(bool on) { stretchMode_ = on ? smHalftone : smColorOnColor; }
  int32_t StretchMode() const { return stretchMode_; }

  // Source missing or empty: nothing happens, the old result stays.
  // Otherwise reads Height, then Width, replaces the result by the source
  // stretched to that size and fires it, also when that size is empty (a
  // zero or negative side gives an empty bitmap). The source may be this
  // element's own result. A fired bitmap is valid until the next call; the
  // next result may be the same object with new pixels.
  void Resize(TData& v);
  // Data output: the result, or the empty value when there is none or it
  // is empty.
  void Result(TData& v);

  const TBitmap* ResultBitmap() const { return result_.get(); }

 private:
  bool SameStretchAsLast(const TBitmap& src, int32_t w, int32_t h) const;

  std::unique_ptr<TBitmap> result_;
  int32_t stretchMode_ = smColorOnColor;

  // The last stretch, so that the same source at the same size is not
  // stretched again (see reuse.h): what it was made from, the result's
  // version right after it was made, and a copy of its pixels when they are
  // small enough to keep (another element may change the result in place,
  // as the rotation does when it turns it into 24 bits).
  uint64_t stretchedFrom_ = 0;
  int32_t stretchedMode_ = 0;
  uint64_t madeVersion_ = 0;
  TBitmap kept_;
};
