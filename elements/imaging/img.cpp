/*
 * Chooses what drawing goes to, a bitmap or a window, and converts coordinates to its scale.
 * ObtainTarget comes first, since it resets the scales that NewSize multiplies by. DrawOnTarget
 * and TargetPixel then use the bitmap if one is set, else the window.
 */
#include "elements/imaging/img.h"

#include <cmath>

#include "platform/desktop/surface.h"

TQVImg::TQVImg() = default;
TQVImg::~TQVImg() = default;

bool TQVImg::ObtainTarget(TData& v) {
  switch (drawSource_) {
    case 0: {
      targetBitmap_ = nullptr;
      hasWindowTarget_ = false;
      TBitmap* b = ReadBitmap(v, TargetPin, nullptr);
      if (!b || b->Empty()) return false;
      targetBitmap_ = b;
      break;
    }
    case 1:
    case 2:
      targetBitmap_ = nullptr;
      targetWindow_ = ReadInteger(v, TargetPin, 0);
      hasWindowTarget_ = true;
      break;
    default:
      // Other values read no pin: they reuse the window handle kept from an earlier call.
      if (!hasWindowTarget_) return false;
      break;
  }
  scaleX_ = 1.0;
  scaleY_ = 1.0;
  return true;
}

void TQVImg::NewSize(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  savedX1_ = x1;
  savedY1_ = y1;
  savedX2_ = x2;
  savedY2_ = y2;
  // Unsigned subtraction wraps on extreme coordinates, where signed overflow would be undefined.
  width_ = int32_t(uint32_t(x2) - uint32_t(x1));
  height_ = int32_t(uint32_t(y2) - uint32_t(y1));
  // nearbyint rounds half to even in the default rounding mode.
  x1_ = int32_t(std::nearbyint(scaleX_ * x1));
  x2_ = int32_t(std::nearbyint(scaleX_ * x2));
  y1_ = int32_t(std::nearbyint(scaleY_ * y1));
  y2_ = int32_t(std::nearbyint(scaleY_ * y2));
  // Taken from the rounded edges, so it agrees with them: at scale 0.5, 5..7 becomes 2..4, width
  // 2, not 1.
  scaledWidth_ = int32_t(uint32_t(x2_) - uint32_t(x1_));
  scaledHeight_ = int32_t(uint32_t(y2_) - uint32_t(y1_));
}

// The window target stays set.
void TQVImg::ReleaseTarget() { targetBitmap_ = nullptr; }

bool TQVImg::DrawOnTarget(const std::function<void(TBitmap&)>& fn) {
  return DrawOnTarget(nullptr, fn);
}

bool TQVImg::DrawOnTarget(const TRect& area, const std::function<void(TBitmap&)>& fn) {
  return DrawOnTarget(&area, fn);
}

bool TQVImg::DrawOnTarget(const TRect* area, const std::function<void(TBitmap&)>& fn) {
  if (targetBitmap_) {
    fn(*targetBitmap_);
    return true;
  }
  if (!hasWindowTarget_) return false;
  // The area matters only for windows; a bitmap is passed whole.
  return area ? WithSurface(targetWindow_, *area, fn) : WithSurface(targetWindow_, fn);
}

uint32_t TQVImg::TargetPixel(int32_t x, int32_t y) const {
  if (targetBitmap_) return targetBitmap_->Pixel(x, y);
  if (hasWindowTarget_) return WindowPixel(targetWindow_, x, y);
  return kInvalidColor;
}
