#pragma once
// TQVImg: the common base of the drawing elements. It obtains the surface
// a call draws on (a bitmap, or a window's retained surface by handle) and
// keeps the per-call working state; the descendants do the drawing.
//
// Contract
// - DrawSource 0: the target is the bitmap read from the Target pin (else
//   the incoming value); missing or empty means "not ready". 1: the target
//   is the window whose handle is read the same way. 2: a drawing surface
//   given by handle; on this platform that is a window's surface as well,
//   so 1 and 2 reach the same surfaces (handle 0, the screen, can be read
//   but not drawn on). Any other value keeps the previous window target; a
//   previous bitmap target is not kept, since its owner may have freed it
//   since (the target is then not ready).
// - Window targets are always ready; drawing on a stale handle does nothing
//   and reading from one answers the invalid colour (surface.h).
// - Scale: every target here has the screen's density, so both scales are 1.
// - Threads: the calling thread; surfaces take their own lock per drawing.

#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"

class TQVImg : public TElement {
 public:
  TQVImg();
  ~TQVImg() override;

  // Settings.
  void SetDrawSource(uint8_t source) { drawSource_ = source; }
  uint8_t DrawSource() const { return drawSource_; }
  bool Transparent = false;
  uint32_t TransparentColor = 0;
  bool Smooth = false;

  TLink TargetPin;
  TLink BitmapPin;
  TLink OnDraw;

 protected:
  // Drawing-base step 1 (and the scale, step 2): true when the target is ready.
  bool ObtainTarget(TData& v);
  // Step 4 for the rectangle (x1, y1) - (x2, y2): saves it, sets the
  // unscaled width and height and the scaled rectangle and size.
  void NewSize(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Step 5: forgets the target of this call.
  void ReleaseTarget();

  // Runs `fn` on the target's pixels (a window surface under its lock).
  // False when there was nothing to draw on.
  bool DrawOnTarget(const std::function<void(TBitmap&)>& fn);
  // The same for a drawing that changes no pixel outside `area`: a window
  // then presents only that part again.
  bool DrawOnTarget(const TRect& area, const std::function<void(TBitmap&)>& fn);
  // The w x h rectangle at (x, y), its far edges held within the 32-bit
  // range (a picture reaching past it lies beyond every surface there).
  static TRect AreaAt(int32_t x, int32_t y, int32_t w, int32_t h) {
    auto edge = [](int32_t a, int32_t n) {
      return int32_t(std::min<int64_t>(int64_t(a) + std::max(n, 0), INT32_MAX));
    };
    return MakeRect(x, y, edge(x, w), edge(y, h));
  }
  // The target's colour at (x, y); kInvalidColor outside or without target.
  uint32_t TargetPixel(int32_t x, int32_t y) const;

  // Working state of the current call.
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  int32_t scaledWidth_ = 0;
  int32_t scaledHeight_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t targetWindow_ = 0;  // window or surface handle (DrawSource 1, 2)
  bool hasWindowTarget_ = false;
  TBitmap* targetBitmap_ = nullptr;  // DrawSource 0; never owned
  int32_t savedX1_ = 0, savedY1_ = 0, savedX2_ = 0, savedY2_ = 0;
  int32_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;

 private:
  // DrawOnTarget with the part to present again; null: the whole window.
  bool DrawOnTarget(const TRect* area, const std::function<void(TBitmap&)>& fn);

  uint8_t drawSource_ = 0;
};
