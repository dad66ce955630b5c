#pragma once
// TQVPBlur: a Gaussian blur of a picture, computed by worker threads
// (gaussian_blur.h). The result is 24-bit.

#include <cstdint>
#include <memory>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"

class TQVPBlur : public TElement {
 public:
  // The routine that blurs: (self, source, destination, radius). Starts as
  // the element's own multi-threaded Gaussian blur (GaussianBlur).
  using TBlurRoutine = void (*)(void* self, const TBitmap& src, TBitmap& dst, double radius);

  TQVPBlur();
  ~TQVPBlur() override;

  // Default radius (standard deviation in pixels). A radius of 0 (an
  // emptied edit box) gives an unblurred 24-bit copy.
  int32_t Radius = 0;
  TLink SourcePin;
  TLink RadiusPin;
  TLink OnResult;

  void SetBlurRoutine(TBlurRoutine routine, void* self);

  // Reads the source (missing or empty: nothing happens, the old result is
  // kept), then the radius as an integer; blurs into the result (written
  // over; a new one when the source is it or another routine blurs) and
  // fires it. The source may be this element's own result.
  void Blur(TData& v);

  // The last result; null before the first blur.
  const TBitmap* Result() const { return result_.get(); }

 private:
  std::unique_ptr<TBitmap> result_;
  TBlurRoutine routine_;
  void* routineSelf_;
};
